#!/usr/bin/env python3
"""The memory soak: holds each screen of the sample game for many frames
with the real program, headless on the virtual clock, and watches the
program's resident memory (VmRSS) while it does.

Each screen is reached the way a player reaches it, by an input script of
taps and drags (the same points the sample game's tests tap), and then left
alone: the title, the level choice, the settings, level 1 while aiming, the
pause panel, the result panel of a won and of a lost level 1, and "flights":
level 1 won with one shot and tried again from the result panel, over and
over, so that levels are built, flown, broken and left all the time. A
screen that was not reached (the log does not say so, or says that another
came after it) stops the tool.

The hold starts at frame HOLD_START, which the program marks by capturing
that frame to a file, and ends --frames later with a way out of the screen
(a tap or Escape), which the log tells; the tool reads VmRSS from /proc
every --interval seconds in between. A sample's frame is worked out from
its time in the hold: the virtual clock runs a held screen at an even pace.
Per screen it prints the resident memory at the hold's start and near
10,000, 50,000 and 100,000 frames into it, and the growth from its start to
its end; a growth beyond --limit MiB fails the run.

The runs discard their drawing (Mesa's GALLIUM_NOOP), which makes them many
times faster, and they run Mesa without its threaded context
(GALLIUM_THREAD=0): Mesa 22's no-op driver under that context keeps every
buffer its uploads of shader constants went into, a megabyte at a time. A
screen that binds a second shader program every frame (the panels' dimmed
background is drawn with the vertex-colour program, between sprites) then
grows by 0.3 to 0.4 KB a frame, though the game, the engine and a real
driver hold nothing. Either variable given in the environment is kept, to
see that for oneself; --draw keeps the drawing (llvmpipe draws some 50 to
100 frames a second: use fewer --frames).
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Frames: the hold starts here, when every screen has come up and settled
# (the lost level's result panel comes at about frame 650); the program
# runs on this long after the hold's way out, so that its log says so
# before the program ends.
HOLD_START = 1200
TAIL = 600

# Where the screens put their buttons, in points (as the sample game's tests tap them).
PLAY_BUTTON = (512, 440)
LEVEL_ONE_TILE = (264, 208)
SETTINGS_BUTTON = (80, 688)
PAUSE_BUTTON = (960, 64)
# The result panel's Retry: the middle one of the won level's three buttons.
WON_RETRY = (512, 537)
POUCH = (192, 515)


def tap(frame, at):
    return [(frame, "mouse-down %d %d" % at), (frame + 2, "mouse-up %d %d" % at)]


def drag(frame, start, end):
    """A drag from start to end over ten frames, let go thirty frames after it began."""
    events = [(frame, "mouse-down %d %d" % start)]
    for i in range(1, 6):
        events.append((frame + 2 * i, "mouse-move %d %d" % (start[0] + (end[0] - start[0]) * i // 5,
                                                            start[1] + (end[1] - start[1]) * i // 5)))
    return events + [(frame + 30, "mouse-up %d %d" % end)]


# The level starts as the tap on its tile ends (frame 42); the rock, pulled
# back and down from the pouch, knocks both targets out and wins level 1.
TO_LEVEL_ONE = tap(20, PLAY_BUTTON) + tap(40, LEVEL_ONE_TILE)
LEVEL_ONE_START = 42


def winning_shot(start):
    return drag(start + 28, POUCH, (88, 551))


def losing_shots(start):
    """Three shots backwards, off the level, one after the other: the level is lost."""
    return sum((drag(start + f, POUCH, (297, 525)) for f in (28, 258, 488)), [])


# A try of the flights: the shot, the win, the result panel, Retry.
TRY_FRAMES = 400


def flights(frames):
    events = list(TO_LEVEL_ONE)
    start = LEVEL_ONE_START
    while start + TRY_FRAMES < frames:
        events += winning_shot(start) + tap(start + TRY_FRAMES - 2, WON_RETRY)
        start += TRY_FRAMES
    return events


def last_screen(lines):
    screens = [l[len("[game] screen "):] for l in lines if l.startswith("[game] screen ")]
    return screens[-1] if screens else "title"


def expect(screen, marker=None, count=1):
    """A check of a hold's log: the screen last shown, marker logged at least
    count times, and a level never paused."""

    def check(lines):
        if last_screen(lines) != screen:
            return "the screen is %s, not %s" % (last_screen(lines), screen)
        if marker and sum(1 for l in lines if l.startswith(marker)) < count:
            return "the log does not say \"%s\"%s" % (marker, "" if count == 1 else " %d times" % count)
        if "[game] paused" in lines and marker != "[game] paused":
            return "the level was paused"
        return None

    return check


ESCAPE = "key-down ESCAPE", "key-up ESCAPE"


def escape(frame):
    return [(frame, ESCAPE[0]), (frame + 2, ESCAPE[1])]


def screens(frames):
    """name: (input events, check of the hold's log, the way out that ends
    the hold and the log lines that say it did)."""
    end = HOLD_START + frames
    tries = (end - LEVEL_ONE_START) // TRY_FRAMES - 1
    back = escape(end)
    return {
        "title": ([], expect("title"), tap(end, PLAY_BUTTON), ["[game] screen levels"]),
        "levels": (tap(20, PLAY_BUTTON), expect("levels"), back, ["[game] screen title"]),
        "settings": (tap(20, SETTINGS_BUTTON), expect("settings"), back, ["[game] screen title"]),
        "aiming": (TO_LEVEL_ONE, expect("play", "[game] level 1 started"), back, ["[game] paused"]),
        "flights": (flights(end), expect("play", "[game] level 1 won", tries), back,
                    ["[game] paused", "[game] screen levels"]),
        "paused": (TO_LEVEL_ONE + tap(80, PAUSE_BUTTON), expect("play", "[game] paused"), back, ["[game] resumed"]),
        "won": (TO_LEVEL_ONE + winning_shot(LEVEL_ONE_START), expect("play", "[game] level 1 won"), back,
                ["[game] screen levels"]),
        "lost": (TO_LEVEL_ONE + losing_shots(LEVEL_ONE_START), expect("play", "[game] level 1 lost"), back,
                 ["[game] screen levels"]),
    }


def rss_kib(pid):
    """The process's resident memory in KiB, None once it is gone."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return None


class Soak:
    def __init__(self, args):
        self.args = args
        self.program = os.path.abspath(args.program)
        self.bundle = os.path.abspath(args.bundle)

    def run(self, name, events, check, way_out, ended):
        """Holds one screen; its samples as (frame of the hold, KiB)."""
        args = self.args
        with tempfile.TemporaryDirectory(prefix="quarry-soak-") as tmp:
            script = os.path.join(tmp, "input.txt")
            with open(script, "w", encoding="utf-8") as f:
                f.write("".join("%d %s\n" % e for e in sorted(events + way_out, key=lambda e: e[0])))
            mark = os.path.join(tmp, "hold.png")
            root = os.path.join(tmp, "data")
            os.makedirs(root)
            env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
            env.setdefault("ALSOFT_DRIVERS", "null")
            for variable in ("DISPLAY", "WAYLAND_DISPLAY"):
                env.pop(variable, None)
            if not args.draw:
                env.setdefault("GALLIUM_NOOP", "1")
            env.setdefault("GALLIUM_THREAD", "0")
            command = [self.program, "--virtual-clock", "--data-root", root, "--bundle-root", self.bundle,
                       "--frames", str(HOLD_START + args.frames + TAIL), "--script", script,
                       "--capture-frame", str(HOLD_START), "--capture-file", mark]
            program = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            # The hold: from the capture of its first frame to the log's word that the way out was taken.
            hold = {"start": None, "end": None, "lines": None}
            output, lines = [], []

            def read():
                for raw in program.stdout:
                    line = raw.decode("utf-8", "replace").rstrip("\n")
                    output.append(line)
                    if not line.startswith("[game] "):
                        continue
                    if hold["start"] is not None and hold["end"] is None and line in ended:
                        hold["end"] = time.monotonic()
                        hold["lines"] = list(lines)
                    lines.append(line)

            reader = threading.Thread(target=read)
            reader.start()
            late = []
            timer = threading.Timer(args.timeout, lambda: (late.append(True), program.kill()))
            timer.start()
            samples = []
            try:
                while program.poll() is None and hold["end"] is None:
                    now = time.monotonic()
                    if hold["start"] is None and os.path.exists(mark):
                        hold["start"] = now
                    if hold["start"] is not None:
                        kib = rss_kib(program.pid)
                        if kib is not None:
                            samples.append((now, kib))
                    time.sleep(args.interval)
                program.wait()
            finally:
                timer.cancel()
                if program.poll() is None:
                    program.kill()
                    program.wait()
                reader.join()
            if late:
                raise SystemExit("%s: the program took over %d s" % (name, args.timeout))
            if program.returncode != 0:
                raise SystemExit("%s: the program failed (exit code %d):\n%s"
                                 % (name, program.returncode, "\n".join(output[-20:])))
            if hold["start"] is None or hold["end"] is None:
                raise SystemExit("%s: the log does not say that the hold ended (%s):\n%s"
                                 % (name, " or ".join(ended), "\n".join(lines[-20:])))
            fault = check(hold["lines"])
            if fault:
                raise SystemExit("%s: the screen was not held: %s:\n%s" % (name, fault, "\n".join(hold["lines"][-20:])))
            start, end = hold["start"], hold["end"]
            if len(samples) < 2 or end <= start:
                raise SystemExit("%s: the hold was too short to sample (use more --frames)" % name)
            # The virtual clock runs a held screen at an even pace.
            pace = args.frames / (end - start)
            return [((t - start) * pace, kib) for t, kib in samples if t <= end]


def at(samples, frame):
    """The sample nearest to frame of the hold."""
    return min(samples, key=lambda s: abs(s[0] - frame))[1]


def mib(kib):
    return "%.1f" % (kib / 1024.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(TOP, "build", "source", "framework", "quarry"))
    parser.add_argument("--bundle", default=os.path.join(TOP, "build", "data"), help="the bundle root")
    parser.add_argument("--frames", type=int, default=100000, help="frames each screen is held (default 100000)")
    parser.add_argument("--screens", help="the screens to hold, comma-separated (default: all): " +
                        ", ".join(screens(0)))
    parser.add_argument("--limit", type=float, default=4.0,
                        help="MiB a screen's memory may grow over its hold (default 4)")
    parser.add_argument("--interval", type=float, default=0.05, help="seconds between samples (default 0.05)")
    parser.add_argument("--jobs", type=int, default=2, help="programs run at once (default 2)")
    parser.add_argument("--timeout", type=int, default=3600, help="seconds one run may take")
    parser.add_argument("--draw", action="store_true", help="keep the drawing (slow)")
    args = parser.parse_args()

    table = screens(args.frames)
    names = args.screens.split(",") if args.screens else list(table)
    unknown = [n for n in names if n not in table]
    if unknown:
        parser.error("no screen %s; there are %s" % (", ".join(unknown), ", ".join(table)))
    soak = Soak(args)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        runs = {n: pool.submit(soak.run, n, *table[n]) for n in names}
        results = {n: runs[n].result() for n in names}

    marks = [f for f in (10000, 50000, 100000) if f <= args.frames]
    if args.frames not in marks:
        marks.append(args.frames)
    print("%-10s %9s %s %9s" % ("screen", "start", " ".join("%9s" % ("%dk" % (f // 1000) if f % 1000 == 0 else f)
                                                               for f in marks), "growth"))
    faults = []
    for n in names:
        samples = results[n]
        growth = samples[-1][1] - samples[0][1]
        print("%-10s %9s %s %9s" % (n, mib(samples[0][1]), " ".join("%9s" % mib(at(samples, f)) for f in marks),
                                    mib(growth)))
        if growth > args.limit * 1024:
            faults.append("%s grew by %s MiB over %d frames" % (n, mib(growth), args.frames))
    print("resident memory in MiB: at the hold's start, near these frames into it, and its growth")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
