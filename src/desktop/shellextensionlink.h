#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// The program's side of Haloscape's GNOME Shell extension (desktops/gnome-shell).
// GNOME's compositor has no layer shell, so the extension places the
// wallpaper windows: the program attaches to it over the session bus with
// the socket its wallpaper host connects to and the outputs it wants; the
// extension runs the host as a client of its own, keeps the windows behind
// every other one and says which of those outputs a maximised or
// full-screen window covers. When the extension is turned off or the Shell
// restarts, the link waits for it and attaches again.
class ShellExtensionLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellExtensionLink)
public:
    static constexpr const char *ServiceName = "com.brenlo.Haloscape.ShellExtension";
    static constexpr const char *ObjectPath = "/com/brenlo/Haloscape/ShellExtension";
    static constexpr const char *InterfaceName = "com.brenlo.Haloscape.ShellExtension";
    // What the user turns on (the extension's uuid).
    static constexpr const char *ExtensionUuid = "haloscape@brenlo.com";

    explicit ShellExtensionLink(const QString &hostSocket, QObject *parent = nullptr);
    ~ShellExtensionLink() override;

    // The extension is on the session bus (installed and turned on).
    bool isAvailable() const { return m_available; }
    bool isAttached() const { return m_attached; }
    // The outputs (QScreen names) that get wallpapers; attaches again when
    // they change.
    void setOutputs(const QStringList &outputs);
    bool isCovered(const QString &output) const { return m_covered.contains(output); }

signals:
    void availabilityChanged(bool available);
    void attachedChanged(bool attached);
    // The set of covered outputs changed.
    void coveredChanged();

private slots:
    void onCoveredChanged(const QStringList &outputs);

private:
    void setAvailable(bool available);
    void attach();
    void onAttachFinished(QDBusPendingCallWatcher *call);
    void readCovered();
    void setCovered(const QStringList &outputs);

    QString m_hostSocket;
    QStringList m_outputs;
    QSet<QString> m_covered;
    QDBusServiceWatcher *m_watcher = nullptr;
    QTimer m_attachTimer;
    bool m_available = false;
    bool m_attached = false;
    // An attach call is under way; another one follows it when needed.
    bool m_attaching = false;
    bool m_attachAgain = false;
};
