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
// Host -> program:
//   {"op":"hello","pid":P,"placement":"layer-shell"|"toplevel","sharesFrames":BOOL}
//                                                 BOOL: a page's frames can be shown on other outputs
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
