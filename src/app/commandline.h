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
};
