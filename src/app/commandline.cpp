/*
 * Turns the program's command line into flags, requests and --add paths, and converts those
 * requests and additions to and from the text messages sent to a running instance. The kRequests
 * table ties each Request to one name, which serves as both its option and its message suffix, so
 * the constructor, the help text, message() and requestFromMessage() all read the same names.
 * describe() declares the options in one place, and the constructor and helpText() each build a
 * fresh parser through it. An addition travels as "add:" followed by an absolute path or address,
 * and its answer comes back as an error number, a tab and a detail.
 */
#include "commandline.h"

#include "config/buildversion.h"
#include "mine/mineimporter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

// The name is both the command-line option and the text after "request:" in the message, so
// renaming it changes both.
struct RequestOption
{
    CommandLine::Request request;
    const char *name;
    const char *description;
};

// A Request without a row here has no option, and message() returns an empty string for it.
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
constexpr const char *kAddPrefix = "add:";

// Parsed as long options, so Qt's own single-dash options (-platform xcb)
// stay whole and unknown instead of turning into letters.
void describe(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Live wallpapers behind the desktop icons.\n\n"
                       "Without options Haloscape starts (once per user). With one of the options below it hands\n"
                       "the request to the Haloscape that already runs and ends: exit status 0 when it was\n"
                       "delivered, 1 when Haloscape is not running.\n\n"
                       "--add waits until the wallpaper is added to \"我的壁纸\" (it is not applied) and ends with\n"
                       "status 0, or 1 with the reason on standard error: the path is missing, its type is\n"
                       "refused, it could not be copied, or Haloscape is not running."));
    parser.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and end.")));
    for (const RequestOption &option : kRequests)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description)));
    parser.addOption(QCommandLineOption(
        QStringLiteral("add"),
        QStringLiteral("Add your own wallpaper: a video (MP4, WebM, MKV, MOV), a picture (PNG, JPG, WebP, GIF),\n"
                       "a web page (a folder with index.html, or an .html file) or an https address."),
        QStringLiteral("path|url")));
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
    // Holds one entry per --add, in the order given, and is empty when there is none.
    m_additions = parser.values(QStringLiteral("add"));
    const QStringList given = parser.optionNames();
    // optionNames() lists options in command-line order and repeats an option given twice, so
    // "--mute --unmute --mute" yields Mute, Unmute, Mute. Help, version and add match no row and
    // are skipped.
    for (const QString &name : given) {
        for (const RequestOption &option : kRequests) {
            if (name == QLatin1String(option.name))
                m_requests.append(option.request);
        }
    }
}

QString CommandLine::helpText()
{
    // Uses a separate parser built by the same describe(), so the help lists exactly the options
    // the constructor reads.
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
    // The rest must equal a name exactly: "request:mute" gives Mute, while "request:Mute" gives
    // false and leaves request untouched.
    const QStringRef name = message.midRef(int(qstrlen(kMessagePrefix)));
    for (const RequestOption &option : kRequests) {
        if (name == QLatin1String(option.name)) {
            request = option.request;
            return true;
        }
    }
    return false;
}

QString CommandLine::addMessage(const QString &pathOrAddress)
{
    QString target = pathOrAddress;
    const QUrl url(pathOrAddress);
    // Relative paths mean the caller's folder, which the instance does not know.
    if (!(url.isValid() && url.scheme().size() > 1))
        target = QFileInfo(pathOrAddress).absoluteFilePath();
    return QString::fromLatin1(kAddPrefix) + target;
}

bool CommandLine::additionFromMessage(const QString &message, QString *pathOrAddress)
{
    if (!message.startsWith(QLatin1String(kAddPrefix)))
        return false;
    *pathOrAddress = message.mid(int(qstrlen(kAddPrefix)));
    // An "add:" message with nothing after the prefix is rejected, although the empty path has
    // already been written.
    return !pathOrAddress->isEmpty();
}

QString CommandLine::additionErrorText(int error, const QString &detail)
{
    using Error = MineImporter::Error;
    QString text;
    switch (Error(error)) {
    case Error::None:
        // Success gives an empty text even when a detail is passed.
        return QString();
    case Error::Missing:
        text = QStringLiteral("no such file or folder");
        break;
    case Error::Unsupported:
        text = QStringLiteral("this type of file is not supported (videos: MP4, WebM, MKV, MOV; pictures: PNG, JPG, "
                              "WebP, GIF; pages: a folder with index.html or an .html file; https addresses)");
        break;
    case Error::NotPlayable:
        text = QStringLiteral("the video's codec cannot be played (use H.264, VP8, VP9 or AV1)");
        break;
    case Error::NoStartPage:
        text = QStringLiteral("the folder has no index.html");
        break;
    case Error::InsecureAddress:
        text = QStringLiteral("only https addresses can be added");
        break;
    case Error::DiskFull:
        text = QStringLiteral("not enough free space on the disk of the cache folder");
        break;
    case Error::SourceChanged:
        text = QStringLiteral("the file was removed or changed while it was copied");
        break;
    case Error::WriteFailed:
        text = QStringLiteral("the cache folder cannot be written");
        break;
    case Error::Cancelled:
        text = QStringLiteral("the addition was cancelled");
        break;
    }
    // The detail, such as a path, comes first: "/tmp/a.avi" with Unsupported gives "/tmp/a.avi:
    // this type of file is not supported (...)".
    return detail.isEmpty() ? text : QStringLiteral("%1: %2").arg(detail, text);
}

QString CommandLine::additionReply(int error, const QString &detail)
{
    // Success with detail "m1" gives "0\tm1". On success MainWindow passes the new wallpaper's id
    // as the detail, and on failure the importer's detail.
    return QStringLiteral("%1\t%2").arg(error).arg(detail);
}

bool CommandLine::parseAdditionReply(const QString &reply, int *error, QString *detail)
{
    // With no tab, left(-1) is the whole reply, so "3" parses as error 3 with an empty detail.
    // Only the first tab splits, so later tabs stay in the detail.
    const int tab = reply.indexOf(QLatin1Char('\t'));
    bool ok = false;
    *error = reply.left(tab).toInt(&ok);
    *detail = tab < 0 ? QString() : reply.mid(tab + 1);
    // Returns false when the first field is no whole number; toInt() has then set error to 0, the
    // same value as success.
    return ok;
}
