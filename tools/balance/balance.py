#!/usr/bin/env python3
"""The balance player: plays the sample game's levels with the real program,
headless on the virtual clock, to show how hard each level is.

For every shot it tries a few dozen aims (launch angle and pull), with the
comet and the heavy ball also a tap at a few moments of the flight, and then
the best of them a half step off. It keeps the best lines (targets out, then
score; of lines that broke the same things only the best) and goes on with
the next flyer from each, until a line wins; while none does, it starts
again keeping more lines. Per level it reports:

  flyers      the flyers the level gives
  needed      how many flyers the best line needs to win ("not won": no
              line won)
  stars       the stars of the best winning line
  first try   the stars of a newcomer's tries: every shot the best of three
              aims picked at random among the plain aims (no taps) with which
              the first shot reaches the fort: how many tries won, how many
              gave three stars, and their median stars
  1st flyer   whether one flyer alone can win with three stars

Every attempt is a run of the program with an input script made for it. The
level starts through the menus as a player starts it, from a data root in
which the levels before it are won (the tool wins them first with their best
lines, kept in the work folder while the level and the game stay the same).
Nothing here depends on how long a flight takes: each shot is aimed a fixed
time after the log says its flyer is ready (once the camera is back on the
aiming view, where the pull was measured), and a run ends once the log tells
how its last shot went. The menus are tapped where ui.lua lays them out. A
level that does not start from its tile, a shot whose power is not the pull
aimed, and a level that breaks before its first shot (a fort that does not
stand by itself) stop the tool.

The runs discard their drawing (Mesa's GALLIUM_NOOP), which makes them many
times faster; the game's logic runs the same, and --draw keeps the drawing to
show that it does. --scripts DIR writes each level's best line as an input
script, to watch it with --capture-frame or in a window.

With --check the tool fails when a level cannot be won, or when a level after
the first gives three stars to its first flyer.
"""

import argparse
import ast
import concurrent.futures
import hashlib
import json
import math
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOURCE = os.path.join(TOP, "data", "source")

# The menus: where the title's Play button and the level choice's tiles are.
# The game does not log them, so they are worked out from the layout's
# own numbers in ui.lua (and the level count in gamelogic.lua) the way its
# titleLayout() and levelsLayout() place them. A level that does not start
# from these taps stops the tool with a message saying so.
UI_LUA = os.path.join(SOURCE, "scripts_common", "ui.lua")
GAMELOGIC_LUA = os.path.join(SOURCE, "scripts_common", "gamelogic.lua")


def arithmetic(text, names):
    """The value of a Lua expression of numbers, names and + - * /."""

    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return node.value
        if isinstance(node, ast.Name) and node.id in names:
            return names[node.id]
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -value(node.operand)
        if isinstance(node, ast.BinOp) and type(node.op) in (ast.Add, ast.Sub, ast.Mult, ast.Div):
            a, b = value(node.left), value(node.right)
            return {ast.Add: a + b, ast.Sub: a - b, ast.Mult: a * b, ast.Div: a / b if b else math.inf}[type(node.op)]
        raise ValueError(text)

    return value(ast.parse(text.strip(), mode="eval").body)


class Menus:
    """The title's Play button and the level tiles, in screen points."""

    NEEDED = ("DESIGN_WIDTH", "TILE_WIDTH", "TILE_HEIGHT", "TILE_BLOCK", "GRID_WIDTH", "CELL_HEIGHT", "GRID_TOP")

    def __init__(self):
        with open(UI_LUA, encoding="utf-8") as f:
            ui = f.read()
        # The layout's constants: "[local] A, B = 1, 2 * B" at the start of a line.
        names = {}
        for m in re.finditer(r"^(?:local\s+)?([A-Z_][A-Z0-9_]*(?:\s*,\s*[A-Z_][A-Z0-9_]*)*)\s*=\s*([^\n]+)$", ui, re.M):
            left = [n.strip() for n in m.group(1).split(",")]
            right = m.group(2).split("--")[0].split(",")
            if len(left) != len(right):
                continue
            try:
                values = [arithmetic(r, names) for r in right]
            except (ValueError, SyntaxError):
                continue
            names.update(zip(left, values))
        missing = [n for n in self.NEEDED if n not in names]
        title = re.search(r"function titleLayout.*?local row = (\d+).*?\bid = \"play\", [^\n]*x = cx, y = row", ui, re.S)
        with open(GAMELOGIC_LUA, encoding="utf-8") as f:
            count = re.search(r"^\s*levelCount = (\d+),", f.read(), re.M)
        if missing or not title or not count:
            raise SystemExit("the menus' layout is not where the tool looks for it: ui.lua's %s, gamelogic.lua's "
                             "levelCount" % ", ".join(missing + ([] if title else ["titleLayout() Play row"])))
        self.names = names
        self.play_button = (names["DESIGN_WIDTH"] / 2, int(title.group(1)))
        self.count = int(count.group(1))

    def grid(self):
        """levelGrid(): up to twelve levels in four columns, more in more."""
        columns = 4 if self.count <= 12 else math.ceil(self.count / 3)
        return columns, max(1, math.ceil(self.count / columns))

    def tile(self, level):
        """The middle of a level's tile, as levelsLayout() places it: the grid
        starts GRID_TOP down, GRID_WIDTH wide in the middle of the screen, the
        tile block shrunk to fit its cell and centred in it."""
        n = self.names
        columns, _ = self.grid()
        cell_w, cell_h = n["GRID_WIDTH"] / columns, n["CELL_HEIGHT"]
        f = min(1, (cell_h - 8) / n["TILE_BLOCK"], (cell_w - 8) / (n["TILE_WIDTH"] * 1.6))
        column, row = (level - 1) % columns, (level - 1) // columns
        x = n["DESIGN_WIDTH"] / 2 - n["GRID_WIDTH"] / 2 + cell_w * (column + 0.5)
        top = n["GRID_TOP"] + cell_h * row + (cell_h - n["TILE_BLOCK"] * f) / 2
        return round(x), round(top + n["TILE_HEIGHT"] * f / 2)


# Where a tap in flight goes: on no button.
TAP_POINT = (512, 400)

# The aims of one shot: launch angle above the horizontal (degrees) and pull
# (1 = the longest). The taps: seconds after the launch.
ANGLE_STEP = 5
PULL_STEP = 0.15
ANGLES = list(range(-10, 71, ANGLE_STEP))
PULLS = (1.0, 1.0 - PULL_STEP, 1.0 - 2 * PULL_STEP)
TAPS = (0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1)
# The plain aims tried again with each tap: the best few, and the longest
# pull at these angles. How many of the best aims are tried again a half
# step off.
TAPPED_AIMS = 4
TAPPED_ANGLES = (10, 20, 30, 40, 50, 60)
REFINED_AIMS = 4
TAPPING_FLYERS = ("FLYER_COMET", "FLYER_HEAVY")
# A newcomer's shot: the best of this many aims picked at random.
NEWCOMER_LOOKS = 3

# Frames from the level choice's tap to the level, from a flyer's ready line
# to its drag, of the drag, and the most a shot may take to settle. The
# camera is still on its way back from the last flight when the next flyer
# is ready, and the pull is measured on the screen: the drag waits until it
# is back on the aiming view (about two seconds), where a pull's length in
# points means the same power on every shot. Every shot's power is checked
# against its pull all the same.
START_FRAME = 40
AIM_DELAY = 180
DRAG_FRAMES = 10
# How far a launch's power may be from the pull aimed: the pointer moves in
# whole points and the pouch's place on the screen is known to half a point,
# so the pull's end may be this many points off; the power is logged with two
# digits. A camera still on its way back is off by far more.
PULL_SLACK = 1.5
POWER_DIGITS = 0.01
SHOT_FRAMES = 1200
# How long a level must stand untouched before its first shot.
SETTLE_FRAMES = 600

READY = re.compile(r"\[game\] flyer(\d+) (\w+) ready \(frame (\d+), score (\d+), targets left (\d+)\)")
STARTED = re.compile(r"\[game\] level (\d+) started: (\d+) targets, (\d+) flyers, launcher pouch at (-?\d+),(-?\d+)")
LAUNCH = re.compile(r"\[game\] launch flyer(\d+) (\w+) power ([\d.]+)")
BREAK = re.compile(r"\[game\] break (\w+) ")
OVER = re.compile(r"\[game\] level (\d+) (won|lost) score (\d+) stars (\d)")


class Aim:
    def __init__(self, angle, pull, tap=None):
        self.angle, self.pull, self.tap = angle, pull, tap

    def __repr__(self):
        tap = "" if self.tap is None else " tap %.1fs" % self.tap
        return "%g deg pull %.3g%s" % (self.angle, self.pull, tap)

    def key(self):
        return (self.angle, self.pull, self.tap)

    def to_json(self):
        return {"angle": self.angle, "pull": self.pull, "tap": self.tap}

    @staticmethod
    def from_json(j):
        return Aim(j["angle"], j["pull"], j["tap"])


class Outcome:
    """Where a line stands after its last shot."""

    def __init__(self, state, score, targets=None, stars=0, next_ready=None, next_kind=None, broken=(), powers=()):
        self.state = state              # "ready" (the next flyer waits), "won", "lost" or "unknown"
        self.score = score
        self.targets = targets
        self.stars = stars
        self.next_ready = next_ready    # frame of the next flyer's ready line
        self.next_kind = next_kind
        self.broken = frozenset(broken)  # the objects broken so far
        self.powers = list(powers)      # the launches' powers


class Line:
    """Shots played one after the other: (aim, frame its flyer was ready)."""

    def __init__(self, shots, outcome):
        self.shots = shots
        self.outcome = outcome

    def rank(self, targets_total):
        o = self.outcome
        if o.state == "won":
            out = targets_total
        else:
            out = targets_total - (o.targets if o.targets is not None else targets_total)
        return (out, o.score)


class Level:
    def __init__(self, number):
        self.number = number
        path = os.path.join(SOURCE, "levels", "level%d.lua" % number)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        match = re.search(r"flyers\s*=\s*\{([^}]*)\}", text)
        self.flyers = re.findall(r'"(\w+)"', match.group(1)) if match else []
        self.pouch = None
        self.full_pull = None     # screen points of the longest pull
        self.targets = None


class Player:
    def __init__(self, args):
        self.args = args
        self.program = os.path.abspath(args.program)
        self.bundle = os.path.abspath(args.bundle)
        self.work = os.path.abspath(args.work)
        os.makedirs(self.work, exist_ok=True)
        self.runs = 0
        self.cache_path = os.path.join(self.work, "lines.json")
        try:
            with open(self.cache_path, encoding="utf-8") as f:
                self.cache = json.load(f)
        except (OSError, ValueError):
            self.cache = {}
        self.roots = {0: None}
        self.menus = Menus()

    # Running the program ------------------------------------------------------------------

    def run(self, level, events, frames, root, keep=None, done=None):
        """Runs the program with the input events from the data root (copied;
        kept in keep when given); the game's log lines. The run ends early,
        through the program's normal shutdown, once done(lines) holds."""
        with tempfile.TemporaryDirectory(dir=self.work) as tmp:
            data = keep or os.path.join(tmp, "data")
            if root:
                shutil.copytree(root, data, dirs_exist_ok=True)
            else:
                os.makedirs(data, exist_ok=True)
            script = os.path.join(tmp, "input.txt")
            with open(script, "w", encoding="utf-8") as f:
                f.write("".join("%d %s\n" % e for e in sorted(events, key=lambda e: e[0])))
            env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
            if not self.args.draw:
                # Without Mesa's threaded context, whose no-op driver keeps
                # every constant upload (see tools/soak/soak.py).
                env["GALLIUM_NOOP"] = "1"
                env["GALLIUM_THREAD"] = "0"
            command = [self.program, "--virtual-clock", "--data-root", data, "--bundle-root", self.bundle,
                       "--frames", str(frames), "--script", script]
            program = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            late = threading.Timer(self.args.timeout, program.kill)
            late.start()
            lines, ended = [], False
            try:
                for raw in program.stdout:
                    line = raw.decode("utf-8", "replace").rstrip("\n")
                    if line.startswith("[game] "):
                        lines.append(line)
                        if not ended and done and done(lines):
                            ended = True
                            program.terminate()
                code = program.wait()
            finally:
                late.cancel()
                if program.poll() is None:
                    program.kill()
                    program.wait()
            self.runs += 1
            if code == -signal.SIGKILL:
                raise SystemExit("level %d: the program did not end within %d s" % (level, self.args.timeout))
            # A stop that comes while the program is already shutting down
            # (SDL has given the signal back) ends it by the signal.
            if code != 0 and not (ended and code == -signal.SIGTERM):
                raise SystemExit("level %d: the program failed (exit code %d):\n%s"
                                 % (level, code, "\n".join(lines[-20:])))
            return lines

    def start_events(self, level):
        tx, ty = self.menus.tile(level)
        play = self.menus.play_button
        return [(20, "mouse-down %d %d" % play), (22, "mouse-up %d %d" % play),
                (START_FRAME, "mouse-down %d %d" % (tx, ty)), (START_FRAME + 2, "mouse-up %d %d" % (tx, ty))]

    def shot_events(self, level, aim, ready):
        px, py = level.pouch
        length = level.full_pull * aim.pull
        # Pulling back and down sends the flyer forward and up.
        angle = math.radians(aim.angle)
        x = px - math.cos(angle) * length
        y = py + math.sin(angle) * length
        down = ready + AIM_DELAY
        up = down + DRAG_FRAMES
        # The program takes the pointer in whole points.
        events = [(down, "mouse-down %d %d" % (round(px), round(py))),
                  (down + 2, "mouse-move %d %d" % (round((px + x) / 2), round((py + y) / 2))),
                  (down + 4, "mouse-move %d %d" % (round(x), round(y))),
                  (up, "mouse-up %d %d" % (round(x), round(y)))]
        if aim.tap is not None:
            tap = up + max(1, round(aim.tap * 60))
            events += [(tap, "mouse-down %d %d" % TAP_POINT), (tap + 2, "mouse-up %d %d" % TAP_POINT)]
        return events, up

    def play_line(self, level, shots, keep=None, extra_frames=SHOT_FRAMES):
        """Plays shots (aim, ready frame); the outcome after the last one."""
        events = self.start_events(level.number)
        last = START_FRAME
        for aim, ready in shots:
            more, last = self.shot_events(level, aim, ready)
            events += more
        following = "[game] flyer%d " % (len(shots) + 1)

        def decided(lines):
            return lines[-1].startswith(following) or OVER.match(lines[-1]) is not None

        lines = self.run(level.number, events, last + extra_frames, self.roots[level.number - 1], keep, decided)
        return self.outcome(level, lines, shots)

    def check_started(self, level, lines):
        started = [m for m in map(STARTED.match, lines) if m]
        if not started or int(started[0].group(1)) != level.number:
            raise SystemExit("level %d did not start from the level choice (Play at %d,%d, the tile at %d,%d): do "
                             "the tool's Menus still follow titleLayout() and levelsLayout() of ui.lua?"
                             % ((level.number,) + self.menus.play_button + self.menus.tile(level.number)))
        return started[0]

    def outcome(self, level, lines, shots):
        """Where the level stands after the shots (aim, ready frame)."""
        self.check_started(level, lines)
        powers = [float(m.group(3)) for m in map(LAUNCH.match, lines) if m]
        if len(powers) < len(shots):
            raise SystemExit("level %d: %d of %d shots were launched; the log:\n%s"
                             % (level.number, len(powers), len(shots), "\n".join(lines[-20:])))
        for number, ((aim, _), power) in enumerate(zip(shots, powers), 1):
            # A full pull goes past the longest; a shorter one shows whether
            # the pull was measured on the view it was calibrated on.
            if abs(min(1.0, aim.pull) - power) > PULL_SLACK / level.full_pull + POWER_DIGITS:
                raise SystemExit("level %d shot %d: a pull of %.3g gave the power %.2f: the camera was not back on "
                                 "the aiming view %d frames after the flyer was ready"
                                 % (level.number, number, aim.pull, power, AIM_DELAY))
        shots = len(shots)
        score, targets, broken = 0, level.targets, []
        for line in lines:
            m = BREAK.match(line)
            if m:
                broken.append(m.group(1))
            m = READY.match(line)
            if m and int(m.group(1)) == shots + 1:
                return Outcome("ready", int(m.group(4)), int(m.group(5)), next_ready=int(m.group(3)),
                               next_kind=m.group(2), broken=broken, powers=powers)
            m = OVER.match(line)
            if m:
                won = m.group(2) == "won"
                return Outcome(m.group(2), int(m.group(3)), 0 if won else None, int(m.group(4)), broken=broken,
                               powers=powers)
            m = READY.match(line)
            if m:
                score, targets = int(m.group(4)), int(m.group(5))
        return Outcome("unknown", score, targets, broken=broken, powers=powers)

    # Getting ready for a level --------------------------------------------------------------

    def prepare(self, level):
        """Finds the launcher's pouch on the aiming view and the length of the
        longest pull there, in screen points: a short pull's power tells the
        view's scale, and a second pull of nearly the longest pins it down."""
        level.pouch = (0, 0)
        events = self.start_events(level.number)
        lines = self.run(level.number, events, START_FRAME + SETTLE_FRAMES, self.roots[level.number - 1])
        started = self.check_started(level, lines)
        # A fort must stand by itself.
        broken = [l for l in lines if l.startswith("[game] break ")]
        if broken:
            raise SystemExit("level %d breaks before the first shot: %s" % (level.number, "; ".join(broken)))
        level.targets = int(started.group(2))
        # The log gives the pouch in whole points, cut off: its middle is half a point on.
        level.pouch = (int(started.group(4)) + 0.5, int(started.group(5)) + 0.5)
        ready = int([m for m in map(READY.match, lines) if m][0].group(3))
        level.full_pull = 30.0
        for points in (30.0, None):
            if points is None:
                points = 0.95 * level.full_pull
            level.full_pull = points
            more, up = self.shot_events(level, Aim(0, 1.0), ready)
            lines = self.run(level.number, events + more, up + 5, self.roots[level.number - 1])
            launches = [m for m in map(LAUNCH.match, lines) if m]
            power = float(launches[0].group(3)) if launches else 0.0
            if not 0.1 < power < 1:
                raise SystemExit("level %d: a pull of %.1f points from the pouch at %.1f,%.1f gave the power %.2f"
                                 % ((level.number, points) + level.pouch + (power,)))
            # The pull as far as the pointer's whole points took it.
            level.full_pull = (level.pouch[0] - round(level.pouch[0] - points)) / power
        return ready

    def fingerprint(self, number):
        h = hashlib.sha256()
        files = [os.path.join(SOURCE, "levels", "level%d.lua" % number), os.path.join(SOURCE, "blocks", "blocks.lua"),
                 os.path.join(SOURCE, "scripts", "damageFactors.lua"), os.path.join(SOURCE, "scripts", "starLimits.lua"),
                 self.program, os.path.abspath(__file__)]
        files += sorted(os.path.join(SOURCE, "scripts_common", n) for n in os.listdir(os.path.join(SOURCE, "scripts_common")))
        for path in files:
            with open(path, "rb") as f:
                h.update(f.read())
        return h.hexdigest()

    # The search -----------------------------------------------------------------------------

    def try_aims(self, level, line, kind, aims, pool):
        ready = line.outcome.next_ready
        jobs = [pool.submit(self.play_line, level, line.shots + [(aim, ready)]) for aim in aims]
        return [(aim, Line(line.shots + [(aim, ready)], job.result())) for aim, job in zip(aims, jobs)]

    def search(self, level, first_ready, pool):
        """The search with the beam asked for, and with wider ones while it
        finds no win."""
        beam = self.args.beam
        while True:
            found = self.search_with(level, first_ready, pool, beam)
            if found[0] is not None or beam >= self.args.max_beam:
                return found
            beam = min(beam * 2, self.args.max_beam)
            if self.args.verbose:
                print("  level %d: no win, %d lines kept after each shot now" % (level.number, beam), file=sys.stderr)

    def search_with(self, level, first_ready, pool, beam):
        """Best-of-N search, a few lines kept after each shot. Returns the best
        winning line (or None), whether one flyer wins three stars, and the
        plain aims of the first shot that reach the fort."""
        start = Line([], Outcome("ready", 0, level.targets, next_ready=first_ready, next_kind=level.flyers[0]))
        beams = [start]
        plain = [Aim(a, p) for p in PULLS for a in ANGLES]
        best_win, one_flyer_three, reaching = None, False, []
        for shot in range(1, len(level.flyers) + 1):
            tried = []
            for line in beams:
                kind = line.outcome.next_kind
                results = self.try_aims(level, line, kind, plain, pool)
                if kind in TAPPING_FLYERS:
                    good = sorted(results, key=lambda r: r[1].rank(level.targets), reverse=True)[:TAPPED_AIMS]
                    bases = {(r[0].angle, r[0].pull) for r in good} | {(a, 1.0) for a in TAPPED_ANGLES}
                    tapped = [Aim(a, p, t) for a, p in sorted(bases) for t in TAPS]
                    results += self.try_aims(level, line, kind, tapped, pool)
                # A closer look around the best aims, as a player who has found
                # a good one tries it a little higher, lower, longer or shorter.
                good = sorted(results, key=lambda r: r[1].rank(level.targets), reverse=True)[:REFINED_AIMS]
                tried_keys = set(r[0].key() for r in results)
                finer = []
                for aim, _ in good:
                    for da, dp in ((-ANGLE_STEP / 2, 0), (ANGLE_STEP / 2, 0), (0, -PULL_STEP / 2), (0, PULL_STEP / 2)):
                        near = Aim(aim.angle + da, round(min(1.0, aim.pull + dp), 3), aim.tap)
                        if near.key() not in tried_keys:
                            tried_keys.add(near.key())
                            finer.append(near)
                results += self.try_aims(level, line, kind, finer, pool)
                if shot == 1:
                    reaching = [aim for aim, l in results if aim.tap is None and l.outcome.score > 0]
                    one_flyer_three = any(l.outcome.state == "won" and l.outcome.stars == 3 for _, l in results)
                tried += [l for _, l in results]
            wins = [l for l in tried if l.outcome.state == "won"]
            for l in wins:
                if best_win is None or (l.outcome.stars, l.outcome.score) > (best_win.outcome.stars,
                                                                             best_win.outcome.score):
                    best_win = l
            if best_win is not None:
                break
            going = sorted((l for l in tried if l.outcome.state == "ready"), key=lambda l: l.rank(level.targets),
                           reverse=True)
            # Lines that broke the same things stand alike: the best of each.
            beams, seen = [], set()
            for l in going:
                if l.outcome.broken not in seen:
                    seen.add(l.outcome.broken)
                    beams.append(l)
                if len(beams) == beam:
                    break
            if not beams:
                break
            if self.args.verbose:
                print("  level %d shot %d: best so far %s" % (level.number, shot, ", ".join(
                    "%d out, score %d" % l.rank(level.targets) for l in beams)), file=sys.stderr)
        return best_win, one_flyer_three, reaching

    def first_tries(self, level, first_ready, reaching, pool):
        """A newcomer's tries: each shot a random aim of those that reach the fort."""
        if not reaching:
            return []
        rng = random.Random(level.number)

        def one_try(seed):
            pick = random.Random(seed)
            line = Line([], Outcome("ready", 0, level.targets, next_ready=first_ready))
            while line.outcome.state == "ready":
                # A few looks at the preview, and the best of them.
                looks = []
                for aim in pick.sample(reaching, min(NEWCOMER_LOOKS, len(reaching))):
                    shots = line.shots + [(aim, line.outcome.next_ready)]
                    looks.append(Line(shots, self.play_line(level, shots)))
                line = max(looks, key=lambda l: l.rank(level.targets))
            return line.outcome.score if line.outcome.state == "won" else 0, line.outcome.stars

        seeds = [rng.randrange(1 << 30) for _ in range(self.args.tries)]
        return list(pool.map(one_try, seeds))

    def win(self, level, shots):
        """Plays a winning line into a data root kept for the levels after it."""
        root = os.path.join(self.work, "root-after-%d" % level.number)
        shutil.rmtree(root, ignore_errors=True)
        outcome = self.play_line(level, shots, keep=root)
        if outcome.state != "won":
            raise SystemExit("level %d: its winning line did not win again (%s)" % (level.number, outcome.state))
        self.roots[level.number] = root

    def play_level(self, number, pool, report):
        level = Level(number)
        first_ready = self.prepare(level)
        key = str(number)
        cached = self.cache.get(key)
        if not report and cached and cached.get("fingerprint") == self.fingerprint(number):
            shots = [(Aim.from_json(s["aim"]), s["ready"]) for s in cached["shots"]]
            self.win(level, shots)
            return None
        best, one_three, reaching = self.search(level, first_ready, pool)
        tries = self.first_tries(level, first_ready, reaching, pool) if report else []
        row = {"level": number, "flyers": len(level.flyers), "needed": None, "stars": 0, "score": None,
               "tries": [stars for _, stars in tries], "try_scores": [score for score, _ in tries], "one_flyer_three_stars": one_three, "line": []}
        if best is not None:
            row.update(needed=len(best.shots), stars=best.outcome.stars, score=best.outcome.score,
                       line=[{"aim": a.to_json(), "ready": r} for a, r in best.shots])
            self.cache[key] = {"fingerprint": self.fingerprint(number), "shots": row["line"]}
            with open(self.cache_path, "w", encoding="utf-8") as f:
                json.dump(self.cache, f, indent=1)
            self.win(level, best.shots)
            if self.args.scripts:
                self.write_script(level, best.shots)
        return row

    def write_script(self, level, shots):
        os.makedirs(self.args.scripts, exist_ok=True)
        events = self.start_events(level.number)
        for aim, ready in shots:
            events += self.shot_events(level, aim, ready)[0]
        path = os.path.join(self.args.scripts, "level%d.txt" % level.number)
        with open(path, "w", encoding="utf-8") as f:
            f.write("# Level %d, best line: %s\n" % (level.number, "; ".join(repr(a) for a, _ in shots)))
            f.write("# Start it from a data root in which level %d is won.\n" % (level.number - 1)
                    if level.number > 1 else "")
            f.write("".join("%d %s\n" % e for e in sorted(events, key=lambda e: e[0])))


def level_numbers():
    found = []
    for name in os.listdir(os.path.join(SOURCE, "levels")):
        m = re.fullmatch(r"level(\d+)\.lua", name)
        if m:
            found.append(int(m.group(1)))
    return sorted(found)


def table(rows):
    out = ["| level | flyers | best of N: flyers needed | stars | first try: won, three stars, median stars "
           "| 3 stars with the first flyer |",
           "| ---: | ---: | ---: | ---: | --- | --- |"]
    for r in rows:
        tries = r["tries"]
        first = "%d of %d, %d, %d" % (len(tries) - tries.count(0), len(tries), tries.count(3),
                                      statistics.median_low(tries)) if tries else "-"
        out.append("| %d | %d | %s | %d | %s | %s |" % (
            r["level"], r["flyers"], r["needed"] if r["needed"] else "not won", r["stars"], first,
            "yes" if r["one_flyer_three_stars"] else "no"))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(TOP, "build", "source", "framework", "quarry"))
    parser.add_argument("--bundle", default=os.path.join(TOP, "build", "data"), help="the bundle root")
    parser.add_argument("--work", default=os.path.join(TOP, "build", "balance"),
                        help="where the runs' data roots and the cache of winning lines go")
    parser.add_argument("--levels", help="levels to report, e.g. 2-5 or 7 (default: all)")
    parser.add_argument("--beam", type=int, default=2, help="lines kept after each shot (default 2)")
    parser.add_argument("--max-beam", type=int, default=8,
                        help="while no line wins, the search goes on keeping twice as many, up to this (default 8)")
    parser.add_argument("--tries", type=int, default=8, help="newcomer's tries per level (default 8)")
    parser.add_argument("--jobs", type=int, default=3, help="programs run at once (default 3)")
    parser.add_argument("--timeout", type=int, default=120, help="seconds one run may take")
    parser.add_argument("--draw", action="store_true", help="keep the drawing (slow)")
    parser.add_argument("--scripts", help="write each level's best line as an input script into this folder")
    parser.add_argument("--json", help="write the results into this file")
    parser.add_argument("--check", action="store_true",
                        help="fail when a level cannot be won or a level after the first gives three stars "
                             "to its first flyer")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    numbers = level_numbers()
    wanted = set(numbers)
    if args.levels:
        a, _, b = args.levels.partition("-")
        wanted = set(range(int(a), int(b or a) + 1)) & set(numbers)
    player = Player(args)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for number in numbers:
            if number > max(wanted):
                break
            row = player.play_level(number, pool, number in wanted)
            if row and number in wanted:
                rows.append(row)
                if args.verbose:
                    print(table([row]).splitlines()[-1], file=sys.stderr)
                if row["needed"] is None and number < max(wanted):
                    print("level %d was not won: the levels after it stay locked" % number, file=sys.stderr)
                    break
    print(table(rows))
    print("\n%d runs of the program" % player.runs)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(rows, f, indent=1)
    if args.check:
        faults = ["level %d cannot be won" % r["level"] for r in rows if r["needed"] is None]
        faults += ["level %d gives three stars to its first flyer" % r["level"] for r in rows
                   if r["level"] > 1 and r["one_flyer_three_stars"]]
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
