/*
 * Keeps the link to the shell extension over the session bus. A service watcher turns the
 * extension's arrival and departure into setAvailable, which schedules attach through a
 * zero-interval single-shot timer. setOutputs schedules it the same way when the sorted output
 * list changes. attach sends Attach with the host socket and the outputs asynchronously and lets
 * only one call run at a time, sending one more afterwards when asked again in the meantime. A
 * successful reply triggers a read of CoveredMonitors, and the CoveredChanged signal keeps
 * m_covered current after that.
 */
#include "desktop/shellextensionlink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDebug>

namespace {
QDBusMessage call(const QString &method)
{
    // Builds a call to the extension's fixed service, object path and interface; the caller
    // appends the arguments.
    return QDBusMessage::createMethodCall(QString::fromLatin1(ShellExtensionLink::ServiceName),
                                          QString::fromLatin1(ShellExtensionLink::ObjectPath),
                                          QString::fromLatin1(ShellExtensionLink::InterfaceName), method);
}
} // namespace

ShellExtensionLink::ShellExtensionLink(const QString &hostSocket, QObject *parent)
    : QObject(parent)
    , m_hostSocket(hostSocket)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromLatin1(ServiceName);
    // Outputs come and go in bursts at start and at a change of monitors:
    // one attach call for each burst.
    m_attachTimer.setSingleShot(true);
    // With interval 0 the timer fires on a later turn of the event loop, after the output changes
    // queued in the same burst. Starting it again while it runs only restarts it, so a burst sends
    // one Attach.
    m_attachTimer.setInterval(0);
    connect(&m_attachTimer, &QTimer::timeout, this, &ShellExtensionLink::attach);
    // Without a bus no watcher is made, so the link stays unavailable and never attaches.
    if (!bus.isConnected()) {
        qWarning() << "GNOME Shell extension: no session bus";
        return;
    }
    m_watcher = new QDBusServiceWatcher(
        service, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { setAvailable(true); });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setAvailable(false); });
    // The bus follows the name to whichever Shell owns it.
    bus.connect(service, QString::fromLatin1(ObjectPath), QString::fromLatin1(InterfaceName),
                QStringLiteral("CoveredChanged"), this, SLOT(onCoveredChanged(QStringList)));
    // Setting m_available directly schedules nothing, so the first attach waits for a setOutputs
    // that changes the list.
    m_available = bus.interface()->isServiceRegistered(service);
    qInfo().noquote() << "GNOME Shell extension" << ExtensionUuid << (m_available ? "is running" : "is not running");
}

ShellExtensionLink::~ShellExtensionLink()
{
    // The extension stops the host by itself once this program leaves the
    // bus; saying so at once spares it the wait.
    if (m_attached)
        QDBusConnection::sessionBus().call(call(QStringLiteral("Detach")), QDBus::NoBlock);
}

void ShellExtensionLink::setOutputs(const QStringList &outputs)
{
    QStringList sorted = outputs;
    // Sorted and deduplicated so that the same outputs in another order, or repeated, send no new
    // Attach: {B, A, A} and {A, B} both become {A, B}.
    sorted.sort();
    sorted.removeDuplicates();
    if (sorted == m_outputs)
        return;
    m_outputs = sorted;
    // While the extension is away the list is only stored; setAvailable(true) attaches with it
    // later.
    if (m_available)
        m_attachTimer.start();
}

void ShellExtensionLink::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    qInfo().noquote() << "GNOME Shell extension" << (available ? "turned on" : "turned off or gone");
    if (available) {
        m_attachTimer.start();
    } else {
        // A scheduled attach is dropped, and coverage is cleared because nothing reports it any
        // more.
        m_attachTimer.stop();
        if (m_attached) {
            m_attached = false;
            emit attachedChanged(false);
        }
        setCovered({});
    }
    emit availabilityChanged(available);
}

void ShellExtensionLink::attach()
{
    if (!m_available)
        return;
    // A request that arrives during a call only sets m_attachAgain; onAttachFinished then sends
    // one more call with the outputs current at that moment.
    if (m_attaching) {
        m_attachAgain = true;
        return;
    }
    m_attaching = true;
    m_attachAgain = false;
    QDBusMessage attach = call(QStringLiteral("Attach"));
    attach << m_hostSocket << m_outputs;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(attach), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &ShellExtensionLink::onAttachFinished);
}

void ShellExtensionLink::onAttachFinished(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    m_attaching = false;
    // A reply with no value type is only checked for an error.
    const QDBusPendingReply<> reply = *call;
    if (reply.isError()) {
        qWarning().noquote() << "GNOME Shell extension: attaching failed:" << reply.error().name()
                             << reply.error().message();
    } else {
        qInfo().noquote() << "GNOME Shell extension: attached for" << m_outputs.join(QLatin1Char(' '));
        // attachedChanged fires only on the change to attached; a repeat attach after new outputs
        // stays silent. A failed call leaves m_attached as it was.
        if (!m_attached) {
            m_attached = true;
            emit attachedChanged(true);
        }
        readCovered();
    }
    // The repeat is sent whether this call failed or not.
    if (m_attachAgain)
        attach();
}

// What is covered already: the signal only tells changes.
void ShellExtensionLink::readCovered()
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), QString::fromLatin1(ObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(InterfaceName) << QStringLiteral("CoveredMonitors");
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A failed read leaves m_covered as it was.
        if (!reply.isError())
            setCovered(reply.value().variant().toStringList());
    });
}

void ShellExtensionLink::onCoveredChanged(const QStringList &outputs)
{
    setCovered(outputs);
}

void ShellExtensionLink::setCovered(const QStringList &outputs)
{
    // Compared as a set, so a new order or duplicates in the list emit nothing.
    const QSet<QString> covered(outputs.cbegin(), outputs.cend());
    if (covered == m_covered)
        return;
    m_covered = covered;
    QStringList names = outputs;
    names.sort();
    qInfo().noquote() << "GNOME Shell extension: covered outputs:"
                      << (names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(' ')));
    emit coveredChanged();
}

#include "moc_shellextensionlink.cpp"
