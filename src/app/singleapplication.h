#pragma once

#include <QApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QMap>
#include <QPointer>

#include <memory>

class QLocalServer;
class QLocalSocket;

// The application object of a program that runs once per user. The first
// process holds a lock file and listens on a local socket; a later one sees
// the lock and can hand the first a message before it leaves. A lock left by
// a killed process is released by the system with the process.
class SingleApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleApplication)
public:
    SingleApplication(int &argc, char **argv, bool guiEnabled = true);
    ~SingleApplication() override;

    // True when another instance of this user already runs.
    bool isRunning() const;
    // Delivers message to the running instance; false when it could not
    // within timeout milliseconds.
    bool sendMessage(const QString &message, int timeout = 5000);
    // The same from a process that is no instance itself (a command-line
    // request); false when no instance listens or it did not acknowledge.
    static bool deliverMessage(const QString &message, int timeout = 5000);

    // A request that waits for the running instance's answer, as long as
    // the instance takes (an addition copies files). NotRunning when no
    // instance took it, Failed when the instance said no or ended first.
    enum class Answer { Done, Failed, NotRunning };
    static Answer deliverRequest(const QString &message, QString *reply, int connectTimeout = 5000);
    // Answers the request requestReceived announced; each is answered once.
    void sendReply(int replyId, bool done, const QString &text);

    // The window activateWindow() raises; none by default.
    void setActivationWindow(QWidget *window);
    QWidget *activationWindow() const;

    // Names the lock and the socket after the user, so two users of one
    // machine each get their own instance (and after HALOSCAPE_CONFIG_DIR
    // when that is set).
    static QString instanceKey();
    // Where the running instance listens for the messages of later starts.
    static QString serverName();

public slots:
    void activateWindow();

signals:
    void messageReceived(const QString &message);
    // A request sent with deliverRequest; answer it with sendReply.
    void requestReceived(const QString &message, int replyId);

private:
    void startServer();
    void readMessage();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QWidget *m_activationWindow = nullptr;
    bool m_running = false;
    QMap<int, QPointer<QLocalSocket>> m_waiting;
    int m_nextReplyId = 1;
};
