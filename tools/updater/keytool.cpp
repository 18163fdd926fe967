// haloscape-keytool: makes the key pair that signs program and player
// packages, and signs and checks files with it (see README.md).
//
//   haloscape-keytool generate SECRET_FILE    new pair: the secret key into SECRET_FILE
//                                             (mode 0600, never overwritten), the public
//                                             key into SECRET_FILE.pub and onto stdout
//   haloscape-keytool public SECRET_FILE      prints the public key
//   haloscape-keytool sign SECRET_FILE FILE   prints the signature of FILE
//   haloscape-keytool verify PUBLIC_KEY FILE SIGNATURE
//                                             exit 0 when SIGNATURE is FILE's under the
//                                             key (base64 text, or a file holding it)

#include "update/packagesignature.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fputs("usage: haloscape-keytool generate SECRET_FILE\n"
               "       haloscape-keytool public SECRET_FILE\n"
               "       haloscape-keytool sign SECRET_FILE FILE\n"
               "       haloscape-keytool verify PUBLIC_KEY FILE SIGNATURE\n",
               stderr);
    return 2;
}

void print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
}

int failure(const QString &message)
{
    std::fprintf(stderr, "haloscape-keytool: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// A key or signature given as its text, or as the file that holds it.
QString textOrFileContent(const QString &argument)
{
    QFile file(argument);
    if (QFileInfo(argument).isFile() && file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(file.readAll()).trimmed();
    return argument.trimmed();
}

QByteArray readSecretKey(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return QByteArray();
    }
    const QByteArray key = PackageSignature::decodeSecretKey(QString::fromLatin1(file.readAll()));
    if (key.isEmpty())
        *error = QStringLiteral("%1 holds no secret key").arg(path);
    return key;
}

// Written with O_EXCL: an existing key is never replaced.
bool writeNewFile(const QString &path, const QByteArray &content, mode_t mode, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1 (it may exist already)").arg(path);
        return false;
    }
    const QByteArray line = content + '\n';
    const bool written = ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size();
    ::close(fd);
    if (!written)
        *error = QStringLiteral("cannot write %1").arg(path);
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    QString error;

    if (command == QLatin1String("generate") && args.size() == 2) {
        const PackageSignature::KeyPair pair = PackageSignature::generateKeyPair();
        if (pair.secretKey.isEmpty())
            return failure(QStringLiteral("no key pair could be made"));
        const QByteArray publicText = pair.publicKey.toBase64();
        if (!writeNewFile(args[1], pair.secretKey.toBase64(), 0600, &error) ||
            !writeNewFile(args[1] + QStringLiteral(".pub"), publicText, 0644, &error))
            return failure(error);
        print(publicText);
        return 0;
    }
    if (command == QLatin1String("public") && args.size() == 2) {
        const QByteArray secretKey = readSecretKey(args[1], &error);
        if (secretKey.isEmpty())
            return failure(error);
        print(PackageSignature::publicKeyOf(secretKey).toBase64());
        return 0;
    }
    if (command == QLatin1String("sign") && args.size() == 3) {
        const QByteArray secretKey = readSecretKey(args[1], &error);
        if (secretKey.isEmpty())
            return failure(error);
        const QString signature = PackageSignature::signFile(args[2], secretKey, &error);
        if (signature.isEmpty())
            return failure(error);
        print(signature.toLatin1());
        return 0;
    }
    if (command == QLatin1String("verify") && args.size() == 4) {
        if (!PackageSignature::verifyFile(args[2], textOrFileContent(args[3]), textOrFileContent(args[1]), &error))
            return failure(error);
        return 0;
    }
    return usage();
}
