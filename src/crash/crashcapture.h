#pragma once

#include <QString>

// Start-up side of crash capture: prepares what the crash handlers need
// (dump folder, device id, the crash report program's path) while the
// process is still healthy, installs them, and hands dumps that an earlier
// run left behind to the crash report program.
class CrashCapture final
{
public:
    // Name of the crash report program, installed beside haloscape.
#ifdef Q_OS_WIN
    static constexpr const char *UploaderName = "haloscape-crashreport.exe";
#else
    static constexpr const char *UploaderName = "haloscape-crashreport";
#endif

    // Installs the crash handlers. Usable before the application object.
    static bool install();

    // Where dumps are written: "crashdumps" in the folder of config.ini, so
    // that the next start finds them whatever its working directory.
    static QString dumpDirectory();
    static QString uploaderPath();
    // The device id as it appears in dump names.
    static QString dumpDeviceId();

    // Dumps named like ours in dir (the dump folder when empty), oldest first.
    static QStringList leftoverDumps(const QString &dir = QString());
    // Starts the crash report program on the dumps left behind by an earlier
    // run, when there are any. Returns whether it was started.
    static bool sendLeftoverDumps();

private:
    CrashCapture() = delete;
};
