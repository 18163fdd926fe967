#pragma once

#include <QString>

#include <optional>

// The one command-line argument of the updater: a JSON object written by the
// program when an update package is ready.
struct UpdaterArguments
{
    static constexpr int DefaultWaitMs = 60000;

    // "pkg_dir": the package file.
    QString packagePath;
    // "exe_dir": the full path of the running program's executable; its
    // folder is the installation that the package replaces.
    QString executablePath;
    // "pid": the running program, waited for before anything is touched.
    qint64 pid = 0;
    // "pkg_md5": the package's MD5 from the release information, hexadecimal.
    QString packageMd5;
    // "pkg_sign": the package's Ed25519 signature from the release
    // information, base64.
    QString packageSignature;
    // "sign_key" (optional): the public key the package must be signed
    // with, base64; the project's key when not given.
    QString publicKey;
    // "log_dir" (optional): where update.log is written; else beside the package.
    QString logDir;
    // "wait_ms" (optional): how long the program may take to exit.
    int waitMs = DefaultWaitMs;

    QString installDir() const;
    QString programName() const;
    QString logFilePath() const;

    // Null, with the reason in *error, when a required key is missing or
    // wrong; *partial (when given) still gets what could be read.
    static std::optional<UpdaterArguments> parse(const QString &json, QString *error,
                                                 UpdaterArguments *partial = nullptr);
};
