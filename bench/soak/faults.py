"""The faults the soak's faults mode brings on the running program, one at a
time and in turn, and the look at the screens after each.

Every fault begins and ends while the wallpaper is meant to be seen (shown,
no window over it, no dialog open), so that what the screens show once it
ended tells whether the program came back from it:

  contentd   the content and log service killed (SIGKILL) and, a while later,
             started again on the same port and record file
  log-500    the log service answers 500 for a while
  screen     the second screen switched off and, a while later, on again
  pcmanfm    the icon manager (pcmanfm --desktop) ended and started again
  disk       the cache's disk (a small tmpfs) filled up and, a while later,
             freed again
  log-hang   the log service takes uploads and answers nothing for a while
  renderer   the wallpaper's page renderers killed (SIGKILL)

A fault that "holds" lets the use go on while it lasts: the records made in
that time cannot reach the log service, or the cache cannot be written.
"""
import errno
import json
import os
import signal
import subprocess
import time
import urllib.request

import halodriver as hd

SCREEN_W, SCREEN_H = 1280, 720
# Most of each screen, less the left edge where pcmanfm puts its icons: the
# faults are judged while no dialog is open. Large, so that a smooth part of
# a gradient never fills it all.
SPOTS = [(400, 20, 860, 680), (SCREEN_W + 400, 20, 860, 680)]
# The flat colour of pcmanfm's desktop window: what shows where the wallpaper is not.
ICON_MANAGER_BG = "#5a3a1a"
ICON_MANAGER_COLOUR = (0x5A, 0x3A, 0x1A)
# The program looks whether the wallpaper is covered this often, and logs each look.
LOOK_LINE = " is Covered: "
RENDERER_DEATH = "page renderer ended abnormally"


def log(text):
    print(f"soak: {text}", flush=True)


def post_json(url, body, method="POST"):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(url, data=data, method=method)
    with urllib.request.urlopen(request, timeout=10) as reply:
        return reply.read()


# --- what the screens show ------------------------------------------------

def frame(spot):
    """The pixels of a region of the screen, read back from the X server."""
    x, y, w, h = spot
    return subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                           "rgb:-"], check=True, stdout=subprocess.PIPE).stdout


def changed_share(a, b, threshold=3, step=7):
    """The share of pixels (every step-th) whose colour moved by more than threshold."""
    if len(a) != len(b) or not a:
        return 1.0
    pixels = range(0, len(a) - 2, 3 * step)
    moved = sum(1 for i in pixels
                if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > threshold)
    return moved / len(pixels)


def playing(spot, watch_seconds=3.0):
    """True when the region shows a picture that moves: not the icon
    manager's flat colour nor the root's, nor a picture that stands still
    (a page whose renderer is gone)."""
    return not why_not_playing(spot, watch_seconds)


def why_not_playing(spot, watch_seconds=3.0):
    """What the region shows instead of a wallpaper that plays; "" when it plays.

    Judged by movement alone: a wallpaper may hold a smooth, nearly flat
    stretch, and a still picture may be anything."""
    first = frame(spot)
    deadline = time.monotonic() + watch_seconds
    while time.monotonic() < deadline:
        time.sleep(0.4)
        if changed_share(first, frame(spot)) > 0.005:
            return ""
    spread = hd.region_spread(*spot)
    colour = hd.region_colour(*spot)
    if spread <= 0.5:
        what = " (the icon manager's)" if hd.distance(colour, ICON_MANAGER_COLOUR) <= 8 else ""
        return f"a flat colour {colour}{what}"
    return f"a picture that stands still (mean {colour}, spread {spread:.1f})"


# --- the pieces the faults act on -------------------------------------------

class Service:
    """haloscape-contentd: the log service and the content, killed and
    started again on the same port, counting records in the same file."""

    def __init__(self, binary, root, port, records_file, work):
        self.binary = binary
        self.root = root
        self.port = port
        self.records_file = records_file
        self.work = work
        self.process = None
        self.starts = 0
        # Dumps uploaded to the object store, which a killed service forgets.
        self.objects_before = 0

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def objects(self):
        with urllib.request.urlopen(self.url + "/_control/objects", timeout=10) as reply:
            return len(json.loads(reply.read().decode()))

    def uploaded_dumps(self):
        return self.objects_before + self.objects()

    def kill(self):
        self.objects_before += self.objects()
        self.process.kill()
        self.process.wait(10)

    def start(self):
        self.starts += 1
        out = open(os.path.join(self.work, f"contentd-{self.starts}.out"), "w")
        err = open(os.path.join(self.work, f"contentd-{self.starts}.err"), "w")
        self.process = subprocess.Popen([self.binary, "--port", str(self.port), "--root", self.root,
                                         "--records-file", self.records_file, "--exit-with-parent"],
                                        stdout=out, stderr=err)

        def answers():
            try:
                with urllib.request.urlopen(self.url + "/_control/records", timeout=5):
                    return True
            except OSError:
                if self.process.poll() is not None:
                    raise RuntimeError(f"contentd ended at start (status {self.process.returncode})")
                return False
        hd.wait_for("contentd to answer again", answers, timeout=30)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def set_upload_fault(self, **switches):
        post_json(self.url + "/_control/faults", dict(path="/haloscape/dataUpload", **switches))

    def clear_faults(self):
        post_json(self.url + "/_control/faults", None, method="DELETE")


class IconManager:
    """pcmanfm --desktop with a flat-coloured desktop, as a user of the
    desktop runs it; its windows are found by their class."""

    def __init__(self, work):
        self.work = work
        self.process = None
        self.starts = 0
        home = os.environ["HOME"]
        os.makedirs(os.path.join(home, "Desktop"), exist_ok=True)
        folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "pcmanfm", "default")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "desktop-items-0.conf"), "w") as f:
            f.write(f"[*]\nwallpaper_mode=color\ndesktop_bg={ICON_MANAGER_BG}\ndesktop_fg=#ffffff\n")

    @staticmethod
    def windows():
        found = subprocess.run(["xdotool", "search", "--classname", "--onlyvisible", "^pcmanfm$"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
        return found.stdout.split()

    def start(self, screens):
        """Starts it and waits for its desktop window on every screen."""
        self.starts += 1
        log_file = open(os.path.join(self.work, f"pcmanfm-{self.starts}.log"), "w")
        self.process = subprocess.Popen(["pcmanfm", "--desktop"], stdout=log_file, stderr=subprocess.STDOUT)
        hd.wait_for(f"pcmanfm's desktop window on {screens} screen(s)", lambda: len(self.windows()) >= screens,
                    timeout=60)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        hd.wait_for("pcmanfm's windows to go", lambda: not self.windows(), timeout=30)


class CacheDisk:
    """The small file system the cache lives on, filled up and freed."""

    def __init__(self, mount_point):
        self.mount_point = mount_point
        self.filler = os.path.join(mount_point, "soak-filler")

    def free_bytes(self):
        stat = os.statvfs(self.mount_point)
        return stat.f_bavail * stat.f_frsize

    def fill(self):
        """Writes until the disk takes no more; returns the bytes still free
        (to root only: a tmpfs keeps no reserve)."""
        fd = os.open(self.filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        try:
            # Unbuffered, so that nothing is left to fail at close; smaller
            # and smaller blocks take what a big one no longer fits in.
            for size in (1 << 20, 1 << 16, 1 << 12, 1 << 8, 1):
                block = b"\0" * size
                try:
                    while True:
                        os.write(fd, block)
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
        finally:
            os.close(fd)
        return self.free_bytes()

    def free(self):
        if os.path.exists(self.filler):
            os.remove(self.filler)


# --- the faults ---------------------------------------------------------------

class Fault:
    name = ""
    hold = 0.0  # seconds the use goes on while the fault lasts

    def begin(self):
        pass

    def end(self):
        pass


class ServiceKilled(Fault):
    name = "contentd"
    hold = 20.0

    def __init__(self, service):
        self.service = service

    def begin(self):
        self.service.kill()

    def end(self):
        self.service.start()


class LogStatus500(Fault):
    name = "log-500"
    hold = 20.0

    def __init__(self, service):
        self.service = service

    def begin(self):
        self.service.set_upload_fault(status=500)

    def end(self):
        self.service.clear_faults()


class LogHangs(Fault):
    name = "log-hang"
    # Longer than the program waits for an answer (10 s), so uploads time out.
    hold = 25.0

    def __init__(self, service):
        self.service = service

    def begin(self):
        self.service.set_upload_fault(delay_ms=3600000)

    def end(self):
        self.service.clear_faults()


class ScreenRemoved(Fault):
    name = "screen"
    # The program follows screen changes at most once in 5 s: the screen
    # comes back after that, so its return is followed at once.
    hold = 8.0

    def __init__(self, program):
        self.program = program

    def begin(self):
        subprocess.run(["xrandr", "--output", "DUMMY1", "--off"], check=True)
        if not self.program.wait_for_log("wallpaper rebuilt for 1 screen(s)", 60):
            log("  the program did not follow the screen that went")

    def end(self):
        subprocess.run(["xrandr", "--output", "DUMMY1", "--mode", "1280x720b", "--right-of", "DUMMY0"], check=True)


class IconManagerRestarted(Fault):
    name = "pcmanfm"

    def __init__(self, icon_manager):
        self.icon_manager = icon_manager

    def begin(self):
        self.icon_manager.stop()
        self.icon_manager.start(2)


class DiskFull(Fault):
    name = "disk"
    hold = 20.0

    def __init__(self, disk):
        self.disk = disk

    def begin(self):
        left = self.disk.fill()
        log(f"  the cache's disk is full ({left} bytes free)")

    def end(self):
        self.disk.free()


class RendererKilled(Fault):
    name = "renderer"

    def __init__(self, program, descendants, kind_of):
        self.program = program
        self.descendants = descendants
        self.kind_of = kind_of
        self.killed = 0

    def begin(self):
        root = self.program.process.pid
        renderers = [pid for pid in self.descendants(root) if self.kind_of(pid, root) == "renderer"]
        for pid in renderers:
            try:
                os.kill(pid, signal.SIGKILL)
                self.killed += 1
            except ProcessLookupError:
                pass
        log(f"  killed {len(renderers)} renderer process(es)")
