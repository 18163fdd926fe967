#include "updaterarguments.h"

#include "config/packagekey.h"
#include "update/packagesignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

QString UpdaterArguments::installDir() const
{
    return QFileInfo(executablePath).absolutePath();
}

QString UpdaterArguments::programName() const
{
    return QFileInfo(executablePath).fileName();
}

QString UpdaterArguments::logFilePath() const
{
    const QString dir = logDir.isEmpty() ? QFileInfo(packagePath).absolutePath() : logDir;
    return QDir(dir).filePath(QStringLiteral("update.log"));
}

namespace {
// An absolute path of the file system: Qt counts its resource paths
// (":/x", ":x") as absolute too, and the updater would then work in a
// folder named ":" wherever it was started.
bool isAbsoluteFilePath(const QString &path)
{
    return QDir::isAbsolutePath(path) && !path.startsWith(QLatin1Char(':'));
}
} // namespace

std::optional<UpdaterArguments> UpdaterArguments::parse(const QString &json, QString *error, UpdaterArguments *partial)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (!document.isObject())
        return fail(QStringLiteral("the argument is no JSON object: %1").arg(parseError.errorString()));
    const QJsonObject object = document.object();

    UpdaterArguments arguments;
    arguments.packagePath = object.value(QStringLiteral("pkg_dir")).toString();
    arguments.executablePath = object.value(QStringLiteral("exe_dir")).toString();
    arguments.packageMd5 = object.value(QStringLiteral("pkg_md5")).toString().toLower();
    arguments.packageSignature = object.value(QStringLiteral("pkg_sign")).toString();
    arguments.publicKey = object.value(QStringLiteral("sign_key")).toString();
    if (!object.contains(QStringLiteral("sign_key")))
        arguments.publicKey = QString::fromLatin1(PackageKey::ProjectPublicKey);
    arguments.logDir = object.value(QStringLiteral("log_dir")).toString();
    // A process id is a positive whole number that fits 32 bits (pid_t, a
    // Windows process id); any other number (1e300, 4.5) reads as none.
    const double pid = object.value(QStringLiteral("pid")).toDouble();
    if (pid >= 1 && pid <= double(std::numeric_limits<qint32>::max()) && pid == std::floor(pid))
        arguments.pid = qint64(pid);
    const QJsonValue wait = object.value(QStringLiteral("wait_ms"));
    if (wait.isDouble())
        arguments.waitMs = qMax(0, wait.toInt());
    if (partial)
        *partial = arguments;

    // Longer than the system opens (PATH_MAX on Linux), and long enough
    // for Qt's path parts to go wrong: the installation of a 32 KiB exe_dir
    // was a prefix of it cut at no separator.
    for (const char *key : {"pkg_dir", "exe_dir", "log_dir"}) {
        if (QFile::encodeName(object.value(QLatin1String(key)).toString()).size() > MaxPathBytes)
            return fail(QStringLiteral("\"%1\" is longer than any path").arg(QLatin1String(key)));
    }
    if (arguments.packagePath.isEmpty() || !isAbsoluteFilePath(arguments.packagePath))
        return fail(QStringLiteral("\"pkg_dir\" is not an absolute path"));
    // A path that ends in "." or ".." names a folder, and its installation
    // would be the folder above that ("/opt/hs/.." would be "/").
    const QString programName = arguments.programName();
    if (arguments.executablePath.isEmpty() || !isAbsoluteFilePath(arguments.executablePath) || programName.isEmpty() ||
        programName == QLatin1String(".") || programName == QLatin1String(".."))
        return fail(QStringLiteral("\"exe_dir\" is not an absolute path of a program"));
    if (arguments.pid <= 0)
        return fail(QStringLiteral("\"pid\" is missing or no process id"));
    static const QRegularExpression md5Pattern(QStringLiteral("^[0-9a-f]{32}$"));
    if (!md5Pattern.match(arguments.packageMd5).hasMatch())
        return fail(QStringLiteral("\"pkg_md5\" is not an MD5"));
    // A missing or malformed signature is the package's fault, found when
    // it is checked (and told to the user); a key that is no key is not.
    if (PackageSignature::decodePublicKey(arguments.publicKey).isEmpty())
        return fail(QStringLiteral("\"sign_key\" is not a public key"));
    return arguments;
}
