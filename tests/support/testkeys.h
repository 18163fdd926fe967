#pragma once

#include <QByteArray>
#include <QString>

// The tests' own signing key pair, made at build time (never the project's).

// Where the secret key is (base64 text in a file); make-package.sh --sign takes it.
QString testSecretKeyPath();
// The public key as the settings and the updater take it (base64).
QString testPublicKey();
// A key pair made now, for a signature by someone else.
QString otherPublicKey();
// The signature (base64) of the file's bytes with the tests' secret key.
QString testSignature(const QString &path);
QString testSignature(const QByteArray &data);
