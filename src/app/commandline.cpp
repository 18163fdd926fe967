#include "commandline.h"

#include "config/buildversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

struct RequestOption
{
    CommandLine::Request request;
    const char *name;
    const char *description;
};

const RequestOption kRequests[] = {
    {CommandLine::Request::Resources, "resources", "Open the wallpaper list of the running Haloscape."},
    {CommandLine::Request::Settings, "settings", "Open the settings of the running Haloscape."},
    {CommandLine::Request::Mute, "mute", "Turn the wallpaper sound off."},
    {CommandLine::Request::Unmute, "unmute", "Turn the wallpaper sound on."},
    {CommandLine::Request::Hide, "hide", "Hide the wallpaper."},
    {CommandLine::Request::Show, "show", "Show the wallpaper."},
    {CommandLine::Request::Quit, "quit", "Quit the running Haloscape."},
};

constexpr const char *kMessagePrefix = "request:";

// Parsed as long options, so Qt's own single-dash options (-platform xcb)
// stay whole and unknown instead of turning into letters.
void describe(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Live wallpapers behind the desktop icons.\n\n"
                       "Without options Haloscape starts (once per user). With one of the options below it hands\n"
                       "the request to the Haloscape that already runs and ends: exit status 0 when it was\n"
                       "delivered, 1 when Haloscape is not running."));
    parser.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and end.")));
    for (const RequestOption &option : kRequests)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description)));
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    // Unknown options belong to Qt or the engine; the known ones are read
    // either way.
    parser.parse(arguments);
    m_help = parser.isSet(QStringLiteral("help"));
    m_version = parser.isSet(QStringLiteral("version"));
    const QStringList given = parser.optionNames();
    for (const QString &name : given) {
        for (const RequestOption &option : kRequests) {
            if (name == QLatin1String(option.name))
                m_requests.append(option.request);
        }
    }
}

QString CommandLine::helpText()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

QString CommandLine::versionText()
{
    return QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), BuildVersion::text());
}

QString CommandLine::message(Request request)
{
    for (const RequestOption &option : kRequests) {
        if (option.request == request)
            return QString::fromLatin1(kMessagePrefix) + QString::fromLatin1(option.name);
    }
    return QString();
}

bool CommandLine::requestFromMessage(const QString &message, Request &request)
{
    if (!message.startsWith(QLatin1String(kMessagePrefix)))
        return false;
    const QStringRef name = message.midRef(int(qstrlen(kMessagePrefix)));
    for (const RequestOption &option : kRequests) {
        if (name == QLatin1String(option.name)) {
            request = option.request;
            return true;
        }
    }
    return false;
}
