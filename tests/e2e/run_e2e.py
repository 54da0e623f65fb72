#!/usr/bin/env python3
"""End-to-end run of the real shotboard binary in a real X window.

    tests/e2e/run_e2e.py BINARY [--window WxH] [--out DIR]

Starts its own Xvfb, launches BINARY with a throw-away HOME, drives it with
xdotool as a person would (clicks and drags at the places the board's geometry
gives, typing with `xdotool type`, Return or a click on OK to close an alert
sheet) and checks each
step by screenshots of the root window (`import -window root`) and by the PNG
the app saves. Every check is a probe at a known place with a tolerance.

Places are given in content units relative to the content centre (cx, cy),
exactly as the board lays them out, and mapped to screen pixels through the
app's letterbox: scale = min(W / content W, H / content H), centred, read from
the window's real geometry. So the same run works at any window size.

Screenshots land in DIR (default: <binary's dir>/e2e/<WxH>/), named after the
step that took them; a failing step names what it expected and the screenshot
it looked at. board.png (the finished sketch) and panel.png (the open settings
panel) there are crops of the window for the README.

Needs: Xvfb, xdotool, ImageMagick (import, convert, identify), tesseract (to
read the alert sheet's words off the screen), python3 with its standard
library only.
"""

import argparse
import ctypes
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# --------------------------------------------------------------------------- basics

# The library of sketches under the throw-away HOME (no XDG_DATA_HOME is set).
LIBRARY = ".local/share/shotboard/sketches"


class StepFailed(Exception):
    pass


def die_with_parent():
    """Child processes get SIGTERM when this script dies, however it dies (a CTest
    timeout kills it outright), so no Xvfb or app is left behind."""
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def run(cmd, env, check=True, timeout=20):
    try:
        r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        if not check:
            return b""
        raise StepFailed(f"{' '.join(cmd)} did not finish within {timeout}s")
    if check and r.returncode != 0:
        raise StepFailed(f"{' '.join(cmd)} failed ({r.returncode}): {r.stderr.decode(errors='replace').strip()}")
    return r.stdout


def parse_size(text):
    m = re.fullmatch(r"(\d+)x(\d+)", text)
    if not m:
        raise argparse.ArgumentTypeError(f"expected WxH, got {text!r}")
    return int(m.group(1)), int(m.group(2))


def content_size(window_w, window_h):
    """The desktop's content area: 512 x 320, or 570 x 320 for a window whose long
    side exceeds 1.72 times its short side (the app's own rule)."""
    long_side, short_side = max(window_w, window_h), min(window_w, window_h)
    return (570, 320) if long_side * 100 > short_side * 172 else (512, 320)


# --------------------------------------------------------------------------- pictures


class Picture:
    """An RGB picture read through ImageMagick; pixels as (r, g, b) in 0..255."""

    def __init__(self, path, env):
        self.path = Path(path)
        dims = run(["identify", "-format", "%w %h", f"{path}[0]"], env).decode().split()
        self.w, self.h = int(dims[0]), int(dims[1])
        self.data = run(["convert", str(path), "-alpha", "off", "-depth", "8", "rgb:-"], env)
        if len(self.data) != self.w * self.h * 3:
            raise StepFailed(f"could not read the pixels of {path}")

    def px(self, x, y):
        x = min(max(int(round(x)), 0), self.w - 1)
        y = min(max(int(round(y)), 0), self.h - 1)
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])


def fmt(p):
    return "rgb(%d,%d,%d)" % p


def near(a, b, tol):
    return max(abs(x - y) for x, y in zip(a, b)) <= tol


def is_dark(p):
    return max(p) < 75


def is_light(p):
    return min(p) > 175


def brightness(p):
    return sum(p)


# --------------------------------------------------------------------------- the X display and the app


class Display:
    """An Xvfb server of its own on a free display number."""

    def __init__(self, width, height, workdir):
        rfd, wfd = os.pipe()
        log = open(workdir / "xvfb.log", "wb")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(wfd,), stdout=log, stderr=log, preexec_fn=die_with_parent)
        os.close(wfd)
        number = b""
        deadline = time.time() + 15
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        if not number.strip():
            self.stop()
            raise StepFailed("Xvfb did not start (see xvfb.log)")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class App:
    """One run of the binary on the display, with its own HOME."""

    def __init__(self, binary, display, window, home, log_path, args=()):
        self.display = display
        # Every frame the app presents is checked against its display drawn from
        # scratch (every object by itself; SHOTBOARD_CHECK_FRAMES=fresh in the
        # environment: by a renderer made for the frame alone); differing frames
        # leave their pictures beside the log.
        self.env = dict(display.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        SDL_AUDIODRIVER="dummy",
                        SHOTBOARD_CHECK_FRAMES=os.environ.get("SHOTBOARD_CHECK_FRAMES", "1"),
                        SHOTBOARD_CHECK_FRAMES_DIR=str(Path(log_path).with_suffix("")) + "-frames")
        self.env.pop("XDG_PICTURES_DIR", None)
        self.env.pop("XDG_STATE_HOME", None)  # the old kept sketch was under HOME/.local/state
        self.env.pop("XDG_DATA_HOME", None)  # the library goes under HOME/.local/share
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen([str(binary), "--window", f"{window[0]}x{window[1]}", *args],
                                     env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                     cwd=str(home), preexec_fn=die_with_parent)
        self.window_id = None

    def find_window(self, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise StepFailed(f"the app exited ({self.proc.returncode}) before its window "
                                 f"appeared; see {self.log_path}")
            out = run(["xdotool", "search", "--name", "^Shotboard$"], self.env, check=False)
            ids = out.decode().split()
            if ids:
                # A window found may be gone a moment later (SDL may make the
                # window anew while it starts): look again until one answers.
                geo = run(["xdotool", "getwindowgeometry", "--shell", ids[0]], self.env, check=False)
                g = dict(line.split("=", 1) for line in geo.decode().split() if "=" in line)
                if not {"X", "Y", "WIDTH", "HEIGHT"} <= g.keys():
                    time.sleep(0.1)
                    continue
                self.window_id = ids[0]
                self.x, self.y = int(g["X"]), int(g["Y"])
                self.w, self.h = int(g["WIDTH"]), int(g["HEIGHT"])
                cw, ch = content_size(self.w, self.h)
                self.cw, self.ch = cw, ch
                self.cx, self.cy = cw / 2, ch / 2
                self.scale = min(self.w / cw, self.h / ch)
                self.off_x = (self.w - cw * self.scale) / 2
                self.off_y = (self.h - ch * self.scale) / 2
                return
            time.sleep(0.1)
        raise StepFailed("no window named 'Shotboard' appeared within %ds" % timeout)

    # content units -> pixels inside the window, and on the root window
    def win_px(self, x, y):
        return self.off_x + x * self.scale, self.off_y + y * self.scale

    def root_px(self, x, y):
        wx, wy = self.win_px(x, y)
        return self.x + wx, self.y + wy

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def frame_check(self):
        """The frame check's lines in the log: (frames checked or None when the app
        was killed before it could say, lines of frames that differed)."""
        text = Path(self.log_path).read_text(errors="replace")
        differing = [line for line in text.splitlines() if line.startswith("frame check: frame ")]
        m = re.findall(r"^frames checked: (\d+), differing: (\d+)$", text, re.M)
        return (int(m[-1][0]) if m else None), differing


# --------------------------------------------------------------------------- the person at the screen


class Person:
    """Mouse and keyboard through xdotool, in content units of the app."""

    def __init__(self, app):
        self.app = app

    def _xy(self, p):
        rx, ry = self.app.root_px(*p)
        return str(int(round(rx))), str(int(round(ry)))

    def tap(self, p):
        run(["xdotool", "mousemove", *self._xy(p)], self.app.env)
        time.sleep(0.05)
        run(["xdotool", "mousedown", "1"], self.app.env)
        time.sleep(0.06)
        run(["xdotool", "mouseup", "1"], self.app.env)
        time.sleep(0.25)  # a few frames and at least two refresh ticks

    def press(self, p):
        run(["xdotool", "mousemove", *self._xy(p)], self.app.env)
        time.sleep(0.05)
        run(["xdotool", "mousedown", "1"], self.app.env)
        time.sleep(0.05)

    def move_through(self, points, pause=0.025):
        for p in points:
            run(["xdotool", "mousemove", *self._xy(p)], self.app.env)
            time.sleep(pause)

    def move_root(self, rx, ry):
        """Moves the pointer to a place on the root window, which may lie outside
        the app's window."""
        run(["xdotool", "mousemove", str(int(round(rx))), str(int(round(ry)))], self.app.env)
        time.sleep(0.05)

    def release(self):
        time.sleep(0.05)
        run(["xdotool", "mouseup", "1"], self.app.env)
        time.sleep(0.1)

    def drag(self, start, end, steps=10):
        self.press(start)
        self.move_through(path(start, end, steps))
        self.release()

    def type_text(self, text):
        run(["xdotool", "type", "--delay", "40", text], self.app.env, timeout=60)
        time.sleep(0.1)

    def key(self, name):
        run(["xdotool", "key", name], self.app.env)


def path(a, b, steps):
    """`steps` points from a (excluded) to b (included) on a straight line."""
    return [(a[0] + (b[0] - a[0]) * i / steps, a[1] + (b[1] - a[1]) * i / steps)
            for i in range(1, steps + 1)]


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


# --------------------------------------------------------------------------- the suite


class Suite:
    def __init__(self, binary, window, out, only=()):
        self.only = only
        self.binary = binary
        self.window = window
        self.out = out
        self.passed = []
        self.procs = []
        self.tmp = Path(tempfile.mkdtemp(prefix="shotboard-e2e-"))

    # ---- screenshots and checks

    def shoot(self, name, app):
        file = self.out / f"{name}.png"
        run(["import", "-window", "root", str(file)], app.env)
        return Picture(file, app.env)

    def expect(self, step, shot, app, checks, timeout=3.0):
        """Takes screenshots until every check passes or the time is up. A check is
        (what is expected, function(picture) -> (ok, what was seen))."""
        deadline = time.time() + timeout
        while True:
            pic = self.shoot(shot, app)
            results = [(what, *fn(pic)) for what, fn in checks]
            failed = [(what, seen) for what, ok, seen in results if not ok]
            if not failed:
                self.passed.append((step, pic.path.name, [what for what, _ in checks]))
                return pic
            if time.time() >= deadline:
                lines = "\n".join(f"  expected {what}; saw {seen}" for what, seen in failed)
                raise StepFailed(f"step '{step}' failed, looking at {pic.path}:\n{lines}")
            time.sleep(0.15)

    # probes, in content units of `app`
    def pixel_is(self, app, p, pred):
        def fn(pic):
            v = pic.px(*app.root_px(*p))
            return pred(v), f"{fmt(v)} at content ({p[0]:.0f},{p[1]:.0f})"
        return fn

    def same_as(self, app, p, ref, tol=12):
        """The pixel at p matches the one at p in the earlier screenshot `ref`."""
        want = ref.px(*app.root_px(*p))

        def fn(pic):
            v = pic.px(*app.root_px(*p))
            return near(v, want, tol), f"{fmt(v)} at content ({p[0]:.0f},{p[1]:.0f}), earlier {fmt(want)} in {ref.path.name}"
        return fn

    def fraction(self, pic, app, box, pred, ref=None):
        """Fraction of the screen pixels inside the content box (x0, y0, x1, y1) for
        which pred(pixel) holds, or pred(pixel, earlier pixel) with `ref`."""
        x0, y0 = app.root_px(box[0], box[1])
        x1, y1 = app.root_px(box[2], box[3])
        hits = total = 0
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                v = pic.px(x, y)
                ok = pred(v, ref.px(x, y)) if ref is not None else pred(v)
                hits += ok
                total += 1
        return hits / max(total, 1)

    def region(self, app, box, pred, low, high=1.0, ref=None, what="pixels"):
        def fn(pic):
            f = self.fraction(pic, app, box, pred, ref)
            return low <= f <= high, f"{f:.1%} {what} in content box {tuple(round(v) for v in box)}"
        return fn

    # ---- the runs

    def start_app(self, display, name, prepare_home=None, home=None, args=(), window=None):
        """Starts the app with a new HOME, or again with an earlier run's `home`,
        in a window of the run's size or of `window`."""
        if home is None:
            home = self.tmp / name
            (home / ".config").mkdir(parents=True)
            if prepare_home:
                prepare_home(home)
        app = App(self.binary, display, window or self.window, home, self.out / f"app-{name}.log",
                  args)
        self.procs.append(app)
        app.find_window()
        return app, home

    def main(self):
        display = Display(self.window[0] + 96, self.window[1] + 96, self.out)
        self.procs.append(display)
        try:
            for name, scenario in [("typical", self.typical_use),
                                   ("geometry", self.shot_geometry),
                                   ("failed-save", self.failed_save),
                                   ("continue", self.continue_and_reopen),
                                   ("two-windows", self.two_windows),
                                   ("save-banner", self.save_banner),
                                   ("other-area", self.other_area),
                                   ("sketches", self.sketches_screen),
                                   ("board-export", self.board_export)]:
                if not self.only or name in self.only:
                    scenario(display)
        finally:
            for p in reversed(self.procs):
                p.stop()
            shutil.rmtree(self.tmp, ignore_errors=True)
        self.check_frames()

    def check_frames(self):
        """Every frame of every run equalled its display drawn from scratch: fails
        with the check's lines otherwise, or when a run that quit never said how
        many frames it checked."""
        checked, differing, silent = 0, [], []
        for app in self.procs:
            if not isinstance(app, App):
                continue
            n, lines = app.frame_check()
            differing += [f"{app.log_path.name}: {line}" for line in lines]
            if n is None and app.proc.returncode != -signal.SIGKILL:
                silent.append(app.log_path.name)
            checked += n or 0
        if differing or silent or checked == 0:
            shown = "\n".join("  " + line for line in differing[:20])
            more = f"\n  ... and {len(differing) - 20} more" if len(differing) > 20 else ""
            raise StepFailed(f"frame check: {checked} frames checked, {len(differing)} differing"
                             + (f"; no summary from {', '.join(silent)}" if silent else "")
                             + (f":\n{shown}{more}" if differing else ""))
        self.passed.append(("every presented frame equals its display drawn from scratch",
                            "-", [f"frames checked: {checked}, differing: 0"]))

    def typical_use(self, display):
        app, home = self.start_app(display, "typical")
        if (app.w, app.h) != self.window:
            raise StepFailed(f"window is {app.w}x{app.h}, asked for {self.window[0]}x{self.window[1]}")
        person = Person(app)
        cx, cy = app.cx, app.cy

        at = Places(cx, cy)
        rack, settings, comment, save = at.rack, at.settings, at.comment, at.save
        magnifier, draw_btn, lines_btn, reset_btn = at.magnifier, at.draw, at.lines, at.reset

        # The sketch: the cue ball lower left, the 8 ball near the top right corner
        # pocket, a shot line from the cue ball to the contact point, a stroke for
        # the cue ball's path after contact, and a note across the table.
        p8 = (cx + 144, cy - 80)
        pc = (cx - 136, cy + 70)
        d = (p8[0] - pc[0], p8[1] - pc[1])
        dn = math.hypot(*d)
        contact = (p8[0] - 18 * d[0] / dn, p8[1] - 18 * d[1] / dn)
        # 1.5 units off the line's middle: on the 4-wide shot line, beside the thin
        # aim line that the shot geometry draws along it from the cue ball's centre.
        line_probes = [perpendicular(pc, contact, lerp(pc, contact, t), 1.5) for t in (0.1, 0.9)]
        ahead_of_contact = along(contact, (d[0] / dn, d[1] / dn), 6)
        stroke_pts = [(cx + 136 + 48 * t + 14 * math.sin(math.pi * t), cy - 60 + 85 * t)
                      for t in [i / 8 for i in range(9)]]
        stroke_probes = stroke_pts[5:]
        note_text = "Cut the 8 to the corner, cue ball to the rail"
        note_box = (cx - 146, cy - 20, cx + 144, cy + 20)  # where the note's glyphs fall
        beside_note = (cx + 168, cy - 16, cx + 232, cy + 16)  # beyond the 320 wrap width
        shade_spot = (cx - 60, cy + 102)
        guide_h = (p8[0] - 100, p8[1])  # on the horizontal guide, left of the ball
        guide_v = (p8[0], p8[1] + 90)  # on the vertical guide, below the ball

        # 1. Title screen.
        self.expect("title screen shows 'Create New'", "01-title", app, [
            ("the 'Create New' button: dark letters on a light button",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58),
                         lambda v: is_dark(v) or is_light(v), 0.6, what="dark or light")),
            ("dark letters inside the button",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
        ], timeout=10)

        # 2. "Create New" opens the board in the move mode, panel hidden.
        person.tap(at.create_new)
        base = self.expect("'Create New' opens the board", "02-board", app, [
            ("the 8 ball, dark, at its rack place",
             self.ring(app, rack(7), 9, is_dark)),
            ("the cue ball, light, at its rack place",
             self.region(app, box_around(rack(15), 5), is_light, 0.6, what="light")),
            ("the 1 ball, yellow, in the tray",
             self.pixel_is(app, (rack(0)[0] - 10, rack(0)[1]), is_yellow)),
            ("the blue cloth at the centre, no panel shade",
             self.pixel_is(app, (cx, cy - 60), is_cloth)),
        ])

        # 2b. The backdrop fills the bands beside the content area, whatever the
        #     window's shape: grey, darker at the top than at the bottom.
        if app.off_x >= 4 or app.off_y >= 4:
            self.expect("the backdrop fills both bands beside the board", "02b-bands", app,
                        self.band_checks(app))

        # 3. Drag the 8 ball out of the tray onto the table, then the cue ball.
        person.press(rack(7))
        person.move_through(path(rack(7), p8, 12))
        self.expect("guide lines cross at the 8 ball while it moves", "03-dragging-8", app, [
            ("the horizontal guide lightens the cloth left of the ball",
             self.lightened(app, base, guide_h, vertical=True)),
            ("the vertical guide lightens the cloth below the ball",
             self.lightened(app, base, guide_v, vertical=False)),
            ("the 8 ball under the finger",
             self.ring(app, p8, 7, is_dark)),
        ])
        person.release()
        person.drag(rack(15), pc, 12)
        self.expect("the 8 ball and the cue ball stay where they were dropped", "04-balls-on-table", app, [
            ("the 8 ball at its drop place",
             self.ring(app, p8, 7, is_dark)),
            ("the 8 ball at table size (18): cloth 11 units right of its centre",
             self.same_as(app, (p8[0] + 11, p8[1]), base, 14)),
            ("the cue ball at its drop place",
             self.region(app, box_around(pc, 5), is_light, 0.6, what="light")),
            ("only the half-transparent ghost 8 left in the tray (lighter than the solid ball)",
             self.brighter(app, base, (rack(7)[0] - 9, rack(7)[1]), 60)),
            ("no guide left on screen",
             self.same_as(app, guide_h, base, 6)),
        ])

        # 3b. Ghost "a", the first ghost cue ball, now on top at the cue ball's rack
        #     place, onto the table: its letter shows inside it at table size.
        ghost_a = (cx - 150, cy - 90)
        person.drag(rack(15), ghost_a, 12)
        ghost = self.expect("ghost 'a' lies on the table with its letter", "04b-ghost-a", app, [
            ("the pink letter inside the half-transparent ghost",
             self.region(app, box_around(ghost_a, 5), is_pink, 0.15, what="pink")),
            ("the ghost at table size (18): cloth 11 units right of its centre",
             self.same_as(app, (ghost_a[0] + 11, ghost_a[1]), base, 14)),
        ])
        self.crop_enlarged(app, ghost, box_around(ghost_a, 16), self.out / "04b-ghost-a-enlarged.png")

        # 3c. The 8 ball dragged off the window and let go there comes back to
        #     where it was, where it can be seen and grabbed again.
        person.press(p8)
        person.move_root(app.x - 24, app.root_px(*p8)[1])
        person.release()
        self.expect("the 8 ball let go off the window comes back to where it was",
                    "04c-off-window", app, [
            ("the 8 ball at its drop place again", self.ring(app, p8, 7, is_dark)),
            ("no guide left on screen", self.same_as(app, guide_h, base, 6)),
        ])

        # 4. Settings, then "Draw Lines": panel closes, tray balls hide.
        person.tap(settings)
        panel = self.expect("the settings button opens the panel", "05-panel", app, [
            ("the panel shade darkens the cloth",
             self.darkened(app, base, shade_spot, 0.7)),
        ])
        self.crop_window(app, panel, self.out / "panel.png")
        person.tap(lines_btn)
        line_mode = self.expect("'Draw Lines' closes the panel and hides the tray", "06-line-mode", app, [
            ("no shade over the cloth", self.same_as(app, shade_spot, base, 8)),
            ("the 1 ball hidden from the tray",
             self.pixel_is(app, (rack(0)[0] - 10, rack(0)[1]), lambda v: not is_yellow(v))),
            ("the 8 ball still on the table",
             self.ring(app, p8, 7, is_dark)),
            ("the cue ball still on the table",
             self.region(app, box_around(pc, 5), is_light, 0.6, what="light")),
        ])

        # 5. A shot line from the cue ball to the contact point by the 8 ball.
        person.press(pc)
        person.move_through(path(pc, contact, 14))
        time.sleep(0.25)  # the target fades in over 200 ms
        self.expect("the spinning target shows under the finger", "07-aiming", app, [
            ("the target picture around the finger",
             self.region(app, box_around(contact, 14), changed, 0.08, ref=line_mode,
                         what="changed")),
        ])
        person.release()
        time.sleep(0.3)  # the target fades out over 200 ms
        shot_line = self.expect("the shot line lies from the cue ball to the 8 ball", "08-shot-line", app, [
            *[(f"the line's tint (0, 0.3, 0.3) at 50/255 over the cloth at {i}",
               self.blended(app, line_mode, p, (0, 76.5, 76.5), 50 / 255))
              for i, p in zip(("its first tenth", "its last tenth"), line_probes)],
            ("cloth untouched 10 units beside the line",
             self.same_as(app, perpendicular(pc, contact, line_probes[0], 10), line_mode, 6)),
            # Beside the line's end, 6 ahead of it and 12 to the side higher on the
            # screen: inside the target's picture, clear of the ghost ball, the 8 ball
            # and the geometry's lines, and of the angle's text on either side.
            ("the target faded out around the line's end",
             self.region(app, box_around(perpendicular(pc, contact, ahead_of_contact, -12), 3),
                         changed, 0, 0.05, ref=line_mode, what="changed")),
        ])

        # 6. A note: the comment button opens the box, typing fills it, the button
        #    closes it, and the note shows across the table.
        run(["xdotool", "windowfocus", "--sync", app.window_id], app.env, check=False, timeout=5)
        person.tap(comment)
        self.expect("the comment button opens the note box", "09-note-box", app, [
            ("the half-transparent box lightens the table inside its 400 x 200 area",
             self.brighter(app, shot_line, (cx - 180, cy - 80), 60)),
            ("and ends at its edge",
             self.same_as(app, (cx - 212, cy - 80), shot_line, 8)),
        ])
        person.type_text(note_text)
        person.tap(comment)
        noted = self.expect("the note shows across the table once the box is closed", "10-note", app, [
            ("the box closed again", self.same_as(app, (cx - 180, cy - 80), shot_line, 8)),
            ("the note's glyphs darken the table around the centre",
             self.region(app, note_box, darker, 0.04, ref=shot_line, what="darkened")),
            ("the note wrapped at 320: nothing beyond it",
             self.region(app, beside_note, darker, 0, 0.002, ref=shot_line, what="darkened")),
        ], timeout=2.0)
        log = Path(app.log_path).read_text(errors="replace")
        if note_text not in log.splitlines():
            raise StepFailed(f"the note box did not echo the typed text {note_text!r} on the console; see {app.log_path}")

        # 7. Save: a PNG of the window appears and "Success" confirms it.
        pictures = home / "Pictures" / "Shotboard"
        person.tap(save)
        alert, _ = self.wait_alert(app, "Success", "Screen Capture Saved to Library",
                                   "11-save-success", noted)
        alert = alert.path
        files = sorted(pictures.glob("*.png")) if pictures.is_dir() else []
        if len(files) != 1 or not re.fullmatch(r"shotboard-\d{8}-\d{6}\.png", files[0].name):
            raise StepFailed(f"expected one shotboard-YYYYMMDD-HHMMSS.png in {pictures} after the save; "
                             f"found {[f.name for f in files]} (screenshot {alert})")
        saved_copy = self.out / "11-saved.png"
        shutil.copy(files[0], saved_copy)
        saved = Picture(saved_copy, app.env)
        if (saved.w, saved.h) != (app.w, app.h):
            raise StepFailed(f"the saved picture {saved_copy} is {saved.w}x{saved.h}, the window {app.w}x{app.h}")
        self.check_saved(app, saved, noted, [
            ("the 8 ball", p8), ("the cue ball", pc),
            ("the shot line", line_probes[0]), ("the shot line", line_probes[1]),
            ("the save button", (save[0] - 10, save[1])),
        ], note_box, shot_line)
        self.close_alert(app, "Success", "11-sheet-closed", noted, "Return")
        self.passed.append(("the save writes the window as a PNG and 'Success' shows; Return closes it",
                            f"{alert.name}, {saved_copy.name}",
                            ["one file named shotboard-YYYYMMDD-HHMMSS.png", "the window's pixel size",
                             "balls, line, note and toolbar as on screen",
                             "the sheet found by its pixels and its words, gone after Return"]))

        # 8. "Draw" and a stroke: the cue ball's path after contact.
        person.tap(settings)
        person.tap(draw_btn)
        person.press(stroke_pts[0])
        person.move_through(stroke_pts[1:], pause=0.04)
        person.release()
        stroked = self.expect("'Draw' and a stroke leave a black mark", "12-stroke", app, [
            *[(f"the stroke, black, at its point {i + 5}", self.pixel_is(app, p, lambda v: max(v) < 50))
              for i, p in enumerate(stroke_probes)],
            ("no panel shade", self.same_as(app, shade_spot, base, 8)),
        ])
        self.crop_window(app, stroked, self.out / "board.png")

        # 9. Zoom in, pan twice, drag the cue ball while zoomed, zoom out.
        person.tap(magnifier)
        pan = (0.0, 0.0)
        pan_start = (cx + 144, cy + 90)  # cloth at zoom 2: table point (200, 125)
        for step in [(-40, -140), (-40, -140)]:
            person.drag(pan_start, (pan_start[0] + step[0], pan_start[1] + step[1]), 10)
            pan = (pan[0] + step[0], pan[1] + step[1])

        def zoomed(p):
            return (2 * p[0] + pan[0], 2 * p[1] + pan[1])

        self.expect("zoom doubles the table layer and the drag pans it", "13-zoomed-panned", app, [
            ("the cue ball at 2p + pan",
             self.region(app, box_around(zoomed(pc), 8), is_light, 0.6, what="light")),
            ("at twice its size: still ball 14 units right of its centre",
             self.pixel_is(app, (zoomed(pc)[0] + 14, zoomed(pc)[1]), is_light)),
            ("the shot line at 2p + pan, darker and bluer-green than the cloth beside it",
             self.line_over_cloth(app, zoomed(line_probes[0]), perpendicular(
                 zoomed(pc), zoomed(contact), zoomed(line_probes[0]), 16))),
        ])
        moved_to_screen = (zoomed(pc)[0] + 60, zoomed(pc)[1] + 40)  # away from the line
        pc2 = ((moved_to_screen[0] - pan[0]) / 2, (moved_to_screen[1] - pan[1]) / 2)
        person.drag(zoomed(pc), moved_to_screen, 10)
        self.expect("a ball dragged while zoomed follows the finger", "14-zoomed-drag", app, [
            ("the cue ball where the finger let go",
             self.region(app, box_around(moved_to_screen, 8), is_light, 0.6, what="light")),
            ("gone from where it was",
             self.pixel_is(app, (zoomed(pc)[0] + 10, zoomed(pc)[1] + 10),
                           lambda v: not is_light(v))),
        ])
        person.tap(magnifier)
        zoomed_out = self.expect(
            "zooming out shows the whole table, the cue ball moved by half the finger's travel",
            "15-zoomed-out", app, [
            ("the cue ball at its new table place",
             self.region(app, box_around(pc2, 5), is_light, 0.6, what="light")),
            ("the 8 ball where it was", self.ring(app, p8, 7, is_dark)),
            ("the shot line where it was", self.same_as(app, line_probes[1], shot_line, 10)),
            ("the stroke where it was", self.same_as(app, stroke_probes[-1], stroked, 10)),
            ("the note back on the table",
             self.region(app, note_box, darker, 0.04, ref=shot_line, what="darkened")),
        ])

        # 9a. Ctrl+Z takes back the newest change, the cue ball's move in the
        # zoomed view; Ctrl+Shift+Z does it again.
        person.key("ctrl+z")
        self.expect("Ctrl+Z takes back the ball's move", "15a-ball-move-undone", app, [
            ("the cue ball back where it was before the zoom",
             self.region(app, box_around(pc, 5), is_light, 0.6, what="light")),
            ("none at its new place", self.pixel_is(app, pc2, lambda v: not is_light(v))),
            ("the 8 ball where it was", self.ring(app, p8, 7, is_dark)),
            ("the stroke where it was", self.same_as(app, stroke_probes[-1], stroked, 10)),
        ])
        person.key("ctrl+shift+z")
        self.expect("Ctrl+Shift+Z moves it again", "15b-ball-move-redone", app, [
            ("the whole board as before the undo, on a 16-unit grid",
             self.grid_matches(app, zoomed_out, 16, 0.995)),
        ])

        # 10. "Undo All (Reset)": balls back in the rack, stroke, line and note gone;
        # the banner "Board cleared" offers to undo it.
        time.sleep(0.2)
        person.tap(settings)
        person.tap(reset_btn)
        banner = (cx - 118, cy + 48, cx + 118, cy + 92)
        banner_undo = (cx + 74, cy + 70)

        def cleared_checks(banner_shows):
            def seen(p):  # the banner covers what lies beneath it
                return not banner_shows or not (banner[0] <= p[0] <= banner[2]
                                                and banner[1] <= p[1] <= banner[3])
            return [
                ("the 8 ball back at its rack place", self.same_as(app, rack(7), base, 16)),
                ("the cue ball back at its rack place", self.same_as(app, rack(15), base, 16)),
                *[("no 8 ball on the table", self.same_as(app, p, base, 10)) for p in [p8] if seen(p)],
                *[("no cue ball on the table", self.same_as(app, p, base, 10))
                  for p in [pc2] if seen(p)],
                *[("no shot line", self.same_as(app, p, base, 8)) for p in line_probes if seen(p)],
                *[("no stroke", self.same_as(app, p, base, 8)) for p in stroke_probes if seen(p)],
                ("no note",
                 self.region(app, note_box, darker, 0, 0.002, ref=base, what="darkened")),
                ("the panel closed", self.same_as(app, shade_spot, base, 8)),
            ]
        self.expect("'Undo All (Reset)' racks the balls, clears the sketch and says so",
                    "16-reset", app, [
            *cleared_checks(True),
            ("the banner: a dark bar over the table",
             self.region(app, (banner[0] + 4, banner[1] + 4, banner[0] + 40, banner[3] - 4),
                         lambda v: max(v) < 60, 0.8, what="dark")),
            ("its 'Board cleared' in white",
             self.region(app, (cx - 100, cy + 62, cx - 10, cy + 78), is_light, 0.08, 0.6,
                         what="light")),
            ("its 'Undo' in yellow",
             self.region(app, box_around(banner_undo, 10), is_yellow, 0.05, what="yellow")),
        ])
        person.tap(banner_undo)
        restored = [
            ("the banner gone, the board as before the reset, on a 16-unit grid",
             self.grid_matches(app, zoomed_out, 16, 0.995)),
            ("the 8 ball back on the table", self.ring(app, p8, 7, is_dark)),
            ("the note back on the table",
             self.region(app, note_box, darker, 0.04, ref=base, what="darkened")),
        ]
        self.expect("the banner's Undo takes the reset back", "17-reset-undone-by-banner", app,
                    restored)

        # Again, and Ctrl+Z takes it back; Ctrl+Y resets once more (no banner then).
        person.tap(settings)
        person.tap(reset_btn)
        self.expect("a second reset", "18-reset-again", app, cleared_checks(True))
        person.key("ctrl+z")
        self.expect("Ctrl+Z takes the reset back", "19-reset-undone-by-key", app, restored)
        person.key("ctrl+y")
        self.expect("Ctrl+Y resets again", "20-reset-redone", app, [
            *cleared_checks(False),
            ("the board as it opened, on a 16-unit grid", self.grid_matches(app, base, 16, 0.98)),
        ])
        app.stop()

    def shot_geometry(self, display):
        """A 30° cut laid with the mouse: the ghost ball, the angle's text and the
        object ball's path show on both cloths and in the saved picture; a dragged
        ball's place in diamonds shows beside it."""
        app, home = self.start_app(display, "geometry")
        person = Person(app)
        cx, cy = app.cx, app.cy
        at = Places(cx, cy)
        self.expect("title screen of the geometry run", "30-title", app, [
            ("dark letters on the 'Create New' button",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        base = self.expect("the board of the geometry run", "31-board", app, [
            ("the cue ball at its rack place",
             self.region(app, box_around(at.rack(15), 5), is_light, 0.6, what="light")),
        ])

        # The plan: the cue ball lower left, the line rising to the right, and the
        # 8 ball 18 from the contact point at 30° above the line.
        aim = (2 / math.sqrt(5), -1 / math.sqrt(5))
        cue_plan = (cx - 140, cy + 60)
        ghost_plan = (cue_plan[0] + 150 * aim[0], cue_plan[1] + 150 * aim[1])
        up = rotate(aim, -30)
        eight_plan = (ghost_plan[0] + 18 * up[0], ghost_plan[1] + 18 * up[1])
        end_plan = (cue_plan[0] + 110 * aim[0], cue_plan[1] + 110 * aim[1])

        # The 8 ball dragged there: while it is held, its place in diamonds shows
        # above it; after the release, nothing.
        label_box = (eight_plan[0] - 22, eight_plan[1] - 24, eight_plan[0] + 22, eight_plan[1] - 12)
        person.press(at.rack(7))
        person.move_through(path(at.rack(7), eight_plan, 12))
        self.expect("a dragged ball's place in diamonds shows above it (blue cloth)",
                    "32-diamonds-blue", app, [
            ("light glyphs above the ball",
             self.region(app, label_box, is_figure, 0.04, what="light")),
        ])
        person.release()
        person.drag(at.rack(15), cue_plan, 12)
        self.expect("the label hides when the drag ends", "33-balls-placed", app, [
            ("no glyphs above the 8 ball",
             self.region(app, label_box, is_figure, 0, 0.005, what="light")),
        ])
        # Where the app has the balls: each moved by the finger's travel in whole
        # pixels, as the mouse went.
        eight = moved_by(app, at.rack(7), eight_plan)
        cue = moved_by(app, at.rack(15), cue_plan)

        # The line's end: of the pixels around the plan, the one that makes the
        # cut nearest 30° from where the balls really lie, as a careful player aims.
        start = snapped(app, cue_plan)
        rx, ry = (round(v) for v in app.root_px(*end_plan))
        ends = [((px - app.x - app.off_x) / app.scale, (py - app.y - app.off_y) / app.scale)
                for px in range(rx - 3, rx + 4) for py in range(ry - 3, ry + 4)]
        figures = [(shot_figure(cue, e, eight), e) for e in ends]
        figure, end = min(((f, e) for f, e in figures if f), key=lambda fe: abs(fe[0][1] - 30))
        if math.hypot(cue[0] - start[0], cue[1] - start[1]) > 9:
            raise StepFailed("the mouse's line does not start on the cue ball")
        ghost, degrees, label_dir = figure
        person.tap(at.settings)
        person.tap(at.lines)
        person.press(cue_plan)
        person.move_through(path(cue_plan, end, 14))
        person.release()
        time.sleep(0.3)  # the target fades out
        font = self.font_path()
        blue = self.expect("a 30° cut shows its ghost ball, path and angle (blue cloth)",
                           "34-cut-blue", app, [
            ("the ghost ball's dashes at radius 9 about the contact point",
             self.ghost_ring(app, ghost)),
            ("the object ball's path, light, 40 units out from the 8 ball",
             self.pixel_near(app, (eight[0] + 40 * up[0], eight[1] + 40 * up[1]), is_figure)),
            (f"the text '30°' (±1°) beside the ghost ball; {degrees:.2f}° from the mouse's pixels",
             self.cut_text(app, ghost, label_dir, font, {29, 30, 31})),
        ])

        # The paths the balls' centres follow: the 8 ball's up to the top rail one
        # radius inside its cushion line, then back, dashed, at the angle it came;
        # the rolling cue ball's, dotted, at the carom angle from the line of travel
        # toward the tangent line's side.
        paths = figure_paths(cue, end, eight, ghost, cy)
        self.expect("a 30° cut with its rolling path and the 8 ball's bank", "34b-paths", app, [
            ("the 8 ball's path meets the top rail one radius inside the cushion line",
             self.pixel_near(app, along(paths.bounce, paths.object_in, -3), is_figure)),
            ("the reflected leg, dashed: a dash 3 units after the rebound",
             self.pixel_near(app, along(paths.bounce, paths.object_out, 3), is_figure)),
            ("and a gap 8 units after it",
             self.region(app, box_around(along(paths.bounce, paths.object_out, 8), 0.5),
                         is_figure, 0, 0.01, what="light")),
            ("a dash 13 units after it",
             self.pixel_near(app, along(paths.bounce, paths.object_out, 13), is_figure)),
            (f"the rolling path's dots at {paths.carom:.1f}° from the aim, 25 and 30 units out",
             lambda pic: (all(figure_near(pic, app.root_px(*along(ghost, paths.rolling, k)))
                              for k in (25, 30)), "dots")),
            ("and cloth between its dots",
             self.region(app, box_around(along(ghost, paths.rolling, 27.5), 0.5), is_figure, 0,
                         0.01, what="light")),
        ])

        # The other cloth: the same figure reads there too.
        person.tap(at.settings)
        person.tap(at.table_green)
        person.tap(at.settings)
        self.expect("the figure on the green cloth", "35-cut-green", app, [
            ("the cloth is green now", self.pixel_is(app, (cx, cy - 60), is_green_cloth)),
            ("the ghost ball's dashes", self.ghost_ring(app, ghost)),
            ("the text '30°' (±1°)", self.cut_text(app, ghost, label_dir, font, {29, 30, 31})),
        ])
        person.tap(at.settings)
        person.tap(at.move)
        one = (cx - 150, cy - 60)  # where no path of the figure runs
        label_one = (one[0] - 22, one[1] - 24, one[0] + 22, one[1] - 12)
        person.press(at.rack(0))
        person.move_through(path(at.rack(0), one, 12))
        self.expect("a dragged ball's place in diamonds (green cloth)", "36-diamonds-green", app, [
            ("light glyphs above the ball", self.region(app, label_one, is_figure, 0.04, what="light")),
        ])
        person.release()
        ready = self.expect("the label hides when that drag ends", "37-before-save", app, [
            ("no glyphs above the 1 ball", self.region(app, label_one, is_figure, 0, 0.005, what="light")),
        ])

        # The saved picture teaches the shot too.
        pictures = home / "Pictures" / "Shotboard"
        person.tap(at.save)
        alert, _ = self.wait_alert(app, "Success", "Screen Capture Saved to Library",
                                   "38-save-success", ready)
        files = sorted(pictures.glob("*.png")) if pictures.is_dir() else []
        if len(files) != 1:
            raise StepFailed(f"expected one picture in {pictures}; found {[f.name for f in files]} "
                             f"(screenshot {alert.path})")
        saved_copy = self.out / "38-saved.png"
        shutil.copy(files[0], saved_copy)
        saved = Picture(saved_copy, app.env)
        window = WindowView(app)
        bad = [what for what, fn in [
            ("the ghost ball", self.ghost_ring(window, ghost)),
            ("the text '30°'", self.cut_text(window, ghost, label_dir, font, {29, 30, 31})),
        ] if not fn(saved)[0]]
        if bad:
            raise StepFailed(f"the saved picture {saved_copy} lacks {', '.join(bad)}")
        self.close_alert(app, "Success", "39-sheet-closed", ready, "Return")
        self.passed.append(("the saved picture holds the ghost ball and the angle", saved_copy.name,
                            ["the ghost ball's dashes", "the text '30°' (±1°)"]))
        app.stop()

    # ---- the shot geometry's probes

    def font_path(self):
        for base in (self.binary.parent, Path(__file__).resolve().parents[2]):
            font = base / "assets" / "fonts" / "DejaVuSans.ttf"
            if font.is_file():
                return font
        raise StepFailed("assets/fonts/DejaVuSans.ttf not found beside the binary or in the source tree")

    def ghost_ring(self, app, centre):
        """The dashed circle of radius 9: of 64 points round it, dashes and gaps
        alike, at least a third are light, and inside it (radius 4) at most the
        four where the aim line comes in and the tangent line and the rolling
        path leave the centre."""
        def fn(pic):
            ring = [figure_near(pic, app.root_px(centre[0] + 9 * math.cos(a), centre[1] + 9 * math.sin(a)))
                    for a in [i * math.pi / 32 for i in range(64)]]
            inside = [is_figure(pic.px(*app.root_px(centre[0] + 4 * math.cos(a), centre[1] + 4 * math.sin(a))))
                      for a in [i * math.pi / 8 for i in range(16)]]
            f = sum(ring) / len(ring)
            return f >= 1 / 3 and sum(inside) <= 4, \
                f"{f:.0%} of the ring light, {sum(inside)} of 16 points inside it, about content ({centre[0]:.1f},{centre[1]:.1f})"
        return fn

    def pixel_near(self, app, p, pred):
        def fn(pic):
            ok = figure_near(pic, app.root_px(*p)) if pred is is_figure else pred(pic.px(*app.root_px(*p)))
            return ok, f"{fmt(pic.px(*app.root_px(*p)))} at content ({p[0]:.0f},{p[1]:.0f})"
        return fn

    def cut_text(self, app, ghost, direction, font, accepted):
        """Reads the angle beside the ghost ball by matching the app's own font,
        rendered at the same pixel size, for every angle from 0° to 90°."""
        size = int(round(10 * app.scale))
        templates = glyph_templates(font, size, app.env, self.tmp)

        def fn(pic):
            guess = (ghost[0] + direction[0] * 21, ghost[1] + direction[1] * 21)
            x0, y0 = app.root_px(guess[0] - 22, guess[1] - 14)
            x1, y1 = app.root_px(guess[0] + 22, guess[1] + 14)
            patch = lightness(pic, int(x0), int(y0), int(x1), int(y1))
            # Where the text stands, found with one angle of the accepted ones;
            # then every angle is tried there.
            _, centre = best_match(patch, templates[sorted(accepted)[len(accepted) // 2]])
            if centre is None:
                return False, "no room for the text in the probed box"
            scores = {k: best_match(patch, t, centre)[0] for k, t in templates.items()}
            ranked = sorted(scores, key=scores.get, reverse=True)
            best = ranked[0]
            return best in accepted and scores[best] > 0.6, \
                f"reads {best}° (match {scores[best]:.2f}; next {ranked[1]}° at {scores[ranked[1]]:.2f})"
        return fn

    def failed_save(self, display):
        def block_pictures(home):
            (home / "Pictures").write_text("a file where the pictures folder would be\n")

        app, home = self.start_app(display, "failed-save", block_pictures)
        person = Person(app)
        cx, cy = app.cx, app.cy
        at = Places(cx, cy)
        self.expect("title screen of the second run", "20-title", app, [
            ("dark letters on the 'Create New' button",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        self.expect("the board of the second run", "21-board", app, [
            ("the cue ball at its rack place",
             self.region(app, box_around(at.rack(15), 5), is_light, 0.6, what="light")),
        ])
        board = self.shoot("21-board-before-save", app)
        person.tap(at.save)
        shot, _ = self.wait_alert(app, "Save Failed", "could not be saved", "22-save-failed", board)
        shot = shot.path
        library = home / LIBRARY  # the autosave's sketches, not pictures
        written = [str(p.relative_to(home)) for p in home.rglob("*")
                   if p.is_file() and p != home / "Pictures" and library not in p.parents
                   and ".cache" not in p.relative_to(home).parts]
        if written:
            raise StepFailed(f"expected no file after the failed save; found {written} (screenshot {shot})")
        self.close_alert(app, "Save Failed", "23-sheet-closed", board, "a click on OK")
        person.tap(at.settings)
        self.expect("the board takes touches again: settings opens the panel", "24-panel-after-alert", app, [
            ("the panel shade darkens the cloth",
             self.darkened(app, board, (cx - 60, cy + 102), 0.7)),
        ])
        self.passed.append(("an unwritable pictures folder gives 'Save Failed' and no file", shot.name,
                            ["the 'Save Failed' sheet found by its pixels and its words",
                             "no file written under HOME (caches and the kept sketch aside)",
                             "the sheet gone after a click on OK, and the board takes touches"]))
        app.stop()

    # ---- more probes

    def ring(self, app, p, r, pred):
        """pred holds at the four points r units left, right, above and below p:
        the black band of the 8 ball lies around its white number disc."""
        pts = [(p[0] - r, p[1]), (p[0] + r, p[1]), (p[0], p[1] - r), (p[0], p[1] + r)]

        def fn(pic):
            vals = [pic.px(*app.root_px(*q)) for q in pts]
            return all(pred(v) for v in vals), f"{', '.join(fmt(v) for v in vals)} around content ({p[0]:.0f},{p[1]:.0f})"
        return fn

    def lightened(self, app, ref, p, vertical):
        """A thin light line crosses p: within 3 pixels across it, the red channel
        (low on the blue cloth) rose by at least 12 over the earlier screenshot."""
        def fn(pic):
            rx, ry = app.root_px(*p)
            best = 0
            for k in range(-3, 4):
                x, y = (rx, ry + k) if vertical else (rx + k, ry)
                best = max(best, pic.px(x, y)[0] - ref.px(x, y)[0])
            return best >= 12, f"red up by {best} at most near content ({p[0]:.0f},{p[1]:.0f})"
        return fn

    def darkened(self, app, ref, p, factor):
        want = brightness(ref.px(*app.root_px(*p)))

        def fn(pic):
            v = pic.px(*app.root_px(*p))
            return brightness(v) < want * factor, f"{fmt(v)}, earlier brightness {want} in {ref.path.name}"
        return fn

    def brighter(self, app, ref, p, by):
        want = brightness(ref.px(*app.root_px(*p)))

        def fn(pic):
            v = pic.px(*app.root_px(*p))
            return brightness(v) >= want + by, f"{fmt(v)} at content ({p[0]:.0f},{p[1]:.0f}), earlier brightness {want} in {ref.path.name}"
        return fn

    def blended(self, app, ref, p, colour, alpha, tol=12):
        under = ref.px(*app.root_px(*p))
        want = tuple(round(u * (1 - alpha) + c * alpha) for u, c in zip(under, colour))

        def fn(pic):
            v = pic.px(*app.root_px(*p))
            return near(v, want, tol), f"{fmt(v)} at content ({p[0]:.0f},{p[1]:.0f}); {fmt(want)} expected over {fmt(under)}"
        return fn

    def line_over_cloth(self, app, on, off):
        def fn(pic):
            a, b = pic.px(*app.root_px(*on)), pic.px(*app.root_px(*off))
            ok = a[2] <= b[2] - 12 and a[0] <= b[0]
            return ok, f"{fmt(a)} on the line, {fmt(b)} beside it"
        return fn

    def continue_and_reopen(self, display):
        """A sketch outlives a killed app ("Continue" brings it back), and a saved
        picture opened from the command line brings its sketch back for editing."""
        app, home = self.start_app(display, "continue")
        person = Person(app)
        cx, cy = app.cx, app.cy
        at = Places(cx, cy)
        below = (cx - 60, cy + 117, cx + 60, cy + 133)  # where "Continue" would be
        self.expect("a first run offers no 'Continue'", "30-title-first", app, [
            ("dark letters on 'Create New'",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
            ("nothing dark under it", self.region(app, below, is_dark, 0, 0.001, what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        person.tap(at.settings)
        person.tap(at.lines)
        person.drag((cx - 120, cy + 60), (cx + 40, cy - 50), steps=8)
        person.tap(at.settings)
        person.tap(at.draw)
        person.drag((cx - 60, cy - 70), (cx + 120, cy + 20), steps=12)
        person.tap(at.settings)
        person.tap(at.move)
        p8 = (cx + 100, cy - 60)
        person.drag(at.rack(7), p8)  # the last change: a drag that ends...
        time.sleep(1.1)  # ...and 1.1 s later the app is killed
        before = self.shoot("31-before-kill", app)
        app.proc.kill()
        app.proc.wait()
        app.log.close()
        sketches = list((home / LIBRARY).glob("s-*.json"))
        if len(sketches) != 1:
            raise StepFailed(f"no kept sketch in {home / LIBRARY} 1.1 s after the last drag: {sketches}")
        kept = sketches[0]
        self.passed.append(("the sketch is kept 1.1 s after a drag ends, and the app killed",
                            before.path.name, [f"{kept.relative_to(home)} exists", "SIGKILL"]))

        app, _ = self.start_app(display, "continue-2", home=home)
        person = Person(app)
        self.expect("the next run offers 'Continue' under 'Create New'", "32-title-continue", app, [
            ("'Create New': dark letters on a light button",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_light, 0.4, what="light")),
            ("'Continue': dark letters on a light button",
             self.region(app, below, is_light, 0.4, what="light")),
            ("dark letters of 'Continue'", self.region(app, below, is_dark, 0.05, what="dark")),
        ], timeout=10)
        person.tap(at.continue_)
        continued = self.expect("'Continue' shows the board as it was before the kill", "33-continued", app, [
            ("the 8 ball where it was dragged", self.ring(app, p8, 6, is_dark)),
            ("the board as before the kill, on a 16-unit grid",
             self.grid_matches(app, before, 16, 0.99)),
        ])

        person.tap(at.save)
        folder = home / "Pictures" / "Shotboard"
        deadline = time.time() + 5
        while time.time() < deadline and not list(folder.glob("shotboard-*.png")):
            time.sleep(0.1)
        saved = sorted(folder.glob("shotboard-*.png"))
        if len(saved) != 1:
            raise StepFailed(f"expected one saved picture in {folder}; found {saved}")
        self.wait_alert(app, "Success", "Screen Capture Saved to Library", "34-save-success",
                        continued)
        self.close_alert(app, "Success", "34-save-closed", continued, "Return")
        check = subprocess.run(["pngcheck", "-t", str(saved[0])], capture_output=True, text=True)
        (self.out / "pngcheck.txt").write_text(check.stdout + check.stderr)
        if check.returncode != 0 or "shotboard-sketch" not in check.stdout:
            raise StepFailed(f"pngcheck -t on {saved[0]}: {check.stdout}{check.stderr}")
        self.passed.append(("the saved picture carries the sketch and pngcheck finds no error",
                            "pngcheck.txt", ["pngcheck exits 0", "an iTXt 'shotboard-sketch' chunk"]))
        app.stop()

        picture = self.out / "35-saved.png"
        shutil.copy(saved[0], picture)
        app, _ = self.start_app(display, "reopen", home=home, args=[str(saved[0])])
        saved_pic = Picture(picture, app.env)

        def like_saved(pic):
            total = good = 0
            y = 8
            while y < app.ch:
                x = 8
                while x < app.cw:
                    total += 1
                    good += near(pic.px(*app.root_px(x, y)), saved_pic.px(*app.win_px(x, y)), 16)
                    x += 16
                y += 16
            f = good / total
            return f >= 0.99, f"{f:.1%} of {total} grid points as in the saved picture"

        self.expect("the saved picture named at start opens its sketch for editing", "36-reopened",
                    app, [("the board as the picture shows it, on a 16-unit grid", like_saved)],
                    timeout=10)
        app.stop()

    # ---- the sketches screen

    def ocr_line(self, app, pic, box, name):
        """The words in a content box of a screenshot, one line, read by OCR."""
        x0, y0 = app.root_px(box[0], box[1])
        x1, y1 = app.root_px(box[2], box[3])
        crop = self.out / f"{pic.path.stem}-{name}.png"
        run(["convert", str(pic.path), "-crop", f"{int(x1 - x0)}x{int(y1 - y0)}+{int(x0)}+{int(y0)}",
             "+repage", "-colorspace", "Gray", "-resize", "300%", str(crop)], app.env)
        out = run(["tesseract", str(crop), "stdout", "--psm", "7"],
                  dict(app.env, OMP_THREAD_LIMIT="1"), timeout=30)
        return " ".join(out.decode(errors="replace").split())

    def card_named(self, app, grid, i, name):
        """Card i shows `name` under its thumbnail (read by OCR, case and spaces aside)."""
        def fn(pic):
            text = self.ocr_line(app, pic, grid.name_box(i), f"card{i}")
            squash = lambda t: "".join(t.lower().split())
            return squash(name) in squash(text), f"{text!r} under card {i}"
        return fn

    def thumbnail_cloth(self, app, grid, i):
        """Card i's thumbnail shows the table: mostly blue cloth."""
        return self.region(app, grid.thumb(i), is_cloth, 0.6, what="cloth")

    def sheet_row(self, app, panel, n, k):
        """The middle of row k (0 first) of an action sheet of n rows, 36 units each,
        at the panel's foot."""
        return (app.cx, panel[1] - (n - k - 0.5) * 36)

    def open_sheet(self, app, person, at, shot, words, before):
        """Taps `at` and waits for an action sheet whose text holds every one of
        `words`; returns (panel, the sheet's text)."""
        person.tap(at)
        deadline = time.time() + 5
        seen = "no panel"
        while True:
            pic = self.shoot(shot, app)
            panel = self.find_sheet(app, pic)
            if panel:
                text = self.sheet_text(app, pic, panel)
                if all(w.lower() in text.lower() for w in words):
                    self.passed.append((f"an action sheet with {', '.join(words)}", pic.path.name,
                                        [f"panel {panel[0]:.0f}..{panel[1]:.0f}", f"text {text!r}"]))
                    return panel, text
                seen = f"panel {panel}, text {text!r}"
            if time.time() >= deadline:
                raise StepFailed(f"expected an action sheet with {words}; saw {seen} ({pic.path})")
            time.sleep(0.15)

    def sketches_screen(self, display):
        """Three sketches made on the board are found on the sketches screen, the last
        changed first; one is renamed, one duplicated, the copy deleted and brought
        back from the same screen, one exported (the picture opens its sketch again)
        and a tap on a card opens its sketch."""
        app, home = self.start_app(display, "sketches")
        person = Person(app)
        cx, cy = app.cx, app.cy
        at = Places(cx, cy)
        grid = SketchGrid(app.cw, app.ch)
        self.expect("the title", "60-title", app, [
            ("dark letters on 'Create New'",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        drills = [("Break drill", 7, (cx + 60, cy - 40)), ("Safety", 1, (cx - 120, cy - 60)),
                  ("Position play", 3, (cx + 20, cy + 50))]
        for k, (note, ball, place) in enumerate(drills):
            if k:
                person.tap(grid.card(0))  # "New Sketch"
            self.expect(f"an empty board for '{note}'", f"61-board-{k}", app, [
                ("cloth where the ball goes", self.pixel_is(app, place, is_cloth)),
            ])
            person.drag(at.rack(ball), place)
            person.tap(at.comment)
            person.type_text(note)
            person.tap(at.comment)
            self.expect(f"'{note}' across the table and the ball on it", f"62-drawn-{k}", app, [
                ("the ball off the cloth", self.ring(app, place, 4, lambda v: not is_cloth(v))),
            ])
            person.tap(at.sketches)
            self.expect(f"the sketches screen with the new sketch first ('{note}')", f"63-screen-{k}",
                        app, [
                            ("its thumbnail shows the table", self.thumbnail_cloth(app, grid, 1)),
                            (f"'{note}' under it", self.card_named(app, grid, 1, note)),
                        ], timeout=6)
        names = ["Position play", "Safety", "Break drill"]
        listed = self.expect("three sketches, the last changed first", "64-three", app, [
            (f"card {i + 1}: '{n}'", self.card_named(app, grid, i + 1, n)) for i, n in enumerate(names)
        ] + [(f"card {i + 1}'s thumbnail", self.thumbnail_cloth(app, grid, i + 1)) for i in range(3)])
        shutil.copy(listed.path, self.out / "sketches-screen.png")

        # Rename "Safety" through the card's menu.
        panel, text = self.open_sheet(app, person, grid.menu(2), "65-menu", ["Rename", "Duplicate",
                                                                          "Delete", "Cancel"], listed)
        rows = 5 if "export" in text.lower() else 4
        person.tap(self.sheet_row(app, panel, rows, 0))
        time.sleep(0.4)
        person.key("ctrl+a")
        person.type_text("Safety on the nine")
        self.shoot("66-renaming", app)
        person.key("Return")
        self.expect("the card renamed", "67-renamed", app, [
            ("card 2: 'Safety on the nine'", self.card_named(app, grid, 2, "Safety on the nine")),
            ("card 1 still 'Position play'", self.card_named(app, grid, 1, "Position play")),
        ], timeout=5)

        # Duplicate "Break drill": the copy comes first.
        panel, text = self.open_sheet(app, person, grid.menu(3), "68-menu", ["Duplicate"], listed)
        rows = 5 if "export" in text.lower() else 4
        person.tap(self.sheet_row(app, panel, rows, 1))
        self.expect("a copy of 'Break drill' first", "69-duplicated", app, [
            ("card 1: 'Break drill (copy)'", self.card_named(app, grid, 1, "Break drill (copy)")),
            ("card 4: 'Break drill'", self.card_named(app, grid, 4, "Break drill")),
            ("the copy's thumbnail", self.thumbnail_cloth(app, grid, 1)),
        ], timeout=5)

        # Delete the copy (it asks first), then bring it back from "Deleted".
        panel, text = self.open_sheet(app, person, grid.menu(1), "70-menu", ["Delete"], listed)
        rows = 5 if "export" in text.lower() else 4
        person.tap(self.sheet_row(app, panel, rows, rows - 2))
        panel, _ = self.wait_confirm(app, "71-confirm")
        person.tap(self.sheet_row(app, panel, 2, 0))
        gone = self.expect("the copy gone, 'Deleted (1)' in the header", "72-deleted", app, [
            ("card 1: 'Position play'", self.card_named(app, grid, 1, "Position play")),
            ("'Deleted (1)'", lambda pic: (lambda t: ("deleted" in t.lower(), repr(t)))(
                self.ocr_line(app, pic, (app.cw - 124, 8, app.cw - 10, 36), "deleted"))),
        ], timeout=5)
        person.tap(grid.header_right(110))
        self.expect("the deleted copy among the deleted", "73-recently-deleted", app, [
            ("'Recently Deleted'", lambda pic: (lambda t: ("recently" in t.lower(), repr(t)))(
                self.ocr_line(app, pic, (cx - 110, 8, cx + 110, 36), "title"))),
            ("card 0: 'Break drill (copy)'", self.card_named(app, grid, 0, "Break drill (copy)")),
        ], timeout=5)
        person.tap(grid.card(0))
        restored = self.expect("brought back, the copy is on the list again", "74-restored", app, [
            ("card 1: 'Break drill (copy)'", self.card_named(app, grid, 1, "Break drill (copy)")),
            ("no 'Deleted' in the header", self.region(app, (app.cw - 110, 10, app.cw - 20, 34),
                                                       is_dark, 0, 0.002, what="dark")),
        ], timeout=5)

        # Export "Safety on the nine" (third now, after the copy) from its menu.
        panel, text = self.open_sheet(app, person, grid.menu(3), "75-menu", ["Export Picture"],
                                      restored)
        rows = 5 if "export" in text.lower() else 4
        person.tap(self.sheet_row(app, panel, rows, 2))
        folder = home / "Pictures" / "Shotboard"
        deadline = time.time() + 8
        while time.time() < deadline and not list(folder.glob("shotboard-*.png")):
            time.sleep(0.1)
        exported = sorted(folder.glob("shotboard-*.png"))
        if len(exported) != 1:
            raise StepFailed(f"expected one exported picture in {folder}; found {exported}")
        self.wait_alert(app, "Success", "Picture of the Table Saved to Library", "76-exported",
                        restored)
        person.key("Return")
        shutil.copy(exported[0], self.out / "77-exported-picture.png")
        self.passed.append(("Export Picture writes the table alone where saved pictures go",
                            "77-exported-picture.png", [str(exported[0].relative_to(home))]))

        # A tap on "Safety on the nine" opens it on the board.
        person.tap(grid.card(3))
        self.expect("'Safety on the nine' opens on the board", "78-opened", app, [
            ("its ball where it was put", self.ring(app, drills[1][2], 4, lambda v: not is_cloth(v))),
            ("no ball where the others were", self.pixel_is(app, drills[0][2], is_cloth)),
        ], timeout=5)
        app.stop()

        # The exported picture, named at start, opens its sketch for editing.
        app, _ = self.start_app(display, "sketches-2", home=home, args=[str(exported[0])])
        self.expect("the exported picture opens its sketch on the board", "79-reopened", app, [
            ("its ball where it was put", self.ring(app, drills[1][2], 4, lambda v: not is_cloth(v))),
            ("no ball where the others were", self.pixel_is(app, drills[0][2], is_cloth)),
        ], timeout=10)
        app.stop()

    def board_export(self, display):
        """Export Picture from the board's panel: the table alone, 2,000 pixels
        wide, the note in a band under it with the spin marker's inset, written
        where saved pictures go; named at start, the picture opens its sketch."""
        app, home = self.start_app(display, "board-export")
        person = Person(app)
        at = Places(app.cx, app.cy)
        cx, cy = app.cx, app.cy
        p8 = (cx + 100, cy - 60)
        person.tap(at.create_new)
        time.sleep(0.5)
        person.drag(at.rack(7), p8, steps=12)
        run(["xdotool", "windowfocus", "--sync", app.window_id], app.env, check=False, timeout=5)
        person.tap(at.comment)
        time.sleep(0.3)
        person.type_text("Stun the 8 into the corner")
        person.tap(at.comment)
        # Follow marked on the spin picture: the dot moved up from its start.
        person.drag((cx + 180, cy + 145), (cx + 184, cy + 128), steps=6)
        time.sleep(0.4)
        person.tap(at.settings)
        time.sleep(0.4)
        before = self.shoot("90-export-panel", app)
        person.tap((cx - 62 + 129 / 2, cy / 5 + 42.75 / 2))  # "Export Picture"
        folder = home / "Pictures" / "Shotboard"
        deadline = time.time() + 8
        while time.time() < deadline and not list(folder.glob("shotboard-*.png")):
            time.sleep(0.1)
        exported = sorted(folder.glob("shotboard-*.png"))
        if len(exported) != 1:
            raise StepFailed(f"expected one exported picture in {folder}; found {exported}")
        self.wait_alert(app, "Success", "Picture of the Table", "91-board-exported", before)
        person.key("Return")
        shutil.copy(exported[0], self.out / "92-board-exported-picture.png")
        pic = Picture(exported[0], app.env)
        table_rows = pic.w * 260 // 500
        band = [pic.px(x, y) for y in range(table_rows + 4, pic.h - 4, 3) for x in range(0, pic.w, 5)]
        dark = sum(1 for v in band if is_dark(v)) / max(len(band), 1)
        # The 8 ball: 4 pixels a unit from the table's corner (cx - 250, cy - 130).
        eight = pic.px((p8[0] - (cx - 250)) * 4, (p8[1] - (cy - 130)) * 4)
        if pic.w != 2000 or pic.h <= table_rows or not (0.002 < dark < 0.3) or not is_dark(eight):
            raise StepFailed(f"expected the table 2000 wide, a band with dark caption and inset "
                             f"below its {table_rows} rows and the 8 ball at its place; got "
                             f"{pic.w}x{pic.h}, {dark:.2%} dark in the band, {fmt(eight)} at the 8")
        self.passed.append(("Export Picture in the board's panel writes the table alone",
                            "92-board-exported-picture.png",
                            [f"{pic.w}x{pic.h}, the band under the table's {table_rows} rows "
                             f"{dark:.1%} dark (caption and inset)", f"{fmt(eight)} at the 8 ball"]))
        app.stop()

        app, _ = self.start_app(display, "board-export-2", home=home, args=[str(exported[0])])
        self.expect("the exported picture named at start opens its sketch", "93-board-reopened", app, [
            ("the 8 ball where it was put", self.ring(app, p8, 4, lambda v: not is_cloth(v))),
            ("no 8 ball in the tray", self.pixel_is(app, at.rack(7), lambda v: not is_dark(v))),
        ], timeout=10)
        app.stop()

    def wait_confirm(self, app, shot):
        """The delete's own sheet: two rows under a question."""
        deadline = time.time() + 5
        while True:
            pic = self.shoot(shot, app)
            panel = self.find_sheet(app, pic)
            if panel:
                text = self.sheet_text(app, pic, panel)
                if "brought back" in text.lower():
                    self.passed.append(("deleting asks first", pic.path.name, [f"text {text!r}"]))
                    return panel, text
            if time.time() >= deadline:
                raise StepFailed(f"expected the sheet that asks before deleting ({pic.path})")
            time.sleep(0.15)

    def sketch_files(self, home):
        """The library's sketches under `home`, by name, with their bytes."""
        return {p.name: p.read_bytes() for p in (home / LIBRARY).glob("s-*.json")}

    def wait_saved(self, home, before, what, timeout=3):
        """Waits for the library's files to differ from `before`; gives them."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            now = self.sketch_files(home)
            if now != before:
                time.sleep(0.2)  # a write in flight lands whole
                return self.sketch_files(home)
            time.sleep(0.05)
        raise StepFailed(f"{what}: nothing written into {home / LIBRARY} within {timeout} s")

    def two_windows(self, display):
        """Two windows of the app on one data folder (an icon clicked twice): the
        second, continuing the sketch the first has open, opens a copy and says so,
        and each window writes its own file, so both sketches survive."""
        app, home = self.start_app(display, "two-windows")
        person = Person(app)
        cx, cy = app.cx, app.cy
        at = Places(cx, cy)
        self.expect("the first window's title", "40-title-first", app, [
            ("dark letters on 'Create New'",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        p8 = (cx + 100, cy - 60)
        person.drag(at.rack(7), p8)
        first = self.wait_saved(home, {}, "the first window's drag")
        if len(first) != 1:
            raise StepFailed(f"expected the first window's one sketch; found {sorted(first)}")
        [(first_name, first_bytes)] = first.items()

        second, _ = self.start_app(display, "two-windows-2", home=home)
        person2 = Person(second)
        plate = (at.continue_[0] - 40, cy + 117, at.continue_[0] + 40, cy + 133)
        self.expect("the second window, on top, offers 'Continue'", "41-title-second", second, [
            ("'Create New': a light button",
             self.region(second, (cx - 70, cy + 42, cx + 70, cy + 58), is_light, 0.4, what="light")),
            ("'Continue': dark letters on a light button",
             self.region(second, plate, is_light, 0.4, what="light")),
            ("dark letters of 'Continue'", self.region(second, plate, is_dark, 0.05, what="dark")),
        ], timeout=10)
        title = self.shoot("41-title-second-before", second)
        person2.tap(at.continue_)
        shot, _ = self.wait_alert(second, "Opened a Copy", "open in another window", "42-opened-copy",
                                  title)
        person2.key("Return")
        self.expect("once the sheet is closed, the copy shows the first window's sketch",
                    "43-copy-board", second, [
                        ("no sheet", lambda p: (self.find_sheet(second, p) is None, "a sheet")),
                        ("the 8 ball where the first window put it", self.ring(second, p8, 6, is_dark)),
                    ])
        p3 = (cx - 120, cy + 40)
        before = self.sketch_files(home)
        person2.drag(at.rack(3), p3)
        files = self.wait_saved(home, before, "the second window's drag")
        if len(files) != 2 or files.get(first_name) != first_bytes:
            raise StepFailed(f"the second window wrote over the first one's sketch: {sorted(files)}")
        copy_name = next(n for n in files if n != first_name)
        copy_bytes = files[copy_name]
        second.stop()

        # The first window goes on writing its own sketch, and the copy stays.
        before = self.sketch_files(home)
        person.drag(at.rack(5), (cx + 40, cy + 60))
        files = self.wait_saved(home, before, "the first window's later drag")
        if files.get(copy_name) != copy_bytes or files.get(first_name) == first_bytes:
            raise StepFailed(f"after the first window's drag: {sorted(files)}; the copy "
                             f"{'kept' if files.get(copy_name) == copy_bytes else 'changed'}")
        self.passed.append(("two windows on one data folder never write one file", shot.path.name,
                            ["the second window's 'Continue' opened a copy, and said so",
                             f"the second window wrote {copy_name}, the first {first_name}",
                             "both sketches survive"]))
        app.stop()

    def save_banner(self, display):
        """A sketch that cannot be kept says so on the board until a save succeeds:
        the library's folder is a file, so every write fails; once it is a folder
        again, the library's retry saves the sketch and the banner goes."""
        blocked = None

        def block_library(home):
            nonlocal blocked
            blocked = home / LIBRARY
            blocked.parent.mkdir(parents=True)
            blocked.write_text("a file where the sketches folder would be\n")

        app, home = self.start_app(display, "save-banner", block_library)
        person = Person(app)
        cx, cy = app.cx, app.cy
        at = Places(cx, cy)
        self.expect("the title with the library blocked", "50-title", app, [
            ("dark letters on 'Create New'",
             self.region(app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark, 0.05, what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        p8 = (cx + 100, cy + 20)
        person.drag(at.rack(7), p8)
        banner_box = (cx - 150, 50, cx + 150, 60)
        reddish = lambda v: v[0] > 110 and v[1] < 80 and v[2] < 80
        self.expect("a failed save shows the banner on the board", "51-banner", app, [
            ("the banner's red bar across the top", self.region(app, banner_box, reddish, 0.5, what="red")),
            ("the 8 ball where it was dragged", self.ring(app, p8, 6, is_dark)),
        ], timeout=3)
        # The board goes on working under it.
        p3 = (cx - 120, cy + 40)
        person.drag(at.rack(3), p3)
        self.expect("the board goes on while the banner shows", "52-banner-still", app, [
            ("the banner still there", self.region(app, banner_box, reddish, 0.5, what="red")),
            ("the 4 ball where it was dragged", self.ring(app, p3, 6, lambda v: not is_light(v))),
        ], timeout=3)
        blocked.unlink()
        self.expect("the retry saves the sketch and the banner goes", "53-banner-gone", app, [
            ("no banner", self.region(app, banner_box, reddish, 0, 0.02, what="red")),
        ], timeout=8)
        files = self.sketch_files(home)
        if len(files) != 1:
            raise StepFailed(f"expected the sketch saved by the retry; found {sorted(files)}")
        app.stop()
        self.passed.append(("a sketch that cannot be saved says so on the board until the retry saves it",
                            "51-banner.png", ["the banner while the folder is a file",
                                              "the board takes drags meanwhile",
                                              "saved and the banner gone once the folder can be made"]))

    def other_area(self, display):
        """A sketch saved in a window whose content area has another width (570 or
        512 units wide) opens from its picture with every ball at the same place
        on the table, not shifted by the difference in the content centre."""
        wide = content_size(*self.window) == (570, 320)
        other = (1024, 640) if wide else (1100, 600)
        app, home = self.start_app(display, "area-made")
        person = Person(app)
        at = Places(app.cx, app.cy)
        self.expect("the title of the run that makes the sketch", "40-title", app, [
            ("dark letters on 'Create New'",
             self.region(app, (app.cx - 70, app.cy + 42, app.cx + 70, app.cy + 58), is_dark, 0.05,
                         what="dark")),
        ], timeout=10)
        person.tap(at.create_new)
        # From the table's centre: the 8 ball up and right, the 1 ball frozen to
        # the bottom cushion, the cue ball lower left.
        eight, one, cue = (100, -60), (-150, 107), (-60, 70)
        for k, rel in ((7, eight), (0, one), (15, cue)):
            person.drag(at.rack(k), (app.cx + rel[0], app.cy + rel[1]), 12)

        def balls_at(a):
            c = lambda rel: (a.cx + rel[0], a.cy + rel[1])
            return [
                ("the 8 ball's black band around its centre", self.ring(a, c(eight), 6, is_dark)),
                ("the 1 ball, yellow, frozen to the bottom cushion",
                 self.pixel_is(a, (c(one)[0] - 6, c(one)[1]), is_yellow)),
                ("the cue ball, light", self.region(a, box_around(c(cue), 4), is_light, 0.6,
                                                    what="light")),
            ]
        made = self.expect(f"the balls placed on the {app.cw}-wide area", "41-made", app,
                           balls_at(app))
        person.tap(at.save)
        folder = home / "Pictures" / "Shotboard"
        self.wait_alert(app, "Success", "Screen Capture Saved to Library", "42-saved", made)
        self.close_alert(app, "Success", "42-saved-closed", made, "Return")
        saved = sorted(folder.glob("shotboard-*.png"))
        if len(saved) != 1:
            raise StepFailed(f"expected one saved picture in {folder}; found {saved}")
        app.stop()

        app, _ = self.start_app(display, "area-opened", home=home, args=[str(saved[0])],
                                window=other)
        if app.cw == content_size(*self.window)[0]:
            raise StepFailed(f"the second window ({app.w}x{app.h}) has the same content area")
        self.expect(f"opened on the {app.cw}-wide area: every ball at the same place on the "
                    f"table", "43-opened", app, balls_at(app), timeout=10)
        app.stop()

    def grid_matches(self, app, ref, step, low):
        def fn(pic):
            total = good = 0
            y = step / 2
            while y < app.ch:
                x = step / 2
                while x < app.cw:
                    rp = app.root_px(x, y)
                    total += 1
                    good += near(pic.px(*rp), ref.px(*rp), 16)
                    x += step
                y += step
            f = good / total
            return f >= low, f"{f:.1%} of {total} grid points as in {ref.path.name}"
        return fn

    def check_saved(self, app, saved, screen, probes, note_box, before_note):
        """The saved picture shows what the screen showed: at each probe, its pixel
        (window coordinates) matches the screenshot's (root coordinates)."""
        bad = []
        for what, p in probes:
            v = saved.px(*app.win_px(*p))
            want = screen.px(*app.root_px(*p))
            if not near(v, want, 12):
                bad.append(f"{what} at content ({p[0]:.0f},{p[1]:.0f}): {fmt(v)}, on screen {fmt(want)}")
        x0, y0 = app.win_px(note_box[0], note_box[1])
        x1, y1 = app.win_px(note_box[2], note_box[3])
        hits = total = 0
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                hits += darker(saved.px(x, y), before_note.px(x + app.x, y + app.y))
                total += 1
        if hits / total < 0.04:
            bad.append(f"the note: {hits / total:.1%} darkened pixels in its box")
        if bad:
            raise StepFailed(f"the saved picture {saved.path} differs from the screen {screen.path}:\n  "
                             + "\n  ".join(bad))

    # ---- the alert sheet, drawn by the app inside its window

    def find_sheet(self, app, pic):
        """The alert sheet's panel in `pic`, as (top, bottom) in content units, or
        None. The panel is a light rounded box centred on the content area: a
        column 8 units inside its left edge (the text margin) is light from its top
        to its bottom; around it the dimmed board is darker than any panel pixel."""
        x = app.cx - 127
        light, best, run_start = [], None, None
        y, step = 0.0, 0.5
        while y <= app.ch:
            v = pic.px(*app.root_px(x, y))
            if min(v) > 215 and max(v) - min(v) < 20:
                if run_start is None:
                    run_start = y
            elif run_start is not None:
                light.append((run_start, y - step))
                run_start = None
            y += step
        if run_start is not None:
            light.append((run_start, app.ch))
        merged = []  # the hairline above the buttons splits the column: join across it
        for top, bottom in light:
            if merged and top - merged[-1][1] <= 2:
                merged[-1] = (merged[-1][0], bottom)
            else:
                merged.append((top, bottom))
        for top, bottom in merged:
            if 60 <= bottom - top <= 300 and (best is None or bottom - top > best[1] - best[0]):
                best = (top, bottom)
        return best

    def sheet_text(self, app, pic, panel):
        """The words on the panel, read by OCR from the screenshot."""
        x0, y0 = app.root_px(app.cx - 135, panel[0])
        x1, y1 = app.root_px(app.cx + 135, panel[1])
        crop = pic.path.with_name(pic.path.stem + "-sheet.png")
        run(["convert", str(pic.path), "-crop", f"{int(x1 - x0)}x{int(y1 - y0)}+{int(x0)}+{int(y0)}",
             "+repage", "-colorspace", "Gray", "-resize", "200%", str(crop)], app.env)
        # One thread: on a busy machine tesseract's own threads make it ten times
        # slower (4 s against 0.3 s for a sheet), enough to miss the time limit.
        out = run(["tesseract", str(crop), "stdout", "--psm", "6"],
                  dict(app.env, OMP_THREAD_LIMIT="1"), timeout=30)
        return " ".join(out.decode(errors="replace").split())

    def wait_alert(self, app, title, message, shot, before, timeout=5):
        """Waits for the sheet titled `title` whose message contains `message`:
        the board dimmed around it, a light panel, a blue OK label at its foot, and
        the words read off the panel. Returns (screenshot, panel)."""
        deadline = time.time() + timeout
        dim_spot = (app.cx - 200, app.cy + 100)  # cloth, outside any panel
        seen = "no panel"
        while True:
            pic = self.shoot(shot, app)
            panel = self.find_sheet(app, pic)
            if panel:
                ok_box = (app.cx - 22, panel[1] - 32, app.cx + 22, panel[1] - 12)
                blue = self.fraction(pic, app, ok_box, lambda v: v[2] > v[0] + 80)
                was = brightness(before.px(*app.root_px(*dim_spot)))
                now = brightness(pic.px(*app.root_px(*dim_spot)))
                text = self.sheet_text(app, pic, panel) if blue > 0.03 else ""
                words = text.lower()
                if (blue > 0.03 and now < was * 0.75 and title.lower() in words
                        and message.lower() in words and "ok" in words.split()):
                    return pic, panel
                seen = (f"a panel from {panel[0]:.0f} to {panel[1]:.0f}, {blue:.1%} blue in the OK "
                        f"box, brightness {now} beside it (earlier {was}), text {text!r}")
            if time.time() >= deadline:
                raise StepFailed(f"expected the alert sheet {title!r} with {message!r} within "
                                 f"{timeout}s; saw {seen} (screenshot {pic.path})")
            time.sleep(0.15)

    def close_alert(self, app, title, shot, before, how):
        """Closes the sheet with Return or a click on its OK button, and checks that
        it went: the panel gone and the board beneath as it was before the alert."""
        pic = self.shoot(shot + "-before-close", app)
        panel = self.find_sheet(app, pic)
        if how == "Return":
            Person(app).key("Return")
        else:
            Person(app).tap((app.cx, panel[1] - 22))
        return self.expect(f"{how} closes the sheet {title!r}", shot, app, [
            ("no sheet", lambda p: (self.find_sheet(app, p) is None, f"panel {self.find_sheet(app, p)}")),
            ("the board as before the alert, on a 16-unit grid", self.grid_matches(app, before, 16, 0.97)),
        ])

    def band_checks(self, app):
        """In each band, near its outer edge and its inner edge, at the top and the
        bottom: grey (not the white screen), and darker at the top."""
        xs, ys = [], []
        if app.off_x >= 4:
            xs = [2, app.off_x - 2, app.w - app.off_x + 2, app.w - 3]
            ys = [app.h * 0.1, app.h * 0.9]
        else:
            xs = [app.w * 0.1, app.w * 0.9]
            ys = [2, app.off_y - 2, app.h - app.off_y + 2, app.h - 3]
        checks = []
        for x in xs:
            def fn(pic, x=x):
                top = pic.px(app.x + x, app.y + ys[0])
                bottom = pic.px(app.x + x, app.y + ys[-1])
                grey = all(max(v) - min(v) <= 6 and max(v) < 240 for v in (top, bottom))
                return (grey and brightness(top) < brightness(bottom),
                        f"{fmt(top)} at the top, {fmt(bottom)} at the bottom, window x {x:.0f}")
            checks.append((f"grey, darker at the top, at window x {x:.0f}", fn))
        return checks

    def crop_enlarged(self, app, pic, box, dest):
        """The content box of a screenshot, enlarged four times, to look at."""
        x0, y0 = app.root_px(box[0], box[1])
        x1, y1 = app.root_px(box[2], box[3])
        run(["convert", str(pic.path), "-crop", f"{int(x1 - x0)}x{int(y1 - y0)}+{int(x0)}+{int(y0)}",
             "+repage", "-scale", "400%", str(dest)], app.env)

    def crop_window(self, app, pic, dest):
        run(["convert", str(pic.path), "-crop", f"{app.w}x{app.h}+{app.x}+{app.y}", "+repage",
             str(dest)], app.env)


class WindowView:
    """Probes in window pixels, for the saved picture: the app's own mapping without
    the window's place on the screen."""

    def __init__(self, app):
        self.app, self.scale, self.env = app, app.scale, app.env

    def root_px(self, x, y):
        return self.app.win_px(x, y)


def rotate(v, degrees):
    """v turned by `degrees` on the screen (negative: counter-clockwise, y down)."""
    a = math.radians(degrees)
    return (v[0] * math.cos(a) - v[1] * math.sin(a), v[0] * math.sin(a) + v[1] * math.cos(a))


def snapped(app, p):
    """Where the app sees a mouse position: the root pixel xdotool moves to, back
    in content units."""
    rx, ry = (round(v) for v in app.root_px(*p))
    return ((rx - app.x - app.off_x) / app.scale, (ry - app.y - app.off_y) / app.scale)


def moved_by(app, start, end):
    """A ball grabbed at `start` (its centre) and let go at `end`: its new centre."""
    a, b = snapped(app, start), snapped(app, end)
    return (start[0] + b[0] - a[0], start[1] + b[1] - a[1])


def shot_figure(start, end, ball):
    """The ghost ball's centre, the cut angle and the direction to its text, worked
    out as the app does for a shot from the cue ball's centre `start` toward the
    line's `end` and one object ball."""
    dx, dy = end[0] - start[0], end[1] - start[1]
    n = math.hypot(dx, dy)
    d = (dx / n, dy / n)
    rel = (ball[0] - start[0], ball[1] - start[1])
    along = rel[0] * d[0] + rel[1] * d[1]
    off = abs(d[0] * rel[1] - d[1] * rel[0])
    if off >= 18 or along <= 0:
        return None
    t = along - math.sqrt(18 * 18 - off * off)
    ghost = (start[0] + d[0] * t, start[1] + d[1] * t)
    u = ((ball[0] - ghost[0]) / 18, (ball[1] - ghost[1]) / 18)
    degrees = math.degrees(math.atan2(abs(d[0] * u[1] - d[1] * u[0]), d[0] * u[0] + d[1] * u[1]))
    normal = (-d[1], d[0])
    if normal[0] * u[0] + normal[1] * u[1] > 0:
        normal = (-normal[0], -normal[1])
    label = ((normal[0] - d[0]) / math.sqrt(2), (normal[1] - d[1]) / math.sqrt(2))
    return ghost, degrees, label


def along(p, d, k):
    return (p[0] + d[0] * k, p[1] + d[1] * k)


class FigurePaths:
    pass


def figure_paths(cue, end, ball, ghost, cy):
    """For a shot from the cue ball's centre toward `end` that meets `ball` with
    the ghost ball at `ghost`, and whose object ball heads for the top rail: where
    the object ball's centre meets that rail (one radius inside the cushion line,
    cy - 117 + 9) and its directions in and out, and the rolling cue ball's
    direction from tan θc = sin θ cos θ / (sin² θ + 2/5)."""
    f = FigurePaths()
    n = math.hypot(end[0] - cue[0], end[1] - cue[1])
    d = ((end[0] - cue[0]) / n, (end[1] - cue[1]) / n)
    u = ((ball[0] - ghost[0]) / 18, (ball[1] - ghost[1]) / 18)
    t = (ball[1] - (cy - 108)) / -u[1]
    f.bounce = along(ball, u, t)
    f.object_in, f.object_out = u, (u[0], -u[1])
    cut = math.atan2(abs(d[0] * u[1] - d[1] * u[0]), d[0] * u[0] + d[1] * u[1])
    f.carom = math.degrees(math.atan2(math.sin(cut) * math.cos(cut), math.sin(cut) ** 2 + 0.4))
    # The cue ball deflects to the side of the aim away from the object ball.
    side = 1 if (d[0] * u[1] - d[1] * u[0]) < 0 else -1
    f.rolling = rotate(d, side * f.carom)
    return f


def is_figure(p):
    """The geometry's light cyan (0.9, 1, 1), or nearly: lighter than either cloth."""
    return p[0] > 170 and p[1] > 205 and p[2] > 205


def figure_near(pic, rp):
    """A figure pixel within a pixel of the root point: the middle of a thin line."""
    x, y = rp
    return any(is_figure(pic.px(x + i, y + j)) for i in (-1, 0, 1) for j in (-1, 0, 1))


def is_green_cloth(p):
    return p[1] > p[0] + 60 and p[1] > p[2] + 30


def lightness(pic, x0, y0, x1, y1):
    """How far each pixel's red channel (low on both cloths, high in the figure's
    colour) stands above the region's darkest, scaled to 0..1."""
    rows = [[pic.px(x, y)[0] for x in range(x0, x1)] for y in range(y0, y1)]
    floor = sorted(v for row in rows for v in row)[len(rows) * len(rows[0]) // 2]
    return [[max(0.0, min(1.0, (v - floor) / max(1, 230 - floor))) for v in row] for row in rows]


def glyph_templates(font, size, env, tmp):
    """The angles 0° to 90° set in the font at `size` pixels, white on black,
    trimmed to their glyphs, as rows of 0..1."""
    cache = getattr(glyph_templates, "cache", {})
    glyph_templates.cache = cache
    if size in cache:
        return cache[size]
    out = tmp / f"glyphs-{size}"
    out.mkdir(exist_ok=True)
    labels = [f"label:{k}\u00b0" for k in range(91)]
    run(["convert", "-background", "black", "-fill", "white", "-font", str(font),
         "-pointsize", str(size), *labels, "-trim", "+repage", "-depth", "8",
         str(out / "g-%d.pgm")], env, timeout=60)
    templates = {}
    for k in range(91):
        data = (out / f"g-{k}.pgm").read_bytes()
        parts = data.split(maxsplit=4)
        w, h = int(parts[1]), int(parts[2])
        pixels = parts[4][-w * h:]
        templates[k] = [[pixels[y * w + x] / 255 for x in range(w)] for y in range(h)]
    cache[size] = templates
    return templates


def correlation(patch, template, ox, oy):
    """The normalised correlation of the template with the patch at offset (ox, oy)."""
    th, tw = len(template), len(template[0])
    flat = [v for row in template for v in row]
    window = [v for row in patch[oy:oy + th] for v in row[ox:ox + tw]]
    mean_t, mean_w = sum(flat) / len(flat), sum(window) / len(window)
    num = sum((a - mean_t) * (b - mean_w) for a, b in zip(flat, window))
    den = math.sqrt(sum((a - mean_t) ** 2 for a in flat) * sum((b - mean_w) ** 2 for b in window))
    return num / den if den > 0 else -1.0


def best_match(patch, template, centre=None, reach=2):
    """The best correlation of the template over the patch and the centre where it
    lies: at every offset where it fits wholly, or with its centre within `reach`
    pixels of `centre`."""
    th, tw = len(template), len(template[0])
    ph, pw = len(patch), len(patch[0])
    best, where = -1.0, None
    for oy in range(ph - th + 1):
        for ox in range(pw - tw + 1):
            c = (ox + tw / 2, oy + th / 2)
            if centre and (abs(c[0] - centre[0]) > reach or abs(c[1] - centre[1]) > reach):
                continue
            v = correlation(patch, template, ox, oy)
            if v > best:
                best, where = v, c
    return best, where


class SketchGrid:
    """The sketches screen's grid in content units, as the app lays it out: a
    44-unit header, cards of the table's shape in columns under it (12 units from
    the sides, 10 apart), the name and the date under each thumbnail, the menu's
    dots at the card's lower right. Unscrolled."""

    def __init__(self, cw, ch):
        self.cw, self.ch = cw, ch
        self.header = 44
        self.columns = max(2, int((cw - 24 + 10) / 150))
        self.card_w = (cw - 24 - (self.columns - 1) * 10) / self.columns
        self.thumb_w = self.card_w - 8
        self.thumb_h = self.thumb_w * 260 / 500
        self.card_h = 4 + self.thumb_h + 41
        self.top = self.header + 10

    def box(self, i):
        col, row = i % self.columns, i // self.columns
        x, y = 12 + col * (self.card_w + 10), self.top + row * (self.card_h + 10)
        return (x, y, x + self.card_w, y + self.card_h)

    def thumb(self, i):
        x0, y0, x1, _ = self.box(i)
        return (x0 + 4, y0 + 4, x1 - 4, y0 + 4 + self.thumb_h)

    def card(self, i):
        """Where a tap opens the card: the middle of its thumbnail."""
        x0, y0, x1, y1 = self.thumb(i)
        return ((x0 + x1) / 2, (y0 + y1) / 2)

    def name_box(self, i):
        x0, _, x1, _ = self.box(i)
        y = self.box(i)[1] + 4 + self.thumb_h
        return (x0 + 4, y + 3, x1 - 2, y + 22)

    def menu(self, i):
        _, _, x1, y1 = self.box(i)
        return (x1 - 18, y1 - 13)

    def header_right(self, width):
        return (self.cw - 12 - width / 2, self.header / 2)

    def header_left(self, width):
        return (12 + width / 2, self.header / 2)


class Places:
    """The board's controls in content units, from the content centre: buttons are
    laid out by their left and top edges and size, and tapped at their middle."""

    def __init__(self, cx, cy):
        def middle(left, top, w, h):
            return (left + w / 2, top + h / 2)

        self.cx, self.cy = cx, cy
        self.create_new = (cx, cy + 50)
        self.settings = middle(cx - 260, cy - 20, 40, 39)
        self.comment = middle(cx - 15, cy - 155, 36, 36)
        self.save = middle(cx + 185, cy - 155, 36, 36)
        self.magnifier = middle(cx - 230, cy - 160, 48, 48)
        self.draw = middle(cx - 210, cy - 80, 200, 40)
        self.lines = middle(cx - 210, cy - 20, 200, 40)
        self.continue_ = (cx - 105, cy + 125)
        self.sketches_title = (cx + 115, cy + 125)  # "Sketches" beside "Continue"
        self.sketches = middle(cx - 170, cy - 155, 36, 36)  # the board's toolbar button
        self.reset = middle(cx + 7, cy + 40, 200, 40)
        self.move = middle(cx - 210, cy + 40, 200, 40)
        self.table_green = middle(cx + 75, cy / 5, 75, 42.75)  # table2: "images/pool-table.png"

    def rack(self, k):
        """Rack place of ball k: 0 is the 1 ball, 14 the 15 ball, 15 the cue ball."""
        return (self.cx - 230 + 24 * k, self.cy + 130)


def box_around(p, r):
    return (p[0] - r, p[1] - r, p[0] + r, p[1] + r)


def perpendicular(a, b, p, dist):
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dy)
    return (p[0] - dy / n * dist, p[1] + dx / n * dist)


def is_yellow(p):
    return p[0] > 150 and p[1] > 130 and p[2] < 110


def is_pink(p):
    """The ghost labels' colour (1, 0, 0.5) seen through a half-transparent ghost."""
    return p[0] > 200 and p[1] < 160 and p[2] > p[1] + 30


def is_cloth(p):
    return p[2] > p[0] + 60


def changed(v, before):
    return max(abs(a - b) for a, b in zip(v, before)) > 24


def darker(v, before):
    return brightness(before) - brightness(v) > 45


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binary", type=Path)
    ap.add_argument("--window", type=parse_size, default=(1024, 640))
    ap.add_argument("--out", type=Path)
    ap.add_argument("--only", action="append", default=[],
                    help="run only this scenario (typical, geometry, failed-save, continue, "
                    "two-windows, save-banner, other-area, sketches); repeatable")
    args = ap.parse_args()
    binary = args.binary.resolve()
    if not os.access(binary, os.X_OK):
        print(f"e2e: {binary} is not an executable", file=sys.stderr)
        return 2
    for tool in ("Xvfb", "xdotool", "import", "convert", "identify", "tesseract"):
        if not shutil.which(tool):
            print(f"e2e: {tool} is missing (scripts/install-deps installs it)", file=sys.stderr)
            return 2
    out = args.out or binary.parent / "e2e" / f"{args.window[0]}x{args.window[1]}"
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    suite = Suite(binary, args.window, out, tuple(args.only))
    started = time.time()
    try:
        suite.main()
    except StepFailed as e:
        report(suite)
        print(f"\nFAIL after {time.time() - started:.1f}s: {e}", file=sys.stderr)
        return 1
    report(suite)
    print(f"\nPASS: {len(suite.passed)} steps at {args.window[0]}x{args.window[1]} in "
          f"{time.time() - started:.1f}s; screenshots in {out}")
    return 0


def report(suite):
    for step, shot, checks in suite.passed:
        print(f"ok   {step}  [{shot}]")
        for c in checks:
            print(f"       - {c}")


if __name__ == "__main__":
    sys.exit(main())
