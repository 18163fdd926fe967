// The release service's reply, as the service client hands it on (any body
// that parses as JSON), read by the program updater. Checks that an
// accepted release names an MD5 to verify the package against and a
// package file of its own in the update folder: the file the download
// engine writes, which the updater is then told to install.

#include "fuzzsupport.h"

#include "config/settingconfig.h"
#include "download/taskmodel.h"
#include "update/updateprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv, FuzzSupport::Application::Widgets);
    FuzzSupport::resetSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QJsonParseError error{};
    const QJsonDocument reply = QJsonDocument::fromJson(FuzzSupport::bytes(data, size), &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    static UpdateProgram *program = new UpdateProgram;
    if (!program->parseReleaseInfo(reply))
        return 0;

    static const QRegularExpression md5(QStringLiteral("^[0-9a-fA-F]{32}$"));
    FUZZ_CHECK(md5.match(program->packageMd5()).hasMatch(), QStringLiteral("accepted without an MD5"));

    // What the download is given, and what the updater is told afterwards.
    SettingConfig *config = SettingConfig::instance();
    TaskModel download;
    download.setTaskInfo(program->packageUrl().toString(), config->updatePath(), program->packageMd5(), 0);
    const QString packageName = program->packageUrl().fileName();
    const QString updaterPackage = config->updatePath(packageName);
    FUZZ_CHECK(QDir::cleanPath(download.filePath()) == QDir::cleanPath(updaterPackage),
               QStringLiteral("the updater is told another file than the one downloaded: ") + download.filePath() +
                   QStringLiteral(" / ") + updaterPackage);
    FUZZ_CHECK(QFileInfo(QDir::cleanPath(updaterPackage)).path() == QDir::cleanPath(config->updatePath()),
               QStringLiteral("the package is no file of the update folder: ") + updaterPackage);
    return 0;
}
