#pragma once

#include <QString>
#include <QStringList>

// The program's own command line. A start without requests is the normal
// start; a start with requests hands them to the running instance over the
// single-instance channel and ends. Options it does not know are left to Qt
// and the browser engine, which read their own from the same command line.
class CommandLine final
{
public:
    // Requests the running instance carries out, in the order given.
    enum class Request {
        Resources,
        Settings,
        Mute,
        Unmute,
        Hide,
        Show,
        Quit,
    };

    explicit CommandLine(const QStringList &arguments);

    bool helpRequested() const { return m_help; }
    bool versionRequested() const { return m_version; }
    const QList<Request> &requests() const { return m_requests; }
    // Paths and addresses given with --add, as given.
    const QStringList &additions() const { return m_additions; }
    bool hasWork() const { return m_help || m_version || !m_requests.isEmpty() || !m_additions.isEmpty(); }

    // The request message that adds one path or address (made absolute
    // against the caller's folder first), and back.
    static QString addMessage(const QString &pathOrAddress);
    static bool additionFromMessage(const QString &message, QString *pathOrAddress);
    // What --add prints for an error of MineImporter::Error.
    static QString additionErrorText(int error, const QString &detail);
    // The answer an instance gives to an addition: done, or the error.
    static QString additionReply(int error, const QString &detail);
    static bool parseAdditionReply(const QString &reply, int *error, QString *detail);

    static QString helpText();
    static QString versionText();

    // The single-instance message of a request, and back; false for a
    // message that is no request (such as the plain second start's).
    static QString message(Request request);
    static bool requestFromMessage(const QString &message, Request &request);

    // Exit codes of a start with requests.
    static constexpr int Delivered = 0;
    static constexpr int NotRunning = 1;

private:
    bool m_help = false;
    bool m_version = false;
    QList<Request> m_requests;
    QStringList m_additions;
};
