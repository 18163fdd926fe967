/*
 * Reads the updater's JSON argument into UpdaterArguments and derives paths from it. parse first
 * copies every key it finds, hands that copy to *partial, and only then rejects the arguments in a
 * fixed order: package path, executable path, pid, MD5, public key. The installation folder and
 * program name come from the executable path, and the log sits in log_dir or else beside the
 * package.
 */
#include "updaterarguments.h"

#include "config/packagekey.h"
#include "update/packagesignature.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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
    // With no log_dir, a package at /tmp/x/pkg.zip puts the log at /tmp/x/update.log.
    const QString dir = logDir.isEmpty() ? QFileInfo(packagePath).absolutePath() : logDir;
    return QDir(dir).filePath(QStringLiteral("update.log"));
}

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
    // The MD5 is lowercased before the pattern check, so uppercase hexadecimal is accepted.
    arguments.packageMd5 = object.value(QStringLiteral("pkg_md5")).toString().toLower();
    arguments.packageSignature = object.value(QStringLiteral("pkg_sign")).toString();
    arguments.publicKey = object.value(QStringLiteral("sign_key")).toString();
    // Only an absent key selects the project's key; a present key is used as given and must pass
    // the decode check below.
    if (!object.contains(QStringLiteral("sign_key")))
        arguments.publicKey = QString::fromLatin1(PackageKey::ProjectPublicKey);
    arguments.logDir = object.value(QStringLiteral("log_dir")).toString();
    const QJsonValue pid = object.value(QStringLiteral("pid"));
    // A non-numeric pid becomes 0 and is rejected below; a fractional one is truncated by the
    // conversion.
    arguments.pid = pid.isDouble() ? qint64(pid.toDouble()) : 0;
    const QJsonValue wait = object.value(QStringLiteral("wait_ms"));
    if (wait.isDouble())
        arguments.waitMs = qMax(0, wait.toInt());
    if (partial)
        *partial = arguments;

    if (arguments.packagePath.isEmpty() || !QDir::isAbsolutePath(arguments.packagePath))
        return fail(QStringLiteral("\"pkg_dir\" is not an absolute path"));
    if (arguments.executablePath.isEmpty() || !QDir::isAbsolutePath(arguments.executablePath) ||
        arguments.programName().isEmpty())
        return fail(QStringLiteral("\"exe_dir\" is not an absolute path of a program"));
    if (arguments.pid <= 0)
        return fail(QStringLiteral("\"pid\" is missing"));
    static const QRegularExpression md5Pattern(QStringLiteral("^[0-9a-f]{32}$"));
    if (!md5Pattern.match(arguments.packageMd5).hasMatch())
        return fail(QStringLiteral("\"pkg_md5\" is not an MD5"));
    // A missing or malformed signature is the package's fault, found when
    // it is checked (and told to the user); a key that is no key is not.
    if (PackageSignature::decodePublicKey(arguments.publicKey).isEmpty())
        return fail(QStringLiteral("\"sign_key\" is not a public key"));
    return arguments;
}
