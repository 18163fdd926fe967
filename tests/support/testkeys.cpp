/*
 * Derives the test public key and signatures from the build-time secret key file, which
 * secretKey() rereads on every call.
 */
#include "testkeys.h"

#include "fixturefiles.h"
#include "update/packagesignature.h"

namespace {
QByteArray secretKey()
{
    return PackageSignature::decodeSecretKey(QString::fromLatin1(readFile(testSecretKeyPath())));
}
} // namespace

QString testSecretKeyPath()
{
    return QStringLiteral(HALOSCAPE_TEST_KEY);
}

QString testPublicKey()
{
    return QString::fromLatin1(PackageSignature::publicKeyOf(secretKey()).toBase64());
}

QString otherPublicKey()
{
    // Makes a fresh pair on each call, and its secret half is discarded.
    return QString::fromLatin1(PackageSignature::generateKeyPair().publicKey.toBase64());
}

QString testSignature(const QString &path)
{
    return PackageSignature::signFile(path, secretKey());
}

QString testSignature(const QByteArray &data)
{
    PackageSignature::Stream stream;
    stream.addData(data.constData(), data.size());
    return stream.sign(secretKey());
}
