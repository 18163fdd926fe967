#!/usr/bin/python3
"""Drives the running program as a user for a while and sums up what it cost.

Started by run-soak.sh inside a session bus of its own, on a two-screen X
server, with config.ini already pointing at the local content service. Uses
the system Python: pyatspi comes from Debian's python3-pyatspi.

Every few seconds one action, in turn:
  switch   the resource manager's "立即使用" on the next finished tile
  cover    a real xterm maximised over the wallpaper
  hide     `haloscape --hide`
  show     `haloscape --show`
  uncover  the xterm minimised again
  screens  the settings dialog: copy on every screen <-> one screen (the first
           and the second in turn), then OK

PSS of the program and all its descendants (the engine's zygotes, renderers,
utility processes) is read after the first wallpaper has played for a while,
again after a warm-up round (the start figure), once a minute, and at the end
in the same state as at the start. Crashes: exits nobody asked for, dumps
written, and renderers that died. Records: the behaviour records the program logged as
sent against the ones the log service accepted.

With --faults the use goes on while faults come every few minutes, one at a
time and in turn (faults.py): the service killed and started again, the log
service failing or hanging, a screen removed and added back, the icon manager
(pcmanfm --desktop, which runs throughout) restarted, the cache's disk full,
the page renderers killed. After each, the wallpaper must be back on every
screen it belongs on (pixels read back from the X server: a picture that
moves) by the program's second look at the screens, and every record made
while the service was away must reach it once it is back.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time
import urllib.request

import pyatspi
from gi.repository import Atspi

# The end-to-end test's driver: AT-SPI look-ups, real X input.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import halodriver as hd  # noqa: E402
import faults as ft  # noqa: E402

SETTLE_SECONDS = 30
# The engine's renderer dying is logged by the page (browser/wallpaperpage.cpp).
RENDERER_DEATH = "page renderer ended abnormally"


def log(text):
    print(f"soak: {text}", flush=True)


# --- memory -------------------------------------------------------------

def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The name may hold spaces and brackets: the parent follows the last ")".
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def kind_of(pid, root):
    """program, or the engine process's type (zygote, renderer, utility:audio, gpu-process)."""
    if pid == root:
        return "program"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            # The engine rewrites its arguments into one string.
            arguments = cmdline.read().decode(errors="replace").replace("\0", " ")
    except OSError:
        return "gone"
    kind = re.search(r"--type=(\S+)", arguments)
    if not kind:
        return os.path.basename(arguments.split(" ", 1)[0]) or "other"
    sub = re.search(r"--utility-sub-type=(\w+)", arguments)
    return kind.group(1) + (":" + sub.group(1) if sub else "")


def read_memory(root):
    """PSS and private memory (KiB) of root and everything below it, per kind
    of process, in one pass: {kind: [pss, private, count]}.

    Private is Private_Clean + Private_Dirty, what no other process shares.
    PSS splits a shared library's pages among every process that maps it, so
    another program using the same engine at the same time lowers our PSS;
    the private figure does not move with what else runs on the machine."""
    kinds = {}
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                fields = {}
                for line in rollup:
                    name, _, rest = line.partition(":")
                    if name in ("Pss", "Private_Clean", "Private_Dirty"):
                        fields[name] = int(rest.split()[0])
        except OSError:
            continue
        if "Pss" not in fields:
            continue
        entry = kinds.setdefault(kind_of(pid, root), [0, 0, 0])
        entry[0] += fields["Pss"]
        entry[1] += fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)
        entry[2] += 1
    return kinds


def totals(kinds):
    """Total PSS, private memory (KiB) and process count of a read_memory() result."""
    return tuple(sum(entry[i] for entry in kinds.values()) for i in range(3))


def describe_kinds(kinds):
    return ", ".join(f"{name} {pss / 1024:.0f}" + (f" ({count})" if count > 1 else "")
                     for name, (pss, _, count) in sorted(kinds.items()))


# --- the program --------------------------------------------------------

class Program:
    def __init__(self, path, config, work):
        self.path = path
        self.config = config
        self.work = work
        self.env = dict(os.environ, HALOSCAPE_CONFIG_DIR=config)
        self.process = None
        self.starts = 0
        self.logs = []

    def start(self):
        self.starts += 1
        log_path = os.path.join(self.work, f"program-{self.starts}.log")
        self.logs.append(log_path)
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        with open(log_path, "w") as out:
            self.process = subprocess.Popen([self.path], env=env, stdout=out, stderr=subprocess.STDOUT)

    def output_text(self, which=-1):
        with open(self.logs[which], errors="replace") as f:
            return f.read()

    def log_texts(self):
        """The program's log file and its rotated copies, oldest first.

        Written line by line (the console output is buffered)."""
        folder = os.path.join(self.config, "log")
        texts = []
        for index in (3, 2, 1, 0):
            path = os.path.join(folder, "haloscape.log" + (f".{index}" if index else ""))
            try:
                with open(path, errors="replace") as f:
                    texts.append(f.read())
            except OSError:
                pass
        return texts

    def wait_for_log(self, text, timeout):
        """Waits for TEXT in the log lines written after this start."""
        before = self.log_texts()[-1:] or [""]
        skip = len(before[0])
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            current = (self.log_texts()[-1:] or [""])[0]
            # A rotation starts the file again from nothing.
            if text in (current[skip:] if len(current) >= skip else current):
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.5)
        return False

    def log_mark(self):
        """Where the log of this start stands now."""
        return len((self.log_texts()[-1:] or [""])[0])

    def count_since(self, mark, text):
        current = (self.log_texts()[-1:] or [""])[0]
        # A rotation starts the file again from nothing.
        return (current[mark:] if len(current) >= mark else current).count(text)

    def wait_for_count(self, mark, text, count, timeout):
        """Waits until TEXT was logged COUNT times after MARK."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.count_since(mark, text) >= count:
                return True
            if not self.alive():
                return False
            time.sleep(0.25)
        return False

    def spool_count(self):
        """Records waiting in the program's spool to be sent again."""
        try:
            with open(os.path.join(self.config, "log", "unsent-records"), errors="replace") as f:
                return sum(1 for line in f if line.strip())
        except OSError:
            return 0

    def request(self, option):
        """`haloscape --OPTION` handed to the running instance; True when delivered."""
        try:
            done = subprocess.run([self.path, f"--{option}"], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            return False
        return done.returncode == 0

    def alive(self):
        return self.process.poll() is None


# --- the user interface: the end-to-end test's driver -------------------------

def park_mouse():
    # Away from every dialog, so the next hover is a real enter event.
    hd.xdotool("mousemove", "--sync", 1270, 710)


def first(found):
    return found[0] if found else None


# --- the actions ----------------------------------------------------------

class ActionFailed(Exception):
    pass


def need(value, what):
    if not value:
        raise ActionFailed(what)
    return value


class Driver:
    TILES = [("极光", 0), ("深海", 0), ("生命", 1), ("律动", 1)]

    def __init__(self, program):
        self.program = program
        self.tile = 0
        self.screen_step = 0
        self.terminal = None
        self.terminal_window = None

    def start_terminal(self):
        self.terminal = subprocess.Popen(["xterm", "-T", "soak-terminal", "-geometry", "80x20+100+100", "-e",
                                          "sh", "-c", "while :; do date; sleep 1; done"],
                                         stderr=subprocess.DEVNULL)
        self.terminal_window = str(hd.window_by_title("soak-terminal"))
        hd.xdotool("windowminimize", self.terminal_window)

    def stop_terminal(self):
        if self.terminal:
            self.terminal.terminate()
            self.terminal.wait(10)

    def app(self):
        return hd.application(self.program.process.pid)

    def dialog(self, title):
        need(self.program.request("resources" if title == "选择桌面" else "settings"), f"no {title} request delivered")
        return hd.find(self.app(), "dialog", title, timeout=15)

    def switch(self, index=None):
        """The next finished tile of the resource manager (or the one asked for), "立即使用"."""
        if index is None:
            index = self.tile
            self.tile += 1
        name, tab = self.TILES[index % len(self.TILES)]
        dialog = self.dialog("选择桌面")
        tabs = hd.find_all(dialog, "list item")
        need(len(tabs) > tab, "no tab list")
        hd.click(tabs[tab])
        label = hd.find(dialog, "label", name, timeout=10)
        # The tile is the label's parent; its cover (the panel holding the
        # picture) shows the button while the mouse is over it.
        tile = label.parent
        cover = need(first([c for c in hd.find_all(tile, "filler") if c.parent == tile]),
                     f"no cover on tile {name}")
        park_mouse()
        hd.hover(cover)
        hd.click(hd.find(cover, "push button", "立即使用", timeout=5))
        # The resource manager stays open after a switch.
        hd.click(hd.find(dialog, "push button", "关闭", timeout=5))
        return True

    def screens(self):
        """Settings: copy on every screen, or one screen (first and second in turn), then OK."""
        step = self.screen_step
        self.screen_step += 1
        dialog = self.dialog("基本设置")
        copy = first(hd.find_all(dialog, "radio button", "每个屏幕复制显示"))
        single = first(hd.find_all(dialog, "radio button", "仅一个屏幕上显示"))
        if copy is None or single is None:
            hd.click(hd.find(dialog, "push button", "取消"))
            raise ActionFailed("the settings offer no screen choice")
        if step % 2 == 1:
            hd.click(copy)
        else:
            hd.click(single)
            combo = hd.find(dialog, "combo box", timeout=5)
            wanted = f"屏幕{(step // 2) % 2 + 1}"
            if combo.name != wanted:
                hd.click(combo)
                time.sleep(0.5)
                hd.key("Down" if wanted == "屏幕2" else "Up", "Return")
                try:
                    hd.wait_for(f"screen list showing {wanted}", lambda: combo.name == wanted, timeout=3)
                except hd.DriverError:
                    hd.click(hd.find(dialog, "push button", "取消"))
                    raise
        hd.click(hd.find(dialog, "push button", "确定"))
        # What was chosen reaches config.ini (Qt writes it out within seconds).
        wanted = {"showscreens_type": "2"} if step % 2 == 1 else \
            {"showscreens_type": "1", "showscreen_index": str((step // 2) % 2)}
        hd.wait_for(f"config.ini holding {wanted}",
                    lambda: all(self.setting(key) == value for key, value in wanted.items()), timeout=10)
        return True

    def setting(self, key):
        group = None
        with open(os.path.join(self.program.config, "config.ini"), errors="replace") as ini:
            for line in ini:
                line = line.strip()
                if line.startswith("["):
                    group = line
                elif group == "[SETTING]" and line.startswith(key + "="):
                    return line[len(key) + 1:]
        return None

    def cover(self):
        # Back from the task bar, then maximised over the first screen.
        subprocess.run(["wmctrl", "-i", "-a", self.terminal_window], check=False)
        done = subprocess.run(["wmctrl", "-i", "-r", self.terminal_window, "-b", "add,maximized_vert,maximized_horz"])
        return done.returncode == 0

    def uncover(self):
        subprocess.run(["wmctrl", "-i", "-r", self.terminal_window, "-b", "remove,maximized_vert,maximized_horz"])
        done = subprocess.run(["xdotool", "windowminimize", self.terminal_window])
        return done.returncode == 0

    def hide(self):
        return self.program.request("hide")

    def show(self):
        return self.program.request("show")


# --- records and crashes ----------------------------------------------------

def fetch_json(url):
    with urllib.request.urlopen(url, timeout=30) as reply:
        return json.loads(reply.read().decode())


def accepted_records(service):
    """The distinct records the log service took (by msgId; a record the
    program sent again counts once), and how many arrived more than once."""
    counted = fetch_json(service + "/_control/records")
    return set(counted.get("msgIds", [])), counted.get("repeated", 0)


REPORT_LINE = re.compile(r"report (success|failed|not sent)(.*?)msgId: ([0-9a-f]{32})", re.S)


def program_records(texts):
    """msgId -> outcome of every record the program tried to send."""
    outcomes = {}
    for text in texts:
        for match in REPORT_LINE.finditer(text):
            outcomes[match.group(3)] = match.group(1)
    return outcomes


class LogWatch:
    """What the log says about records and renderers, gathered while the
    files rotate: read often enough, no line is lost."""

    def __init__(self, program):
        self.program = program
        self.outcomes = {}
        self.renderer_deaths = set()

    def read(self):
        for text in self.program.log_texts():
            self.outcomes.update(program_records([text]))
            for line in text.splitlines():
                if RENDERER_DEATH in line:
                    self.renderer_deaths.add(line)


def dump_files(config):
    folder = os.path.join(config, "crashdumps")
    if not os.path.isdir(folder):
        return []
    return sorted(os.listdir(folder))


# --- faults -------------------------------------------------------------------

class FaultRunner:
    """Brings the faults on in turn, every `every` seconds, at moments when
    the wallpaper is meant to be seen, and looks whether it comes back."""

    # How long a wallpaper that was not back by the second look may still
    # take before it counts as not back at all.
    LATE_LIMIT_S = 90

    def __init__(self, faults, every, program, driver, watch):
        self.faults = faults
        self.every = every
        self.program = program
        self.driver = driver
        self.watch = watch
        self.turn = 0
        self.active = None
        self.hold_until = 0.0
        self.started = time.monotonic()
        self.next_at = self.started + every
        self.began = 0.0
        self.deaths_before = set()
        # The renderer deaths the faults caused (the rest are crashes).
        self.caused_deaths = set()
        # name -> [done, back on time, late, not back]
        self.tally = {fault.name: [0, 0, 0, 0] for fault in faults}
        self.late = []
        self.errors = []

    def expected_screens(self):
        """The screens the wallpaper belongs on, by the program's settings."""
        if self.driver.setting("showscreens_type") == "1":
            return [int(self.driver.setting("showscreen_index") or 0)]
        return [0, 1]

    def close_tip(self):
        # pcmanfm's window is opaque: the program says once why the icons went.
        try:
            for tip in hd.find_all(self.driver.app(), "dialog", "桌面提示"):
                hd.click(hd.find(tip, "push button", "关闭", timeout=5))
        except Exception as error:
            log(f"the desktop tip could not be closed: {error}")

    def at_safe_point(self):
        """Called after a successful switch or screen mode: the wallpaper is shown, nothing
        covers it and no dialog is open."""
        now = time.monotonic()
        if self.active:
            if now >= self.hold_until:
                self._end(self.active)
            return
        if now < self.next_at:
            return
        fault = self.faults[self.turn % len(self.faults)]
        self.turn += 1
        self.next_at = now + self.every
        self.began = now
        self.watch.read()
        self.deaths_before = set(self.watch.renderer_deaths)
        log(f"fault {self.turn}: {fault.name} ({(now - self.started) / 60:.1f} min into the use)")
        try:
            fault.begin()
        except Exception as error:
            self.errors.append(f"{fault.name}: {error}")
            log(f"  the fault could not be brought on: {error}")
        # Faults come no faster than they hold: a short run holds each for
        # less (still one round of the use at least, as it ends only at the
        # next moment the wallpaper is meant to be seen).
        hold = min(fault.hold, self.every)
        if hold > 0:
            self.active = fault
            self.hold_until = now + hold
        else:
            self._end(fault)

    def finish(self):
        """Ends a fault still holding (the run is over)."""
        if self.active:
            self._end(self.active)

    def _end(self, fault):
        self.active = None
        try:
            fault.end()
        except Exception as error:
            self.errors.append(f"{fault.name}: {error}")
            log(f"  the fault could not be ended: {error}")
        ended = time.monotonic()
        self.close_tip()
        entry = self.tally[fault.name]
        entry[0] += 1
        screens = self.expected_screens()
        # Counted in the program's looks, not in seconds, which a loaded
        # machine stretches: the look after the fault ended (or the one
        # after that, when a look was under way at that moment) sees it back.
        mark = self.program.log_mark()
        if not self.program.wait_for_count(mark, ft.LOOK_LINE, 2, 60):
            log("  the program made no two looks at the screens within 60 s")
        reasons = {screen: ft.why_not_playing(ft.SPOTS[screen]) for screen in screens}
        missing = [screen for screen, reason in reasons.items() if reason]
        for screen in missing:
            log(f"  screen {screen} at the second look: {reasons[screen]}")
        if not missing:
            entry[1] += 1
            log(f"  back on screen(s) {screens} by the second look")
        else:
            deadline = time.monotonic() + self.LATE_LIMIT_S
            while missing and time.monotonic() < deadline:
                missing = [screen for screen in missing if not ft.playing(ft.SPOTS[screen])]
            if missing:
                entry[3] += 1
                hd.screenshot(os.path.join(self.program.work, f"fault-{self.turn}-{fault.name}.png"))
                log(f"  NOT back on screen(s) {missing} ({self.LATE_LIMIT_S} s after the second look; screenshot kept)")
            else:
                entry[2] += 1
                self.late.append((fault.name, time.monotonic() - ended))
                log(f"  back on screen(s) {screens} only {time.monotonic() - ended:.0f} s after the fault ended")
        self.watch.read()
        if isinstance(fault, ft.RendererKilled):
            self.caused_deaths |= self.watch.renderer_deaths - self.deaths_before
        # The next fault comes a while after this one is over.
        self.next_at = max(self.next_at, time.monotonic() + self.every / 2)

    def round_done(self):
        """Every fault came at least once and none holds now."""
        return not self.active and all(entry[0] for entry in self.tally.values())

    def summary(self):
        return ", ".join(f"{name} {done}" + (f" ({late} late, {lost} not back)" if late or lost else "")
                         for name, (done, _, late, lost) in self.tally.items())


# --- the run ----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--program", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--step", type=float, default=3.0, help="seconds from one action to the next")
    parser.add_argument("--max-crashes", type=int, default=0)
    parser.add_argument("--max-unsent", type=int, default=0)
    parser.add_argument("--max-growth", type=float, default=None)
    parser.add_argument("--faults", action="store_true", help="bring faults on while the use goes on")
    parser.add_argument("--fault-every", type=float, default=None,
                        help="seconds from one fault to the next (default: a fourteenth of the run, 20 to 180 s)")
    parser.add_argument("--max-late", type=int, default=0,
                        help="faults after which the wallpaper may come back later than the second look")
    parser.add_argument("--contentd", help="faults: the content service's program")
    parser.add_argument("--contentd-root", help="faults: the folder it serves")
    parser.add_argument("--records-file", help="faults: where it counts the records across restarts")
    parser.add_argument("--cache-disk", help="faults: the small file system the cache lives on")
    args = parser.parse_args()

    service = icon_manager = None
    if args.faults:
        port = int(args.service.rsplit(":", 1)[1])
        service = ft.Service(args.contentd, args.contentd_root, port, args.records_file, args.work)
        icon_manager = ft.IconManager(args.work)
    try:
        return run(args, service, icon_manager)
    finally:
        if icon_manager:
            icon_manager.stop()
        if service:
            service.stop()


def run(args, service, icon_manager):
    if service:
        service.start()
        icon_manager.start(2)

    # The driver's calls wait for the program's answer up to 10 s rather
    # than the library's 0.8: on a loaded machine (the faults add load of
    # their own) the program may take that long to answer.
    Atspi.set_timeout(10000, 30000)
    # The accessibility bus must be up before the program starts, or Qt
    # never registers its windows on it.
    pyatspi.Registry.getDesktop(0)
    dumps_before = set(dump_files(args.config))
    program = Program(args.program, args.config, args.work)
    driver = Driver(program)
    watch = LogWatch(program)
    program.start()
    if not program.wait_for_log("wallpaper started", 240):
        log("the program did not start a wallpaper; its output:")
        sys.stdout.write(program.output_text()[-4000:])
        return 1
    driver.start_terminal()

    # The terminal stays over the wallpaper while it is hidden and shown.
    actions = [("switch", driver.switch), ("cover", driver.cover), ("hide", driver.hide), ("show", driver.show),
               ("uncover", driver.uncover), ("screens", driver.screens)]
    done = {name: 0 for name, _ in actions}
    failed = {name: 0 for name, _ in actions}
    unasked_exits = []
    last_ok = {name: False for name, _ in actions}

    def act(turn, tally=True):
        name, action = actions[turn % len(actions)]
        try:
            ok = action()
            if not ok:
                raise ActionFailed("not done")
        except Exception as error:  # a node that went away under us counts as a failed action too
            ok = False
            if failed[name] < 3:
                log(f"{name} failed: {error}")
        if tally:
            done[name] += ok
            failed[name] += not ok
        last_ok[name] = ok
        if not program.alive():
            code = program.process.returncode
            unasked_exits.append(code)
            log(f"the program ended on its own (status {code}); started again")
            program.start()
            program.wait_for_log("wallpaper started", 240)
            return False
        return ok

    def settle():
        """The same quiet state at the start and at the end: the first tile's
        wallpaper on both screens, shown, uncovered, played for a while."""
        driver.show()
        driver.uncover()
        if driver.screen_step % 2 == 1:
            driver.screens()
        driver.switch(0)
        time.sleep(SETTLE_SECONDS)
        return read_memory(program.process.pid)

    first_kinds = settle()
    first_pss = totals(first_kinds)[0]
    log(f"PSS after the first wallpaper: {first_pss / 1024:.1f} MiB")
    # Warm-up: every tile played once and every action done, so what starts
    # on first use only (the audio service, with the first wallpaper that has
    # sound; the dialogs' first build) is in the start reading rather than
    # counted as growth.
    for turn in range(len(actions) * len(driver.TILES)):
        act(turn, tally=False)
        time.sleep(args.step)
    start_kinds = settle()
    start_pss, start_private, start_count = totals(start_kinds)
    log(f"PSS at start (after the warm-up): {start_pss / 1024:.1f} MiB in {start_count} processes")

    runner = None
    if args.faults:
        faults = [ft.ServiceKilled(service), ft.LogStatus500(service), ft.ScreenRemoved(program),
                  ft.IconManagerRestarted(icon_manager)]
        if args.cache_disk:
            faults.append(ft.DiskFull(ft.CacheDisk(args.cache_disk)))
        else:
            log("the cache is on no disk of its own (run as root for one): no disk-full fault")
        faults += [ft.LogHangs(service), ft.RendererKilled(program, descendants, kind_of)]
        every = args.fault_every or min(180.0, max(20.0, args.minutes * 60 / 14))
        runner = FaultRunner(faults, every, program, driver, watch)
        log(f"faults every {every:.0f} s, in turn: " + ", ".join(fault.name for fault in faults))

    series = []
    began = time.monotonic()
    end = began + args.minutes * 60
    next_sample = began + 60
    next_read = began + 20
    turn = 0
    # A faults run goes on, past its minutes if need be, until every fault
    # came once: a loaded machine slows the use, and with it the faults.
    while time.monotonic() < end or (runner and not runner.round_done() and time.monotonic() < end + args.minutes * 120):
        step_began = time.monotonic()
        ok = act(turn)
        # Right after a switch or a change of the screen mode the wallpaper
        # is shown, uncovered and no dialog is open, provided the last show
        # and uncover were done.
        if runner and ok and actions[turn % len(actions)][0] in ("switch", "screens") and last_ok["show"] \
                and last_ok["uncover"]:
            runner.at_safe_point()
        turn += 1
        if time.monotonic() >= next_sample:
            series.append(totals(read_memory(program.process.pid))[0])
            next_sample += 60
            log(f"minute {len(series)}: PSS {series[-1] / 1024:.1f} MiB; actions done {sum(done.values())},"
                f" failed {sum(failed.values())}")
        if time.monotonic() >= next_read:
            watch.read()
            next_read += 20
        time.sleep(max(0.0, args.step - (time.monotonic() - step_began)))
    minutes = (time.monotonic() - began) / 60
    if runner:
        runner.finish()

    end_kinds = settle()
    # Records that waited for the service go once it takes a record again;
    # every one must be there before the program is asked to quit.
    spool_left = program.spool_count()
    deadline = time.monotonic() + 180
    while spool_left and time.monotonic() < deadline:
        time.sleep(5)
        spool_left = program.spool_count()
    if spool_left:
        log(f"{spool_left} record(s) still wait in the program's spool")
    end_pss, end_private, end_count = totals(end_kinds)
    driver.stop_terminal()

    # Asked to quit: the program sends its last records before it ends.
    program.request("quit")
    try:
        status = program.process.wait(60)
    except subprocess.TimeoutExpired:
        program.process.kill()
        status = "hung at quit"
    if status != 0:
        unasked_exits.append(status)

    watch.read()
    renderer_deaths = len(watch.renderer_deaths - (runner.caused_deaths if runner else set()))
    new_dumps = sorted(set(dump_files(args.config)) - dumps_before)
    uploaded_dumps = service.uploaded_dumps() if service else len(fetch_json(args.service + "/_control/objects"))
    # A crash of the program both ends it and leaves a dump: counted once.
    crashes = max(len(unasked_exits), len(new_dumps), uploaded_dumps) + renderer_deaths

    outcomes = watch.outcomes
    accepted, repeated = accepted_records(args.service)
    unsent = sorted(m for m in outcomes if m not in accepted)
    not_ok = sum(1 for o in outcomes.values() if o != "success")
    unknown = len(accepted - set(outcomes))

    growth = 100.0 * (end_pss - start_pss) / start_pss if start_pss else 0.0
    print()
    print(f"soak: {minutes:.1f} minutes of use, one action every {args.step:g} s")
    print(f"  PSS at first  {first_pss / 1024:8.1f} MiB (the first wallpaper played, before the warm-up)")
    print(f"  PSS at start  {start_pss / 1024:8.1f} MiB ({start_count} processes, after the warm-up)")
    print(f"  PSS at end    {end_pss / 1024:8.1f} MiB ({end_count} processes)")
    print(f"  PSS growth    {growth:+8.1f} %")
    private_growth = 100.0 * (end_private - start_private) / start_private if start_private else 0.0
    print(f"  private       {start_private / 1024:8.1f} -> {end_private / 1024:.1f} MiB ({private_growth:+.1f} %;"
          " not shared with other processes, so other programs on the machine do not move it)")
    # A process that only starts later (the audio service, with the first
    # wallpaper that has sound) shows here as growth of its own kind.
    print(f"  PSS by kind at first (MiB): {describe_kinds(first_kinds)}")
    print(f"  PSS by kind at start (MiB): {describe_kinds(start_kinds)}")
    print(f"  PSS by kind at end   (MiB): {describe_kinds(end_kinds)}")
    # What --max-growth judges: one reading swings by tens of MiB with what
    # the pages hold at that moment, so where the run is long enough the
    # median of the first and of the last ten minutes stands for the growth,
    # which two single readings hide or invent.
    judged_growth, judged_by = growth, "the readings at start and end"
    if series:
        print("  PSS by minute (MiB): " + " ".join(f"{kib / 1024:.0f}" for kib in series))
        if len(series) >= 20:
            early, late = statistics.median(series[:10]), statistics.median(series[-10:])
            judged_growth = 100.0 * (late - early) / early if early else 0.0
            judged_by = "the medians of the first and the last ten minutes"
            print(f"  PSS trend     {early / 1024:8.1f} -> {late / 1024:.1f} MiB ({judged_growth:+.1f} %;"
                  " medians of the first and the last ten minutes)")
    print(f"  crashes       {crashes}  (exits not asked for: {len(unasked_exits)} {unasked_exits or ''}; "
          f"dumps written: {len(new_dumps)}, uploaded: {uploaded_dumps}; renderer deaths: {renderer_deaths})")
    print(f"  records       {len(outcomes)} sent by the program, {len(accepted)} distinct accepted by the log service "
          f"({repeated} sent again), {len(unsent)} unsent ({not_ok} last logged as failed or not sent; "
          f"{unknown} accepted but not in the log)")
    for msg_id in unsent[:10]:
        print(f"    unsent: {msg_id} ({outcomes[msg_id]})")
    if runner:
        print(f"  faults        {runner.summary()}")
        for name, seconds in runner.late:
            print(f"    late: {name}, back {seconds:.0f} s after it ended")
        for error in runner.errors:
            print(f"    not brought on or ended: {error}")
        print(f"  spool         {spool_left} record(s) left in the program's spool at quit")
    print("  actions       " + ", ".join(f"{name} {done[name]}" + (f" ({failed[name]} failed)" if failed[name] else "")
                                          for name, _ in actions))

    verdict = 0
    if crashes > args.max_crashes:
        log(f"FAIL: {crashes} crash(es), at most {args.max_crashes} allowed")
        verdict = 1
    if len(unsent) > args.max_unsent:
        log(f"FAIL: {len(unsent)} record(s) did not reach the log service, at most {args.max_unsent} allowed")
        verdict = 1
    if args.max_growth is not None and judged_growth > args.max_growth:
        log(f"FAIL: PSS grew {judged_growth:.1f} % ({judged_by}), at most {args.max_growth:g} % allowed")
        verdict = 1
    if runner:
        lost = sum(entry[3] for entry in runner.tally.values())
        late = sum(entry[2] for entry in runner.tally.values())
        if lost:
            log(f"FAIL: the wallpaper did not come back after {lost} fault(s)")
            verdict = 1
        if late > args.max_late:
            log(f"FAIL: the wallpaper came back later than the second look after {late} fault(s),"
                f" at most {args.max_late} allowed")
            verdict = 1
        for name, (count, _, _, _) in runner.tally.items():
            if count == 0:
                log(f"FAIL: no '{name}' fault was brought on")
                verdict = 1
        if runner.errors:
            log(f"FAIL: {len(runner.errors)} fault(s) could not be brought on or ended")
            verdict = 1
    # A driver that could not do an action at all measured nothing about it.
    for name, _ in actions:
        if done[name] == 0:
            log(f"FAIL: no '{name}' action succeeded")
            verdict = 1
    if not outcomes:
        log("FAIL: the program logged no record at all")
        verdict = 1
    print("soak: " + ("passed" if verdict == 0 else "failed"))
    return verdict


if __name__ == "__main__":
    sys.exit(main())
