// Haloscape's wallpaper for Plasma: the running program's player page for
// the screen this desktop is on. The program chooses what plays and when it
// pauses; this only shows it. Without the program it shows a quiet
// gradient and keeps looking for it.
import QtQuick 2.15
import QtQuick.Window 2.15
import QtWebChannel 1.0
import QtWebEngine 1.10
import com.brenlo.haloscape 1.0

Rectangle {
    id: root

    gradient: Gradient {
        GradientStop { position: 0.0; color: "#182230" }
        GradientStop { position: 1.0; color: "#0a0f15" }
    }

    HaloscapeView {
        id: host
        screenName: root.Screen.name

        onUrlChanged: {
            const page = pageLoader.item
            if (!page)
                return
            if (url.toString() === "")
                page.url = "about:blank"
            else if (page.url.toString() === url.toString())
                page.reload()
            else
                page.url = url
        }
        onPausedChanged: root.applyPause()
        onAttachedChanged: root.applyPause()
        onScriptRequested: {
            if (pageLoader.item)
                pageLoader.item.runJavaScript(code)
        }
    }

    // A paused page is hidden from the engine and frozen: its timers,
    // animation frames and media stop. Frozen needs it hidden first.
    function applyPause() {
        const page = pageLoader.item
        if (!page)
            return
        if (host.paused) {
            page.visible = false
            page.lifecycleState = WebEngineView.LifecycleState.Frozen
        } else {
            page.lifecycleState = WebEngineView.LifecycleState.Active
            page.visible = host.attached
        }
    }

    WebChannel {
        id: channel
        Component.onCompleted: registerObjects({"haloscapeBridge": host.bridge})
    }

    // Pages only in plasmashell: the screen locker draws this wallpaper too,
    // and keeps its gradient.
    Loader {
        id: pageLoader
        anchors.fill: parent
        active: host.hostsPages
        onLoaded: {
            if (host.url.toString() !== "")
                item.url = host.url
            root.applyPause()
        }
        sourceComponent: WebEngineView {
            visible: false
            profile: host.profile
            backgroundColor: "black"
            webChannel: channel
            settings.playbackRequiresUserGesture: false
            settings.localContentCanAccessFileUrls: true
            settings.showScrollBars: false
            settings.focusOnNavigationEnabled: false
            settings.errorPageEnabled: false
            userScripts: [
                WebEngineScript {
                    name: "HaloscapeBridge"
                    sourceCode: host.bridgeScript
                    injectionPoint: WebEngineScript.DocumentCreation
                    worldId: WebEngineScript.MainWorld
                    runOnSubframes: false
                }
            ]
            onLoadingChanged: {
                // Only the page the program asked for; about:blank after a
                // window went counts for nothing.
                if (loadRequest.url.toString() !== host.url.toString())
                    return
                if (loadRequest.status === WebEngineView.LoadSucceededStatus)
                    host.loaded(true)
                else if (loadRequest.status === WebEngineView.LoadFailedStatus)
                    host.loaded(false)
            }
            onContextMenuRequested: request.accepted = true
            // Into plasmashell's log, as the program's own host logs it.
            onJavaScriptConsoleMessage: console.info("Haloscape page " + sourceID + ":" + lineNumber + ": " + message)
        }
    }
}
