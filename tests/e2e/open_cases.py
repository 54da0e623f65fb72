#!/usr/bin/env python3
"""Documents the app must answer quickly, opened in the real window.

    tests/e2e/open_cases.py BINARY [--out DIR] [--only CASE ...] [--limit SECONDS]

Each case (garbage, a later version, an oversized document, a huge stroke,
ten million empty objects, deep nesting, whitespace before a valid document,
a picture packed to unpack far too large..., and a sketch at the limits, which
must open) is given to the real binary under
Xvfb two ways: as the picture named on the command line (with a sketch in the
library from before), and as the library's sketch at start. Each must answer within the
limit (default 1 s) after the title first shows: the sketch on the board, or
a reason ("Cannot Open" with the reason; a kept one set aside, with no
"Continue"). Then the app must be alive and the sketch that was current
unchanged and still autosaved: a drag on the board is written within a
second and a half.

The times are taken from screenshots (about 40 ms apart) and from the app's
log, from the process start; the table at the end gives, per case and way,
the title's first showing, the answer and their difference.

Uses the real-window suite's display, app and probes (run_e2e.py beside it).
"""

import argparse
import json
import math
import os
import struct
import sys
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_e2e as e2e  # noqa: E402
from run_e2e import StepFailed, is_dark  # noqa: E402

LIBRARY = ".local/share/shotboard/sketches"


def sketch_files(home):
    """The library's sketches by file name (the set-aside ones are not sketches)."""
    folder = home / LIBRARY
    if not folder.is_dir():
        return {}
    return {p.name: p.read_bytes() for p in folder.glob("s-*.json") if ".broken-" not in p.name}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def picture_with(document):
    """A 1 x 1 PNG carrying `document` as the app's compressed sketch chunk."""
    packed = zlib.compress(document.encode() if isinstance(document, str) else document, 6)
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"iTXt", b"shotboard-sketch\0\1\0\0\0" + packed) +
            chunk(b"IDAT", zlib.compress(b"\0\0\0\0")) + chunk(b"IEND", b""))


def cases(base):
    """(name, document, opens): `opens` when the document is one to show."""
    doc = json.loads(base)

    def with_(**fields):
        d = dict(doc)
        d.update(fields)
        return json.dumps(d, separators=(",", ":"))

    later = base.replace('"version":2', '"version":3', 1)
    points = ",".join(["100.5,150.25"] * 1_000_000)
    stroke = '{"points":[%s],"color":[0,0,0,1],"width":4}' % points
    huge_stroke = base.replace('"strokes":[]', '"strokes":[%s]' % stroke, 1).replace(
        '"stack":[', '"stack":["stroke:0",', 1)
    # The most a sketch holds: two strokes at the per-stroke limit (4,000
    # points in all), 100 shot lines and a note of 65,000 bytes; it must open.
    def ring(k):
        return ",".join(f"{round(120 * math.cos(t / 318.3) + 3 * k, 2)},"
                        f"{round(70 * math.sin(t / 318.3), 2)}" for t in range(2000))
    full = base.replace('"strokes":[]', '"strokes":[%s]' % ",".join(
        '{"points":[%s],"color":[0,0,0,1],"width":4}' % ring(k) for k in range(2)), 1).replace(
        '"stack":[', '"stack":["stroke:0","stroke:1",', 1).replace(
        '"shotLines":[]', '"shotLines":[%s]' % ",".join(
            '{"from":[%d,%d],"to":[%d,%d]}' % (-200 + 4 * i, -100, -150 + 3 * i, 90)
            for i in range(100)), 1)
    full = json.dumps(dict(json.loads(full), note="Drill " * 10_833), separators=(",", ":"))
    return [
        ("garbage", "this is { not a sketch", False),
        ("a later version", later, False),
        ("33 MB (over the size limit)", with_(note="x" * (33 << 20)), False),
        ("a stroke of 1 M points", huge_stroke, None),
        ("10 M empty objects", base[:-1] + ',"extra":[' + ",".join(["{}"] * 10_000_000) + "]}", False),
        ("200,000 empty objects", base[:-1] + ',"extra":[' + ",".join(["{}"] * 200_000) + "]}", None),
        ("15 M nested arrays", base[:-1] + ',"extra":' + "[" * 15_000_000 + "]}", False),
        ("31 MB of whitespace, then a sketch", " " * (31 << 20) + base, False),
        ("a sketch at its limits", full, True),
    ]


class OpenCases(e2e.Suite):
    def __init__(self, binary, out, limit, only):
        super().__init__(binary, (1024, 640), out)
        self.limit = limit
        self.only_cases = only
        self.rows = []

    # ---- what the screen shows
    def title_shown(self, app, pic):
        cx, cy = app.cx, app.cy
        return self.fraction(pic, app, (cx - 70, cy + 42, cx + 70, cy + 58), is_dark) > 0.05

    def continue_shown(self, app, pic):
        cx, cy = app.cx, app.cy
        return self.fraction(pic, app, (cx - 60, cy + 117, cx + 60, cy + 133), is_dark) > 0.02

    def board_shown(self, app, pic):
        # The cloth at the centre of the table, with no sheet over it.
        v = pic.px(*app.root_px(app.cx, app.cy - 60))
        return v[2] > v[0] + 60 and not self.sheet_shown(app, pic)

    def sheet_shown(self, app, pic):
        # A light panel with the blue OK at its foot (the title's plates are
        # light too, but hold no blue).
        panel = self.find_sheet(app, pic)
        if panel is None:
            return False
        ok_box = (app.cx - 22, panel[1] - 32, app.cx + 22, panel[1] - 12)
        return self.fraction(pic, app, ok_box, lambda v: v[2] > v[0] + 80) > 0.03

    def watch(self, app, started, what, done, timeout):
        """Screenshots until `done(pic)`; the time from `started` of the first
        that showed it, and that screenshot."""
        deadline = time.time() + timeout
        n = 0
        while True:
            taken = time.time()
            n += 1
            pic = self.shoot(f"watch-{n % 2}", app)
            if done(pic):
                return taken - started, pic
            if app.proc.poll() is not None:
                raise StepFailed(f"the app ended ({app.proc.returncode}) while waiting for {what}")
            if time.time() >= deadline:
                raise StepFailed(f"no {what} within {timeout}s (screenshot {pic.path})")

    def logged(self, app, started, text, timeout):
        deadline = time.time() + timeout
        while True:
            app.log.flush()
            if text in app.log_path.read_text(errors="replace"):
                return time.time() - started
            if app.proc.poll() is not None:
                raise StepFailed(f"the app ended ({app.proc.returncode}) before logging {text!r}")
            if time.time() >= deadline:
                raise StepFailed(f"no {text!r} in {app.log_path} within {timeout}s")
            time.sleep(0.01)

    def launch(self, display, name, prepare, args=()):
        home = self.tmp / name
        (home / ".config").mkdir(parents=True)
        prepare(home)
        started = time.time()
        app = e2e.App(self.binary, display, self.window, home, self.out / f"app-{name}.log", args)
        self.procs.append(app)
        app.find_window()
        return app, home, started

    def still_autosaved(self, app, home, person):
        """A drag on the board is written within 1.5 s: the current sketch is kept."""
        before = sketch_files(home)
        at = e2e.Places(app.cx, app.cy)
        person.drag(at.rack(3), (app.cx + 60, app.cy - 40))
        deadline = time.time() + 1.5
        while time.time() < deadline:
            if sketch_files(home) != before:
                return
            time.sleep(0.05)
        raise StepFailed("a drag on the board was not kept within 1.5 s")

    # ---- the two ways in
    def as_argument(self, display, base, name, document, opens):
        """A picture named at start, with `base` kept from before."""
        slug = f"arg-{abs(hash(name)) % 10**8}"
        picture = self.tmp / f"{slug}.png"
        picture.write_bytes(picture_with(document))

        def prepare(home):
            (home / LIBRARY).mkdir(parents=True)
            (home / LIBRARY / "s-base.json").write_text(base)

        app, home, started = self.launch(display, slug, prepare, [str(picture)])
        person = e2e.Person(app)
        try:
            shown, _ = self.watch(app, started, "title or answer",
                                  lambda p: self.title_shown(app, p) or self.sheet_shown(app, p)
                                  or self.board_shown(app, p), 20)
            answered, pic = self.watch(app, started, "answer",
                                       lambda p: self.sheet_shown(app, p) or self.board_shown(app, p), 30)
            got_sheet = self.sheet_shown(app, pic)
            answer = "Cannot Open" if got_sheet else "opened"
            if got_sheet:
                panel = self.find_sheet(app, pic)
                answer = self.sheet_text(app, pic, panel)
                answer = answer[answer.find("Cannot"):] if "Cannot" in answer else answer
                person.key("Return")
                self.watch(app, time.time(), "'Continue' back on the title",
                           lambda p: self.continue_shown(app, p) and not self.sheet_shown(app, p), 5)
                kept = (home / LIBRARY / "s-base.json").read_text()
                if kept != base:
                    raise StepFailed(f"{name}: the kept sketch changed under a refused picture")
                person.tap((app.cx, app.cy + 125))  # Continue
            else:
                time.sleep(0.3)
            self.watch(app, time.time(), "the board", lambda p: self.board_shown(app, p), 5)
            self.still_autosaved(app, home, person)
            ok = opens is None or opens == (not got_sheet)
            self.rows.append((name, "argument", shown, answered, answer, ok))
        finally:
            app.stop()

    def as_kept(self, display, name, document, opens):
        """The document kept from before, read at start."""
        slug = f"kept-{abs(hash(name)) % 10**8}"

        def prepare(home):
            (home / LIBRARY).mkdir(parents=True)
            (home / LIBRARY / "s-case.json").write_text(document)

        app, home, started = self.launch(display, slug, prepare)
        person = e2e.Person(app)
        try:
            shown, _ = self.watch(app, started, "the title", lambda p: self.title_shown(app, p), 20)
            if opens is False:
                answered = self.logged(app, started, "cannot be used", 30)
                answer = "set aside"
                time.sleep(0.2)
                pic = self.shoot("kept-title", app)
                if self.continue_shown(app, pic):
                    raise StepFailed(f"{name}: 'Continue' offered for a kept sketch set aside")
                broken = list((home / LIBRARY).glob("s-case.broken-*.json"))
                if len(broken) != 1 or (home / LIBRARY / "s-case.json").exists():
                    raise StepFailed(f"{name}: not set aside: {sorted(os.listdir(home / LIBRARY))}")
                person.tap((app.cx, app.cy + 50))  # Create New
            else:
                answered, _ = self.watch(
                    app, started, "'Continue' or the line that sets it aside",
                    lambda p: self.continue_shown(app, p)
                    or "cannot be used" in app.log_path.read_text(errors="replace"), 30)
                set_aside = "cannot be used" in app.log_path.read_text(errors="replace")
                answer = "set aside" if set_aside else "Continue offered"
                person.tap((app.cx, app.cy + (50 if set_aside else 125)))
            self.watch(app, time.time(), "the board", lambda p: self.board_shown(app, p), 10)
            self.still_autosaved(app, home, person)
            ok = opens is None or opens == (answer == "Continue offered")
            self.rows.append((name, "kept at start", shown, answered, answer, ok))
        finally:
            app.stop()

    def base_sketch(self, display):
        """A sketch as the app writes it: the 8 ball dragged onto the table."""
        app, home, _ = self.launch(display, "base", lambda home: None)
        try:
            person = e2e.Person(app)
            self.watch(app, time.time(), "the title", lambda p: self.title_shown(app, p), 20)
            at = e2e.Places(app.cx, app.cy)
            person.tap(at.create_new)
            person.drag(at.rack(7), (app.cx + 100, app.cy - 60))
            deadline = time.time() + 3
            while not sketch_files(home) and time.time() < deadline:
                time.sleep(0.05)
            return next(iter(sketch_files(home).values())).decode()
        finally:
            app.stop()

    def main(self):
        display = e2e.Display(self.window[0] + 96, self.window[1] + 96, self.out)
        self.procs.append(display)
        failures = []
        try:
            base = self.base_sketch(display)
            for name, document, opens in cases(base):
                if self.only_cases and not any(o in name for o in self.only_cases):
                    continue
                for way in (self.as_argument, self.as_kept):
                    try:
                        if way == self.as_argument:
                            way(display, base, name, document, opens)
                        else:
                            way(display, name, document, opens)
                    except StepFailed as e:
                        failures.append(f"{name} ({way.__name__}): {e}")
                        self.rows.append((name, way.__name__, None, None, f"FAILED: {e}", False))
        finally:
            for p in reversed(self.procs):
                p.stop()
        print(f"\n{'case':38} {'way':14} {'title':>7} {'answer':>7} {'after':>7}  what")
        for name, way, shown, answered, answer, ok in self.rows:
            t = lambda v: f"{v:6.2f}s" if v is not None else "     - "
            after = answered - shown if shown is not None and answered is not None else None
            late = after is not None and after > self.limit
            if late:
                failures.append(f"{name} ({way}): answered {after:.2f}s after the title")
            print(f"{name:38} {way:14} {t(shown)} {t(answered)} {t(after)}  {answer[:70]}"
                  f"{'' if ok and not late else '  <-- NOT MET'}")
        for f in failures:
            print("FAIL:", f)
        return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary", type=Path)
    ap.add_argument("--out", type=Path)
    ap.add_argument("--only", nargs="*", default=[])
    ap.add_argument("--limit", type=float, default=1.0)
    a = ap.parse_args()
    out = a.out or a.binary.resolve().parent / "e2e" / "open-cases"
    out.mkdir(parents=True, exist_ok=True)
    return OpenCases(a.binary.resolve(), out, a.limit, a.only).main()


if __name__ == "__main__":
    sys.exit(main())
