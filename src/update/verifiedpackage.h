#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// A downloaded package read once into a private copy (a new folder only this
// user can enter, the file readable by this user only) while its MD5 and
// signature are computed over the same bytes. What is unpacked afterwards is
// that copy, so nobody who can write the download folder, or the package
// itself, can change what was checked before it is used. The copy goes with
// the object.
class VerifiedPackage final
{
public:
    enum class Failure {
        None,
        Unreadable,       // the package cannot be read
        CopyFailed,       // no private copy could be made
        Md5Mismatch,      // the bytes are not the expected ones
        SignatureMissing, // no signature, or one that is no signature at all
        SignatureInvalid, // not signed by the holder of the key
    };

    struct Expected
    {
        QString md5;       // hexadecimal, any case
        QString signature; // base64 (see PackageSignature)
        QString publicKey; // base64
    };

    VerifiedPackage();
    ~VerifiedPackage();

    // Copies and checks the package; false with failure() and error() set
    // when it cannot be read or copied or a check fails (no copy is kept
    // then). The folder of the copy is made in parentDir, or in the temporary
    // folder when parentDir is empty.
    bool open(const QString &packagePath, const Expected &expected, const QString &parentDir = QString());

    // The checked copy (the package's file name in a private folder).
    QString path() const { return m_path; }
    QString md5() const { return m_md5; }
    Failure failure() const { return m_failure; }
    QString error() const { return m_error; }
    // Drops the copy now.
    void close();

private:
    Q_DISABLE_COPY_MOVE(VerifiedPackage)
    bool fail(Failure failure, const QString &error);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_md5;
    Failure m_failure = Failure::None;
    QString m_error;
};
