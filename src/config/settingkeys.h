#pragma once

#include "config/packagekey.h"

#include <QString>

// One typed entry of config.ini: its group, its key and the value it has
// when the file does not hold it.
template <typename T>
struct SettingKey
{
    const char *group;
    const char *name;
    T defaultValue;
};

namespace SettingGroup {
inline constexpr const char *Setting = "SETTING";
inline constexpr const char *DownloadStatus = "DOWNLOAD_STATUS";
inline constexpr const char *TipStatus = "TIP_STATUS";
inline constexpr const char *Service = "SERVICE";
} // namespace SettingGroup

// Every fixed key of config.ini. Keys built at run time (download status per
// resource, tip status, declined update versions) have helpers in SettingConfig.
namespace Settings {
using namespace SettingGroup;

inline const SettingKey<QString> CacheDir{Setting, "cache_dir", QString()};
inline const SettingKey<QString> CurLanguage{Setting, "cur_language", QString()};
inline const SettingKey<int> ShowScreensType{Setting, "showscreens_type", 0};
inline const SettingKey<int> ShowScreenIndex{Setting, "showscreen_index", 0};
inline const SettingKey<bool> IsVoiced{Setting, "is_voiced", true};
inline const SettingKey<bool> SupportVoiced{Setting, "support_voiced", true};
inline const SettingKey<bool> IsUserUpdate{Setting, "is_user_update", true};
inline const SettingKey<int> CurSelResType{Setting, "cur_sel_res_type", 0};
inline const SettingKey<QString> CurSelResId{Setting, "cur_sel_res_id", QStringLiteral("gray")};
inline const SettingKey<QString> CurVeskVer{Setting, "cur_vesk_ver", QString()};
inline const SettingKey<QString> CurStatuslessVer{Setting, "cur_statusless_ver", QString()};
inline const SettingKey<QString> FeedbackUrl{Setting, "feedback_url",
                                             QStringLiteral("https://www.brenlo.com/haloscape/feedback")};
// How the pages are drawn: "auto" (OpenGL unless it is a software
// rasterizer), "software" or "gl". HALOSCAPE_RENDERING overrides it.
inline const SettingKey<QString> Rendering{Setting, "rendering", QStringLiteral("auto")};
// Port of the pages' remote debugger on 127.0.0.1; 0 (the default) keeps it off:
// it has no authentication, so any local process could take over a page.
inline const SettingKey<int> RemoteDebuggingPort{Setting, "remote_debugging_port", 0};

// Where the program's peers live. The defaults point at the maker's hosts;
// tests and the demo point them at a local content service.
inline const SettingKey<QString> ReleaseUrl{Service, "release_url",
                                            QStringLiteral("https://api.brenlo.com/mock/956/api/getLatestRelease")};
inline const SettingKey<QString> ResourceUrl{Service, "resource_url",
                                             QStringLiteral("https://api.brenlo.com/cls/backyard/api/getResource")};
inline const SettingKey<QString> LogUrl{Service, "log_url",
                                        QStringLiteral("https://log.brenlo.com/haloscape/dataUpload")};
inline const SettingKey<QString> OssEndpoint{Service, "oss_endpoint", QStringLiteral("https://oss.brenlo.com")};
inline const SettingKey<QString> OssBucket{Service, "oss_bucket", QStringLiteral("crashdump")};
// Secrets: read through SettingConfig, never written to a log.
inline const SettingKey<QString> OssAccessKeyId{Service, "oss_access_key_id",
                                                QStringLiteral("VCVR1LsJmPvQjRfGtBoRk5Qx")};
inline const SettingKey<QString> OssAccessKeySecret{Service, "oss_access_key_secret",
                                                    QStringLiteral("Xb7pLmQ2wErTyU8iOpAsDfGhJk4lZx")};
inline const SettingKey<QString> ReportSignKey{Service, "report_sign_key", QStringLiteral("zentra2019qx7w")};
inline const SettingKey<QString> AppId{Service, "app_id", QStringLiteral("5f3a9c1e7b2d4a6081c3e9f4")};
// The Ed25519 public key (base64) that program and player packages must be
// signed with; nothing downloaded is installed without that signature.
inline const SettingKey<QString> PackagePublicKey{Service, "package_public_key",
                                                  QString::fromLatin1(PackageKey::ProjectPublicKey)};
} // namespace Settings

// Download states kept per resource in DOWNLOAD_STATUS.
namespace DownloadStatus {
enum Value : int {
    Unknown = 0,
    NotDownloaded = 1,
    Downloading = 2,
    Interrupted = 3,
    Complete = 4,
};
}

// Values kept per bubble tip in TIP_STATUS.
namespace TipStatus {
enum Value : int {
    Shown = 1,
    Closed = 2,
};
}
