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
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

import pyatspi

# The end-to-end test's driver: AT-SPI look-ups, real X input.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import halodriver as hd  # noqa: E402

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
    args = parser.parse_args()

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
        if not program.alive():
            code = program.process.returncode
            unasked_exits.append(code)
            log(f"the program ended on its own (status {code}); started again")
            program.start()
            program.wait_for_log("wallpaper started", 240)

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

    series = []
    began = time.monotonic()
    end = began + args.minutes * 60
    next_sample = began + 60
    next_read = began + 20
    turn = 0
    while time.monotonic() < end:
        step_began = time.monotonic()
        act(turn)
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

    end_kinds = settle()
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
    renderer_deaths = len(watch.renderer_deaths)
    new_dumps = sorted(set(dump_files(args.config)) - dumps_before)
    uploaded_dumps = len(fetch_json(args.service + "/_control/objects"))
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
    if series:
        print("  PSS by minute (MiB): " + " ".join(f"{kib / 1024:.0f}" for kib in series))
    print(f"  crashes       {crashes}  (exits not asked for: {len(unasked_exits)} {unasked_exits or ''}; "
          f"dumps written: {len(new_dumps)}, uploaded: {uploaded_dumps}; renderer deaths: {renderer_deaths})")
    print(f"  records       {len(outcomes)} sent by the program, {len(accepted)} distinct accepted by the log service "
          f"({repeated} sent again), {len(unsent)} unsent ({not_ok} last logged as failed or not sent; "
          f"{unknown} accepted but not in the log)")
    for msg_id in unsent[:10]:
        print(f"    unsent: {msg_id} ({outcomes[msg_id]})")
    print("  actions       " + ", ".join(f"{name} {done[name]}" + (f" ({failed[name]} failed)" if failed[name] else "")
                                          for name, _ in actions))

    verdict = 0
    if crashes > args.max_crashes:
        log(f"FAIL: {crashes} crash(es), at most {args.max_crashes} allowed")
        verdict = 1
    if len(unsent) > args.max_unsent:
        log(f"FAIL: {len(unsent)} record(s) did not reach the log service, at most {args.max_unsent} allowed")
        verdict = 1
    if args.max_growth is not None and growth > args.max_growth:
        log(f"FAIL: PSS grew {growth:.1f} %, at most {args.max_growth:g} % allowed")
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
