#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Ed25519 signatures of downloaded code (program and player packages).
// A package is signed as a stream: Ed25519ph, Ed25519 over the SHA-512 of
// the file's bytes (libsodium's multi-part signing), so that a large file
// never has to be held in memory. Keys and signatures travel as base64 text:
// a public key is 32 bytes, a signature 64, a secret key 64 (the seed
// followed by the public key, as libsodium keeps it).
namespace PackageSignature {

constexpr int PublicKeyBytes = 32;
constexpr int SecretKeyBytes = 64;
constexpr int SignatureBytes = 64;

// The raw bytes of a base64 text of exactly that many bytes; empty when the
// text is anything else (wrong length, not base64).
QByteArray decodePublicKey(const QString &text);
QByteArray decodeSecretKey(const QString &text);
QByteArray decodeSignature(const QString &text);

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};
KeyPair generateKeyPair();
QByteArray publicKeyOf(const QByteArray &secretKey);

// Feeds a file's bytes in pieces and signs or checks them at the end.
class Stream final
{
public:
    Stream();
    ~Stream();
    void addData(const char *data, qint64 length);
    // The base64 signature of what was fed; empty for a bad key.
    QString sign(const QByteArray &secretKey);
    // Whether signature (base64) is the signer's of what was fed, under
    // publicKey (base64). A missing or malformed signature or key is false.
    bool verify(const QString &signature, const QString &publicKey);

private:
    Q_DISABLE_COPY_MOVE(Stream)
    struct State;
    std::unique_ptr<State> m_state;
};

// The signature of the file's bytes, or empty with *error set.
QString signFile(const QString &path, const QByteArray &secretKey, QString *error = nullptr);
// Whether the file's bytes carry that signature under that key; false with
// *error set otherwise (unreadable file, malformed or wrong signature).
bool verifyFile(const QString &path, const QString &signature, const QString &publicKey, QString *error = nullptr);

} // namespace PackageSignature
