#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

// The GNOME Shell session a test runs in (tests/support/own-gnome.sh): code
// run inside the Shell, its screen read back, its extensions turned on and
// off, all over the session bus.
namespace GnomeShell {
inline constexpr const char *ExtensionUuid = "haloscape@brenlo.com";
inline constexpr const char *ServiceName = "com.brenlo.Haloscape.ShellExtension";
inline constexpr const char *ServicePath = "/com/brenlo/Haloscape/ShellExtension";
inline constexpr const char *ServiceInterface = "com.brenlo.Haloscape.ShellExtension";

bool inSession();
// Runs JavaScript in the Shell; the value it ends with, as JSON. An
// exception fails with its text in *error.
QJsonValue eval(const QString &code, QString *error = nullptr);
// The screen inside rect (Shell coordinates), as the Shell drew it.
QImage screenshot(const QRect &rect);
// The monitors' geometries, in the Shell's order.
QList<QRect> monitors();
bool setExtensionEnabled(const QString &uuid, bool enabled);
// The state GNOME Shell gives the extension (1 enabled, 2 disabled, ...);
// -1 when it does not know it.
int extensionState(const QString &uuid);
QString extensionPath(const QString &uuid);
bool serviceRunning();
// Lays the virtual monitors out (connector -> top left; Meta-0 primary);
// a monitor left out is turned off.
bool applyLayout(const QMap<QString, QPoint> &layout);
inline const QMap<QString, QPoint> SideBySide{{QStringLiteral("Meta-0"), QPoint(0, 0)},
                                              {QStringLiteral("Meta-1"), QPoint(1280, 0)}};

// Share of the pixels in rect within tolerance of colour.
double share(const QImage &image, const QRect &rect, QRgb colour, int tolerance = 16);
} // namespace GnomeShell

// Plays the program's side of the wallpaper host's socket: the host the
// extension starts connects here and says hello; open and close messages go
// back to it.
class HostServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostServer)
public:
    explicit HostServer(QObject *parent = nullptr);
    ~HostServer() override;

    QString name() const;
    // Waits for a host to connect and say hello; its message (empty on time-out).
    QJsonObject waitForHello(int timeoutMs = 60000);
    bool isConnected() const;
    // Waits until the connected host goes away.
    bool waitForDisconnect(int timeoutMs = 30000);
    void send(const QJsonObject &message);
    void openWindow(int id, const QString &output);

private:
    void onNewConnection();

    QLocalServer m_server;
    QPointer<QLocalSocket> m_socket;
    QJsonObject m_hello;
};
