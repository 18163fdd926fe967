// One page shown full screen in one of the two ways Qt WebEngine 5.15 can
// show a page without OpenGL, so that their cost can be compared on the same
// X server:
//   widget  QWebEngineView, as the wallpaper windows do today: Qt Quick
//           renders the page into the view's own image, which the widget
//           then paints into the window;
//   window  the QML WebEngineView in a QQuickView: Qt Quick renders the page
//           straight into the window.
// Both use the Chromium switches and scene graph backend of the program's
// software path.
//
//   haloscape-bench-delegate widget|window PAGE [WxH]

#include "browser/enginebootstrap.h"
#include "browser/renderingpath.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtWebEngine>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
const char *const PageScene = R"(
import QtQuick 2.15
import QtWebEngine 1.10
WebEngineView {
    backgroundColor: "black"
    url: pageAddress
}
)";
} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (qstrcmp(argv[1], "widget") != 0 && qstrcmp(argv[1], "window") != 0)) {
        std::fprintf(stderr, "usage: %s widget|window PAGE [WxH]\n", argv[0]);
        return 2;
    }
    const bool inWindow = qstrcmp(argv[1], "window") == 0;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            EngineBootstrap::chromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), RenderingPath::Mode::Software));
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    // As the program: Chromium refuses its sandbox to root.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    if (inWindow)
        QtWebEngine::initialize();
    QApplication app(argc, argv);

    const QUrl page = QUrl::fromUserInput(QString::fromLocal8Bit(argv[2]), QDir::currentPath());
    QSize size(1920, 1080);
    if (argc > 3) {
        const QStringList parts = QString::fromLatin1(argv[3]).split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(parts.at(0).toInt(), parts.at(1).toInt());
    }

    std::unique_ptr<QWindow> window;
    std::unique_ptr<QWebEngineView> view;
    if (inWindow) {
        auto quickView = std::make_unique<QQuickView>();
        quickView->setColor(Qt::black);
        quickView->setResizeMode(QQuickView::SizeRootObjectToView);
        quickView->rootContext()->setContextProperty(QStringLiteral("pageAddress"), page);
        QQmlComponent scene(quickView->engine());
        scene.setData(PageScene, QUrl());
        auto *root = qobject_cast<QQuickItem *>(scene.create(quickView->rootContext()));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(scene.errorString()));
            return 1;
        }
        quickView->setContent(QUrl(), &scene, root);
        quickView->setGeometry(QRect(QPoint(0, 0), size));
        quickView->show();
        window = std::move(quickView);
    } else {
        view = std::make_unique<QWebEngineView>();
        view->page()->setBackgroundColor(Qt::black);
        view->setGeometry(QRect(QPoint(0, 0), size));
        view->load(page);
        view->show();
    }
    return app.exec();
}
