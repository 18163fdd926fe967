/*
 * Signs and verifies files with Ed25519 through libsodium's multi-part API. feedFile reads a file
 * in 1 MiB blocks into a Stream, whose private State holds a crypto_sign_state, and sign or verify
 * then finalizes that state. Keys and signatures cross the API as base64 text and are decoded to
 * an exact byte length first, so text of any other size counts as absent. signFile and verifyFile
 * run that whole sequence and turn each failure into an error string.
 */
#include "packagesignature.h"

#include <QFile>

#include <sodium.h>

#include <memory>

namespace {

constexpr qint64 ReadBlockSize = 1024 * 1024;

bool sodiumReady()
{
    // Thread-safe and cheap after the first call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray decodeExactly(const QString &text, int length)
{
    const QByteArray raw = text.trimmed().toLatin1();
    // AbortOnBase64DecodingErrors makes any non-base64 character fail instead of being skipped;
    // with the size check, a 44-character text of 32 bytes decodes as a public key, while 31 or 33
    // bytes give empty.
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != length)
        return QByteArray();
    return decoded.decoded;
}

// Reads the whole file through the stream; false with *error on a read error.
bool feedFile(const QString &path, PackageSignature::Stream &stream, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    const auto block = std::make_unique<char[]>(ReadBlockSize);
    for (;;) {
        // read returns -1 on error, 0 at end of file and otherwise the count read, which may be
        // below ReadBlockSize.
        const qint64 length = file.read(block.get(), ReadBlockSize);
        if (length < 0) {
            if (error)
                *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
        // An empty file ends here at once and is handled as zero bytes.
        if (length == 0)
            return true;
        stream.addData(block.get(), length);
    }
}

} // namespace

namespace PackageSignature {

QByteArray decodePublicKey(const QString &text)
{
    return decodeExactly(text, PublicKeyBytes);
}

QByteArray decodeSecretKey(const QString &text)
{
    return decodeExactly(text, SecretKeyBytes);
}

QByteArray decodeSignature(const QString &text)
{
    return decodeExactly(text, SignatureBytes);
}

KeyPair generateKeyPair()
{
    KeyPair pair;
    if (!sodiumReady())
        return pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray publicKeyOf(const QByteArray &secretKey)
{
    if (!sodiumReady() || secretKey.size() != SecretKeyBytes)
        return QByteArray();
    // libsodium keeps the public key in the secret key's last 32 bytes; this copies them out
    // rather than deriving anything.
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(publicKey.data()),
                                 reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return publicKey;
}

struct Stream::State
{
    crypto_sign_state state;
};

Stream::Stream()
    : m_state(std::make_unique<State>())
{
    sodiumReady();
    crypto_sign_init(&m_state->state);
}

Stream::~Stream()
{
    // The running hash is wiped when the stream is destroyed, whether or not it was finalized.
    sodium_memzero(&m_state->state, sizeof m_state->state);
}

void Stream::addData(const char *data, qint64 length)
{
    // Each call extends one SHA-512 running hash, so the calls must follow the order of the file's
    // bytes.
    crypto_sign_update(&m_state->state, reinterpret_cast<const unsigned char *>(data),
                       static_cast<unsigned long long>(length));
}

QString Stream::sign(const QByteArray &secretKey)
{
    if (!sodiumReady() || secretKey.size() != SecretKeyBytes)
        return QString();
    unsigned char signature[crypto_sign_BYTES];
    // Finalizing uses up the running hash: a Stream yields one signature or one check, and signing
    // again needs a new Stream.
    if (crypto_sign_final_create(&m_state->state, signature, nullptr,
                                 reinterpret_cast<const unsigned char *>(secretKey.constData())) != 0)
        return QString();
    // The 64 raw bytes become 88 base64 characters, which decodeSignature accepts back.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
}

bool Stream::verify(const QString &signature, const QString &publicKey)
{
    const QByteArray signatureBytes = decodeSignature(signature);
    const QByteArray keyBytes = decodePublicKey(publicKey);
    // Malformed text is rejected before the state is finalized, giving false without a libsodium
    // call.
    if (!sodiumReady() || signatureBytes.isEmpty() || keyBytes.isEmpty())
        return false;
    return crypto_sign_final_verify(&m_state->state,
                                    reinterpret_cast<const unsigned char *>(signatureBytes.constData()),
                                    reinterpret_cast<const unsigned char *>(keyBytes.constData())) == 0;
}

QString signFile(const QString &path, const QByteArray &secretKey, QString *error)
{
    Stream stream;
    if (!feedFile(path, stream, error))
        return QString();
    const QString signature = stream.sign(secretKey);
    if (signature.isEmpty() && error)
        *error = QStringLiteral("the secret key is not usable");
    return signature;
}

bool verifyFile(const QString &path, const QString &signature, const QString &publicKey, QString *error)
{
    // Both texts are checked before the file is read, so bad input costs no I/O and gets its own
    // message: empty text gives "no signature", other undecodable text "malformed signature".
    if (decodeSignature(signature).isEmpty()) {
        if (error)
            *error = signature.isEmpty() ? QStringLiteral("no signature") : QStringLiteral("malformed signature");
        return false;
    }
    if (decodePublicKey(publicKey).isEmpty()) {
        if (error)
            *error = QStringLiteral("malformed public key");
        return false;
    }
    Stream stream;
    if (!feedFile(path, stream, error))
        return false;
    if (!stream.verify(signature, publicKey)) {
        if (error)
            *error = QStringLiteral("the signature does not match");
        return false;
    }
    return true;
}

} // namespace PackageSignature
