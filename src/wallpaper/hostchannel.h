#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QRect>

// One end of the local socket between the program and its wallpaper host.
// Messages are JSON objects, one compact object a line; "op" names each.
//
// Program -> host:
//   {"op":"open","id":N,"output":NAME,"geometry":[x,y,w,h]}  a window on that output
//   {"op":"open",...,"mirror":M}                  one with no page that shows the frames of M's page
//   {"op":"move","id":N,"output":NAME,"geometry":[...]}       the window goes to another output
//   {"op":"close","id":N}
//   {"op":"load","id":N,"url":URL,"model":PATH}  the player page; PATH is the catalogue
//                                                 (model.dd) whose files the page may play
//   {"op":"publish","id":N,"function":F,"argument":TEXT}      F(TEXT) in the page
//   {"op":"show","id":N} / {"op":"hide","id":N}
//   {"op":"pause","id":N,"paused":BOOL}          page frozen while its output is covered
//   {"op":"quit"}
//   {"op":"media","request":R,"error":""|"denied"|"notfound"|"range",
//    "path":PATH,"hidden":H,"start":S,"mime":TYPE}  the answer to a media request
// Host -> program:
//   {"op":"hello","pid":P,"placement":"layer-shell"|"toplevel"|"plasma","sharesFrames":BOOL}
//                                                 BOOL: a page's frames can be shown on other outputs
//   {"op":"media","request":R,"url":URL,"initiator":URL,"range":HEADER}
//        a page asks for a "haloscape:" address (a host whose pages run in a
//        process without the program's catalogue: the Plasma plugin); the
//        answer names the file and how to serve it
//   {"op":"loaded","id":N,"ok":BOOL}
//   {"op":"message","id":N,"text":TEXT}          what the page passed to HaloscapeBridge.publish
//   {"op":"exposed","id":N,"exposed":BOOL}       the compositor shows the window or stopped drawing it
class HostChannel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostChannel)
public:
    // Takes the socket over (reparents it).
    explicit HostChannel(QLocalSocket *socket, QObject *parent = nullptr);
    ~HostChannel() override;

    // Lines longer than this end the connection: a peer that sends them is
    // not one of ours.
    static constexpr qint64 MaxLineBytes = 4 * 1024 * 1024;

    // The "geometry" of an open or move message, each value held to what a
    // screen can have (the right and bottom edges of larger ones overflow).
    static QRect geometryOf(const QJsonObject &message);

    // Where this user's program listens for its host:
    // $XDG_RUNTIME_DIR/haloscape-wallpapers-<uid>, with a suffix for
    // HALOSCAPE_CONFIG_DIR (a separate configuration folder is a separate
    // program with its own host).
    static QString defaultServerName();
    // Whether the process at the other end runs as this user: only this
    // user's program and host speak to each other.
    static bool peerIsThisUser(QLocalSocket *socket);

    void send(const QJsonObject &message);
    bool isConnected() const;
    QLocalSocket *socket() const { return m_socket; }

signals:
    void received(const QJsonObject &message);
    void disconnected();

private:
    void readLines();

    QLocalSocket *m_socket;
};
