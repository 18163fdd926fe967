#pragma once

#include "report/logfile.h"

#include <QString>

#include <memory>

// Sends every log line of the program, Qt's messages and the logging
// library's, to a rotating LogFile as well as to where they went before.
// The values of the secret settings are masked in the file.
namespace LogCapture {
inline constexpr const char *FileName = "haloscape.log";

// Starts writing <logDirectory>/haloscape.log; a second call moves the
// capture to the new file. Secrets are read from the settings store.
void install(const QString &logDirectory, LogFile::Limits limits = {});
// Stops writing to the file; messages go only where they went before.
void uninstall();
// The file in use, or null.
LogFile *file();
// Reads the secret values from the settings again (after they changed).
void refreshSecrets();
} // namespace LogCapture
