"""A user's session with the installed program, from the first start to quit.

Started by run-e2e.sh, which has set up the desktop (two screens, openbox,
a tray, pcmanfm's desktop, a terminal), the installation, the content service
and an update package. Every step acts through what a user has: the tray
menu, the dialogs' buttons, the terminal window. Every step checks what the
user would see (the screens' pixels, the dialogs) and that the log service
received the step's behaviour record, signed.
"""

import ctypes
import hashlib
import json
import os
import re
import subprocess
import sys
import traceback
import urllib.request

import halodriver as hd

WORK = os.environ["HALOSCAPE_E2E_WORK"]
PREFIX = os.environ["HALOSCAPE_E2E_PREFIX"]
SERVICE = os.environ["HALOSCAPE_E2E_SERVICE"]
ROOT = os.environ["HALOSCAPE_E2E_ROOT"]
CACHE = os.environ["HALOSCAPE_E2E_CACHE"]
CONFIG = os.environ["HALOSCAPE_E2E_CONFIG"]
NEW_VERSION = os.environ["HALOSCAPE_E2E_NEW_VERSION"]
PACKAGE = os.environ["HALOSCAPE_E2E_PACKAGE"]
LOG_FILE = os.path.join(os.environ["XDG_STATE_HOME"], "Brenlo/Haloscape/log/haloscape.log")
PROGRAM = os.path.join(PREFIX, "bin/haloscape")

SCREEN_W, SCREEN_H = 1280, 720
# Pieces of each screen that neither the terminal nor the tray covers.
SCREEN0_SPOT = (1000, 40, 240, 120)
SCREEN1_SPOT = (SCREEN_W + 500, 200, 240, 120)
# Inside the terminal (its background is white).
TERMINAL_SPOT = (300, 260, 80, 40)
ICON_MANAGER_COLOUR = (0x5A, 0x3A, 0x1A)
BEHAVIOR_EVENT_ID = 900001
COVER_POLL_S = 3  # how often the program looks whether the wallpaper is covered

libc = ctypes.CDLL(None, use_errno=True)
PR_SET_CHILD_SUBREAPER = 36


def step(title):
    print("\n== %s" % title, flush=True)


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print("   ok: %s" % message, flush=True)


def records():
    """Behaviour records the log service accepted (their signature checked)."""
    with urllib.request.urlopen(SERVICE + "/_control/uploads", timeout=10) as reply:
        uploads = json.load(reply)
    found = []
    for upload in uploads:
        for record in json.loads(upload["body"]):
            if record.get("eventId") != BEHAVIOR_EVENT_ID:
                continue
            content = record["uploadContent"]
            found.append((content["logInfo"]["actionId"], content["versionInfo"]["clientVersion"]))
    return found


def error_codes():
    """Codes of the error records the log service accepted."""
    with urllib.request.urlopen(SERVICE + "/_control/uploads", timeout=10) as reply:
        uploads = json.load(reply)
    return [record["uploadContent"].get("error_code") for upload in uploads for record in json.loads(upload["body"])
            if record.get("eventId") != BEHAVIOR_EVENT_ID]


def expect_record(action, version="1.1.0.0", count=1):
    hd.wait_for("behaviour record %d of version %s (x%d)" % (action, version, count),
                lambda: records().count((action, version)) >= count, timeout=30)
    print("   ok: behaviour record %d (version %s) received, signed" % (action, version), flush=True)


def wallpaper_plays(spot, what):
    # The icon manager's background is one flat colour; a wallpaper is a picture.
    def picture():
        spread = hd.region_spread(*spot)
        return spread if spread > 0.5 else None

    spread = hd.wait_for("%s to show a picture" % what, picture, timeout=20)
    check(True, "%s shows the wallpaper (grey levels spread %.1f), not the icon manager's flat background"
          % (what, spread))
    check(hd.wait_for("%s to move" % what, lambda: hd.moving(*spot), timeout=20), "%s moves" % what)


def window_states(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], stdout=subprocess.PIPE,
                         universal_newlines=True).stdout
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))


def window_size(window):
    out = hd.xdotool("getwindowgeometry", window)
    match = re.search(r"Geometry: (\d+)x(\d+)", out)
    return (int(match.group(1)), int(match.group(2))) if match else (0, 0)


def within_one_poll(log, covered, what):
    """The program works out whether the wallpaper is covered when its poll
    finds the desktop changed, and logs each answer. Once what the user did
    is on screen, the answer worked out for it says so (or the one after,
    when an answer was under way at that moment): counted in answers, not in
    seconds, which a loaded machine stretches."""
    log.mark()
    pattern = r" is Covered: (\d)"
    looks = log.wait(pattern, count=1, timeout=COVER_POLL_S * 10)[:1]
    if str(covered) not in looks:
        looks = log.wait(pattern, count=2, timeout=COVER_POLL_S * 10)[:2]
    check(str(covered) in looks, "the look after %s sees it (%s)" % (
        what, ", ".join("covered" if look == "1" else "not covered" for look in looks)))


def terminal_in_front():
    colour = hd.region_colour(*TERMINAL_SPOT)
    check(min(colour) > 200, "the terminal stays in front of the wallpaper (mean colour %s)" % (colour,))


def ini_value(group, key):
    section = None
    with open(os.path.join(CONFIG, "config.ini"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line[1:-1]
            elif section == group and line.startswith(key + "="):
                return line[len(key) + 1:]
    return None


def confirm_dialog(app, button_text):
    """Presses a button of the program's message dialog."""
    dialog = hd.find(app, "dialog", "提示", timeout=60)
    hd.click(hd.find(dialog, "push button", button_text, timeout=10))


def main():
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
    log = hd.LogWatcher(LOG_FILE)
    terminal = hd.window_by_title("haloscape-e2e-terminal")

    # ------------------------------------------------------------------
    step("launch: release check, catalogue, the wallpaper on both screens")
    program = subprocess.Popen([PROGRAM], stdout=open(os.path.join(WORK, "program-1.out"), "w"),
                               stderr=subprocess.STDOUT)
    log.wait(r"release check: no newer version")
    log.wait(r"catalogue adopted: 2 wallpaper\(s\)")
    app = hd.application(program.pid)
    # Two screens: the first start asks how to use them.
    choice = hd.find(app, "label", "你的屏幕好多，请选择一种显示方式吧", timeout=60)
    dialog = choice.parent
    copy_mode = hd.find(dialog, "label", "每个屏幕复制显示").parent
    hd.click(hd.find(copy_mode, "check box"))
    hd.click(hd.find(dialog, "push button", "确定"))
    log.wait(r'wallpaper started: wallpaper "aurora"')
    # One page plays the theme's video, which it gets through the program's
    # own scheme; the second screen shows its frames.
    log.wait(r"\[player\] playing haloscape://vesk/\?theme=aurora", timeout=90)
    def wallpaper_windows():
        return sorted(hd.extents(window)[:2] for window in (app.getChildAtIndex(i) for i in range(app.childCount))
                      if window.getRoleName() == "filler" and hd.extents(window)[2:] == (SCREEN_W, SCREEN_H))

    hd.wait_for("a wallpaper window on each screen", lambda: wallpaper_windows() == [(0, 0), (SCREEN_W, 0)],
                timeout=60)
    tip = hd.find_all(app, "dialog", "桌面提示")
    if tip:  # the icon manager's desktop is opaque: the program says why the icons went
        hd.click(hd.find(tip[0], "push button", "关闭"))
        hd.wait_for("the tip to close", lambda: not hd.find_all(app, "dialog", "桌面提示"), timeout=10)
    wallpaper_plays(SCREEN0_SPOT, "screen 1")
    wallpaper_plays(SCREEN1_SPOT, "screen 2")
    terminal_in_front()
    hd.screenshot(os.path.join(WORK, "shots/1-launch.png"))
    expect_record(104)

    # ------------------------------------------------------------------
    step("mute from the tray (the theme with its sound entry)")
    log.mark()
    hd.tray_menu("静音")
    log.wait(r"\[player\] volume 0")
    # The program keeps the setting at once and writes config.ini out soon after.
    hd.wait_for("the sound setting to reach config.ini", lambda: ini_value("SETTING", "is_voiced") == "false",
                timeout=10)
    check(True, "the sound setting is stored as off")
    expect_record(2008)

    # ------------------------------------------------------------------
    step("resource manager from the tray: download a theme, apply it")
    hd.tray_menu("选择桌面")
    manager = hd.find(app, "dialog", "选择桌面")
    expect_record(2009)
    # Ocean is in the catalogue but not downloaded yet; the service hands it
    # out slowly enough to watch the progress.
    request = urllib.request.Request(SERVICE + "/_control/faults", method="POST",
                                     data=json.dumps({"path": "/files/ocean_waves.mp4",
                                                      "rate_kbps": 200}).encode())
    urllib.request.urlopen(request, timeout=10).read()
    name = hd.find(manager, "label", "深海")
    tile = name.parent
    hd.hover(tile)
    hd.click(hd.find(tile, "push button", "下载"))
    progress = hd.wait_for("download progress on the tile", lambda: [
        label.name for label in hd.find_all(tile, "label", re.compile(r"^\d+[KM]/\d+[KM]$"))], timeout=30)
    check(True, "the tile shows the download's progress: %s" % progress[0])
    hd.screenshot(os.path.join(WORK, "shots/2-downloading.png"))
    def use_now_button():
        hd.hover(tile)  # the button shows while the pointer is over a finished tile
        return hd.find_all(tile, "push button", "立即使用")

    use_now = hd.wait_for("the download to finish", use_now_button, timeout=120)
    before = hd.region_colour(*SCREEN1_SPOT)
    hd.click(use_now[0])
    log.wait(r"\[player\] playing haloscape://vesk/\?theme=ocean", timeout=60)
    hd.wait_for("the screens to show the new theme", lambda: hd.distance(
        hd.region_colour(*SCREEN1_SPOT), before) > 20, timeout=20)
    check(True, "the page switched: screen 2 changed from %s to %s" % (before, hd.region_colour(*SCREEN1_SPOT)))
    expect_record(2007)
    hd.click(hd.find(manager, "push button", "关闭"))
    hd.wait_for("the resource manager to close", lambda: not hd.find_all(app, "dialog", "选择桌面"), timeout=10)
    hd.screenshot(os.path.join(WORK, "shots/3-applied.png"))

    # ------------------------------------------------------------------
    step("a maximised window pauses the page; minimised, it plays again")
    subprocess.run(["wmctrl", "-i", "-r", str(terminal), "-b", "add,maximized_vert,maximized_horz"], check=True)
    hd.wait_for("the terminal to cover the first screen", lambda: window_states(terminal) >= {
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} and window_size(terminal)[0] == SCREEN_W,
        timeout=30)
    within_one_poll(log, 1, "the window covering the desktop")
    log.wait(r"\[player\] covered: paused", timeout=30)
    hd.screenshot(os.path.join(WORK, "shots/4-maximised.png"))
    hd.xdotool("windowminimize", terminal)
    hd.wait_for("the terminal to be minimised", lambda: "_NET_WM_STATE_HIDDEN" in window_states(terminal), timeout=30)
    within_one_poll(log, 0, "the window leaving the desktop")
    log.wait(r"\[player\] uncovered: playing", timeout=30)
    wallpaper_plays(SCREEN0_SPOT, "screen 1")

    # ------------------------------------------------------------------
    step("move the cache through the settings dialog; the wallpaper plays from there")
    new_root = os.path.join(WORK, "home/Videos")
    os.makedirs(new_root, exist_ok=True)
    hd.tray_menu("设置")
    settings = hd.find(app, "dialog", "基本设置")
    expect_record(2002)
    hd.click(hd.find(settings, "push button", "更改路径"))
    # Qt's folder chooser: the folder is typed into its name field.
    chooser = hd.wait_for("the folder chooser", lambda: [d for d in hd.find_all(app, "dialog")
                                                          if d.name != "基本设置"], timeout=30)[0]
    hd.click(hd.find(chooser, "text"))
    hd.key("ctrl+a")
    hd.type_text(new_root)
    hd.key("Return")
    log.mark()
    confirm_dialog(app, "确认更改")
    moved_cache = os.path.join(new_root, "haloscapecache")
    # The program writes cache_dir once the copy is done and then removes the
    # old folder while the migration dialog stays open: wait for what the
    # user waits for, the dialog closing.
    log.wait(r"cache migration ended: moved", timeout=120)
    hd.wait_for("the migration dialog to close", lambda: not hd.find_all(app, "dialog", "资源迁移"), timeout=10)
    check(ini_value("SETTING", "cache_dir") == moved_cache, "the setting names the new cache folder")
    check(os.path.isfile(os.path.join(moved_cache, "vesk/ocean/ocean_waves.mp4")), "the theme moved with the cache")
    check(not os.path.exists(os.path.join(CACHE, "vesk")), "the old cache folder no longer holds the wallpapers")
    log.wait(r"\[player\] playing haloscape://vesk/\?theme=ocean", timeout=90)
    log.wait(re.escape("file://" + moved_cache + "/player/dist/"), timeout=30)
    wallpaper_plays(SCREEN0_SPOT, "screen 1")
    wallpaper_plays(SCREEN1_SPOT, "screen 2")
    expect_record(2006)
    hd.screenshot(os.path.join(WORK, "shots/5-moved.png"))

    # ------------------------------------------------------------------
    step("an altered package (another file under the release's signature): refused, the program goes on")
    with open(PACKAGE, "rb") as f:
        package_bytes = f.read()
    with open(PACKAGE + ".sig", encoding="ascii") as f:
        signature = f.read().strip()

    def stage_release(name, data):
        with open(os.path.join(ROOT, "files", name), "wb") as f:
            f.write(data)
        release = {"has_update": True, "update_type": 1, "package_name": name, "package_version": NEW_VERSION,
                   "package_url": SERVICE + "/files/" + name, "package_md5": hashlib.md5(data).hexdigest(),
                   "package_signature": signature}
        with open(os.path.join(ROOT, "api/getLatestRelease.json"), "w") as f:
            json.dump(release, f)

    def restart(output):
        # The program looks for a release at start (and every hour): quit,
        # and start it again as after a reboot.
        hd.tray_menu("退出")
        program.wait(timeout=60)
        check(program.returncode == 0, "quit from the tray: exit status %d" % program.returncode)
        started = subprocess.Popen([PROGRAM], stdout=open(os.path.join(WORK, output), "w"), stderr=subprocess.STDOUT)
        return started, hd.application(started.pid)

    # Someone on the way hands out their own file, with its own MD5.
    stage_release("Haloscape-altered.zip", package_bytes + b"appended by someone else")
    program, app = restart("program-2.out")
    expect_record(1003)
    log.wait(r"release check: version " + re.escape(NEW_VERSION) + " offered")
    confirm_dialog(app, "更新")
    hd.find(app, "label", "更新包的签名校验失败，可能已被篡改，已拒绝安装。", timeout=120)
    hd.screenshot(os.path.join(WORK, "shots/6-refused.png"))
    confirm_dialog(app, "确定")
    hd.wait_for("the error record of the refused package", lambda: -2017 in error_codes(), timeout=30)
    check(True, "the log service got the error record of the refused package")
    check(program.poll() is None, "the program goes on with the version it has")
    check(not os.path.exists(os.path.join(moved_cache, "update/Haloscape-altered.zip")),
          "the refused package is not kept")

    # ------------------------------------------------------------------
    step("a newer release: offered, accepted, installed by the updater, the new version runs")
    stage_release(os.path.basename(PACKAGE), package_bytes)
    program, app = restart("program-3.out")
    log.wait(r"release check: version " + re.escape(NEW_VERSION) + " offered")
    confirm_dialog(app, "更新")
    # The program downloads the package, starts the updater and ends.
    program.wait(timeout=180)
    log.mark()  # what follows is the new program's
    check(program.returncode == 0, "the old program ended normally to be replaced (exit %d)" % program.returncode)
    installed = os.path.realpath(PROGRAM)

    def program_processes():
        found = []
        for pid in (int(p) for p in os.listdir("/proc") if p.isdigit()):
            try:
                if os.readlink("/proc/%d/exe" % pid) == installed:
                    found.append(pid)
            except OSError:
                pass
        return found

    new_pid = hd.wait_for("the updated program to start", program_processes, timeout=120)[0]
    version = subprocess.run([PROGRAM, "--version"], stdout=subprocess.PIPE, universal_newlines=True).stdout
    check(NEW_VERSION in version, "the installed program is version %s: %s" % (NEW_VERSION, version.strip()))
    with open(os.path.join(os.path.dirname(LOG_FILE), "update.log"), encoding="utf-8") as f:
        update_log = f.read()
    print("   updater log:\n" + "\n".join("     " + line for line in update_log.splitlines()[-8:]))
    log.wait(r"version=" + re.escape(NEW_VERSION), timeout=90)
    expect_record(104, NEW_VERSION)
    app = hd.application(new_pid)
    log.wait(r"\[player\] playing haloscape://vesk/\?theme=ocean", timeout=90)
    wallpaper_plays(SCREEN0_SPOT, "screen 1")
    hd.screenshot(os.path.join(WORK, "shots/7-updated.png"))

    # ------------------------------------------------------------------
    step("quit from the tray")
    hd.tray_menu("退出")
    _, status = os.waitpid(new_pid, 0)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
          "the program ended with exit status 0 (%s)" % status)
    expect_record(1003, NEW_VERSION)
    colour = hd.region_colour(*SCREEN0_SPOT)
    check(hd.distance(colour, ICON_MANAGER_COLOUR) <= 12, "the icon manager's desktop is back (%s)" % (colour,))
    print("\nend to end: all steps passed", flush=True)


if __name__ == "__main__":
    os.makedirs(os.path.join(WORK, "shots"), exist_ok=True)
    try:
        main()
    except BaseException:
        traceback.print_exc()
        hd.screenshot(os.path.join(WORK, "shots/failure.png"))
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        with open(os.path.join(WORK, "a11y-tree.txt"), "w") as out:
            for i in range(desktop.childCount):
                hd.dump(desktop.getChildAtIndex(i), out)
        sys.exit(1)
