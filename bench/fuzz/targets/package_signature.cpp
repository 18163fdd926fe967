// A downloaded program or player package with the signature its release or
// catalogue names and the public key of the settings or the updater's
// argument: three fields separated by NUL bytes, the signature text, the key
// text and the package's bytes; "*" in place of a text stands for the true
// signature of those bytes, or the true key. Checks that a package is taken
// only with the one signature its signer made under the signer's key, that a
// true signature and key are always taken, that the private copy holds the
// bytes checked, and that the streamed check of a file agrees.

#include "fuzzsupport.h"

#include "update/packagesignature.h"
#include "update/verifiedpackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sodium.h>

namespace {

// A key made from a fixed seed, so that a saved input replays the same way.
struct TestKey
{
    QByteArray publicKey;
    QByteArray secretKey;
};

const TestKey &testKey()
{
    static const TestKey key = [] {
        TestKey made;
        made.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        made.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        unsigned char seed[crypto_sign_SEEDBYTES];
        for (unsigned i = 0; i < sizeof seed; ++i)
            seed[i] = static_cast<unsigned char>(i * 7 + 1);
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(made.publicKey.data()),
                                 reinterpret_cast<unsigned char *>(made.secretKey.data()), seed);
        return made;
    }();
    return key;
}

QString trueSignature(const QByteArray &package)
{
    PackageSignature::Stream stream;
    stream.addData(package.constData(), package.size());
    return stream.sign(testKey().secretKey);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Core);
    FUZZ_CHECK(sodium_init() >= 0, QStringLiteral("libsodium did not start"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const int first = input.indexOf('\0');
    const int second = first < 0 ? -1 : input.indexOf('\0', first + 1);
    if (second < 0)
        return 0;
    const QByteArray package = input.mid(second + 1);
    const QString realSignature = trueSignature(package);
    const QString realKey = QString::fromLatin1(testKey().publicKey.toBase64());
    const QByteArray signatureField = input.left(first);
    const QByteArray keyField = input.mid(first + 1, second - first - 1);
    const QString signature = signatureField == "*" ? realSignature : QString::fromUtf8(signatureField);
    const QString key = keyField == "*" ? realKey : QString::fromUtf8(keyField);

    const QString folder = FuzzSupport::freshDir(QStringLiteral("package"));
    const QString path = QDir(folder).filePath(QStringLiteral("Setup.zip"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(package) == package.size(),
               QStringLiteral("cannot write the package"));
    file.close();

    VerifiedPackage::Expected expected;
    expected.md5 = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex());
    expected.signature = signature;
    expected.publicKey = key;
    VerifiedPackage verified;
    const bool taken = verified.open(path, expected, folder);

    const QByteArray signatureBytes = PackageSignature::decodeSignature(signature);
    const QByteArray keyBytes = PackageSignature::decodePublicKey(key);
    const bool genuine =
        signatureBytes == PackageSignature::decodeSignature(realSignature) && keyBytes == testKey().publicKey;
    FUZZ_CHECK(taken == genuine,
               QStringLiteral("%1 a package with signature \"%2\" and key \"%3\" (%4)")
                   .arg(taken ? QStringLiteral("took") : QStringLiteral("refused"), signature, key, verified.error()));
    if (signatureBytes.isEmpty())
        FUZZ_CHECK(verified.failure() == VerifiedPackage::Failure::SignatureMissing,
                   QStringLiteral("a signature that is none was taken for one: ") + signature);
    if (taken) {
        QFile copy(verified.path());
        FUZZ_CHECK(copy.open(QIODevice::ReadOnly) && copy.readAll() == package,
                   QStringLiteral("the private copy is not the package checked"));
        FUZZ_CHECK(verified.md5() == expected.md5, QStringLiteral("another MD5 for the copy"));
    }
    QString why;
    FUZZ_CHECK(PackageSignature::verifyFile(path, signature, key, &why) == genuine,
               QStringLiteral("the file's check disagrees: ") + why);
    verified.close();
    return 0;
}
