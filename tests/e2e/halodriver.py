"""Drives Haloscape as a person would, on a real X server.

Widgets are found through the accessibility bus (AT-SPI) by role and name,
the way a screen reader sees them; they are clicked and typed into with real
X input (xdotool). What is on screen is read back from the X server.

Runs with the system's python3 (python3-pyatspi), inside the session that
tests/e2e/run-e2e.sh sets up.
"""

import os
import re
import subprocess
import time

import pyatspi
from gi.repository import GLib


class DriverError(AssertionError):
    pass


def wait_for(what, probe, timeout=30.0, interval=0.25):
    """Calls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under us while windows come and go
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise DriverError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                          stdout=subprocess.PIPE, universal_newlines=True).stdout


# ---- the accessibility tree ---------------------------------------------

def application(pid):
    """The accessible application of the process pid."""
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return wait_for("the accessible application of process %d" % pid, find, timeout=60)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def extents(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def walk(acc, depth=0, max_depth=30):
    yield acc
    if depth >= max_depth:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1, max_depth)


def find_all(root, role=None, name=None, visible=True):
    found = []
    for acc in walk(root):
        if role is not None and acc.getRoleName() != role:
            continue
        if name is not None:
            if hasattr(name, "search"):
                if not name.search(acc.name or ""):
                    continue
            elif acc.name != name:
                continue
        if visible and not showing(acc):
            continue
        found.append(acc)
    return found


def find(root, role=None, name=None, timeout=30.0, visible=True):
    """The first (visible) element of that role and name below root."""
    what = "%s %r" % (role or "element", name.pattern if hasattr(name, "pattern") else name)
    return wait_for(what, lambda: (find_all(root, role, name, visible) or [None])[0], timeout)


def dump(root, out, depth=0):
    """The tree below root as text, for when a step fails."""
    try:
        box = extents(root)
    except Exception:
        box = None
    out.write("%s%s %r %s%s\n" % ("  " * depth, root.getRoleName(), root.name, box,
                                    "" if showing(root) else " (hidden)"))
    for j in range(root.childCount):
        child = root.getChildAtIndex(j)
        if child is not None:
            dump(child, out, depth + 1)


# ---- input -----------------------------------------------------------------

def click_at(x, y, button=1):
    xdotool("mousemove", "--sync", x, y)
    time.sleep(0.15)  # let the widget see the pointer arrive (hover states)
    xdotool("click", button)


def top_level(acc):
    """The window (dialog or frame) that holds acc."""
    while True:
        parent = acc.parent
        if parent is None or parent.getRoleName() == "application":
            return acc
        acc = parent


def window_offset(acc):
    """How far the X server has the window holding acc from where the
    accessibility bus says it is. Qt can report a frameless dialog at the
    position it had before the window manager placed it; the X server knows
    where it really is."""
    window = top_level(acc)
    if not window.name:
        return 0, 0
    wx, wy, ww, wh = extents(window)
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(window.name)],
                           stdout=subprocess.PIPE, universal_newlines=True).stdout.split()
    places = [geometry[:2] for geometry in (window_geometry(int(w)) for w in found) if geometry[2:] == (ww, wh)]
    if len(places) != 1:
        return 0, 0
    return places[0][0] - wx, places[0][1] - wy


def click(acc, button=1):
    x, y, w, h = extents(acc)
    dx, dy = window_offset(acc)
    x, y = x + dx, y + dy
    if w <= 0 or h <= 0:
        raise DriverError("%s %r has no area on screen" % (acc.getRoleName(), acc.name))
    click_at(x + w // 2, y + h // 2, button)


def hover(acc):
    x, y, w, h = extents(acc)
    dx, dy = window_offset(acc)
    x, y = x + dx, y + dy
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2)


def type_text(text):
    xdotool("type", "--delay", 20, text)


def key(*names):
    xdotool("key", *names)


# ---- windows ----------------------------------------------------------------

def window_geometry(window):
    out = subprocess.run(["xwininfo", "-id", str(window)], check=True, stdout=subprocess.PIPE,
                         universal_newlines=True).stdout
    values = {}
    for field in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        values[field] = int(re.search(re.escape(field) + r":\s+(-?\d+)", out).group(1))
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"])


def tray_icon():
    """Geometry of the program's icon in the system tray: the program's own
    small window embedded in the tray (it carries no process id). The
    program's hidden main window has the same name and class, so only a
    window that is shown counts."""
    line = re.compile(r'(0x[0-9a-f]+) "Haloscape": \("haloscape" "Haloscape"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+'
                      r'\+(-?\d+)\+(-?\d+)')

    def viewable(window):
        info = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              universal_newlines=True).stdout
        return "IsViewable" in info

    def find():
        tree = subprocess.run(["xwininfo", "-root", "-tree"], stdout=subprocess.PIPE,
                              universal_newlines=True).stdout
        for match in line.finditer(tree):
            window = match.group(1)
            w, h, x, y = (int(v) for v in match.groups()[1:])
            if 8 <= w <= 64 and 8 <= h <= 64 and x >= 0 and y >= 0 and viewable(window):
                return (x, y, w, h)
        return None
    return wait_for("the tray icon", find, timeout=60)


class FocusTracker:
    """What has the keyboard focus, as the accessibility bus announces it.

    Popup menus are not children of the application in the tree; a screen
    reader learns about their items from focus events, and so do we."""

    def __init__(self):
        self.focused = None
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1 == 1:
            self.focused = event.source

    def pump(self, seconds=0.3):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait_focus(self, role, name, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.1)
            current = self.focused
            if current is not None and current.getRoleName() == role and current.name == name:
                return current
        return None


_focus = None


def focus_tracker():
    global _focus
    if _focus is None:
        _focus = FocusTracker()
    return _focus


def tray_menu(item, attempts=3):
    """Opens the tray icon's menu with a right click, walks down its entries
    until item has the focus, and clicks it."""
    tracker = focus_tracker()
    for _ in range(attempts):
        tracker.pump()
        tracker.focused = None
        x, y, w, h = tray_icon()
        click_at(x + w // 2, y + h // 2, button=3)
        tracker.pump(0.5)
        seen = []
        for _ in range(8):
            key("Down")
            tracker.pump(0.3)
            current = tracker.focused
            if current is None or current.getRoleName() != "menu item":
                continue
            seen.append(current.name)
            if current.name == item:
                click(current)
                return
            if seen.count(current.name) > 1:  # went round
                break
        key("Escape")
        print("   (tray menu: %r not among %r, trying again)" % (item, seen), flush=True)
    raise DriverError("the tray menu has no entry %r" % item)


def window_by_title(title, timeout=30.0):
    return int(wait_for("window %r" % title, lambda: xdotool(
        "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).split()[0], timeout))


# ---- what the user sees ---------------------------------------------------

def _grab(x, y, w, h, *measure):
    """Reads a region of the screen back from the X server and prints what
    ImageMagick measures of it."""
    return subprocess.run(["import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y)]
                          + list(measure), check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout


def region_colour(x, y, w, h):
    """The mean colour of a region of the screen."""
    out = _grab(x, y, w, h, "-resize", "1x1!", "-depth", "8", "txt:-")
    match = re.search(r"\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)", out.splitlines()[-1])
    return tuple(round(float(v)) for v in match.groups())


def region_spread(x, y, w, h):
    """The standard deviation of a region's grey levels (0-255): 0 for a
    flat colour such as a desktop background, more for a picture."""
    out = _grab(x, y, w, h, "-colorspace", "gray", "-format", "%[fx:standard_deviation*255]", "info:")
    return float(out.strip() or 0)


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def moving(x, y, w, h, samples=6, interval=0.5, threshold=3):
    """True when the region changes while it is watched (a video plays)."""
    first = region_colour(x, y, w, h)
    for _ in range(samples):
        time.sleep(interval)
        if distance(region_colour(x, y, w, h), first) >= threshold:
            return True
    return False


def screenshot(path):
    subprocess.run(["import", "-silent", "-window", "root", path], check=True)


# ---- the program's log ------------------------------------------------------

class LogWatcher:
    """Follows the program's log file from where it stood when made."""

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0

    def mark(self):
        self.offset = os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def text(self):
        if not os.path.exists(self.path):
            return ""
        with open(self.path, "rb") as f:
            if os.path.getsize(self.path) < self.offset:  # rotated meanwhile
                self.offset = 0
            f.seek(self.offset)
            return f.read().decode("utf-8", "replace")

    def wait(self, pattern, timeout=60.0, count=1):
        regex = re.compile(pattern)
        return wait_for("log line /%s/ (x%d)" % (pattern, count),
                        lambda: (lambda found: found if len(found) >= count else None)(
                            regex.findall(self.text())), timeout)
