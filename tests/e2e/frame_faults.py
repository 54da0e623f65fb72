#!/usr/bin/env python3
"""Two sequences that once drew frames unlike their sketch, run in a real X
window with the frame check on (SHOTBOARD_CHECK_FRAMES=1):

1. a long shot line, a ball dragged from the tray, the window resized by a
   pixel and back: the line must still show, under the settings panel's shade
   and on the table (software renderer);
2. a zoomed pan on an 800 x 800 window: no seam of stale background along
   the table picture (the default renderer).

    tests/e2e/frame_faults.py BINARY [--out DIR]

Each run's frame check must report no differing frame; its lines are printed.
Uses run_e2e.py's display, app and person.
"""

import argparse
import os
import re
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_e2e as e2e  # noqa: E402


def check_lines(log_path):
    text = Path(log_path).read_text(errors="replace")
    return [line for line in text.splitlines() if line.startswith("frame")]


def run_sequence(binary, out, name, window, renderer, steps):
    tmp = Path(tempfile.mkdtemp(prefix="shotboard-faults-"))
    display = e2e.Display(window[0] + 96, window[1] + 96, out)
    # The app takes its environment from the display's; the check is read once, at start.
    display.env.update(SHOTBOARD_CHECK_FRAMES=os.environ.get("SHOTBOARD_CHECK_FRAMES", "1"),
                       SHOTBOARD_CHECK_FRAMES_DIR=str(out / f"frame-check-{name}"))
    if renderer:
        display.env.update(SDL_RENDER_DRIVER=renderer, SDL_FRAMEBUFFER_ACCELERATION="0")
    app = None
    try:
        home = tmp / name
        (home / ".config").mkdir(parents=True)
        app = e2e.App(binary, display, window, home, out / f"app-{name}.log")
        app.find_window()
        steps(app, e2e.Person(app), out)
    finally:
        if app:
            app.stop()  # SIGTERM: the app quits and prints the check's summary
        display.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    return check_lines(out / f"app-{name}.log")


def shoot(app, out, name):
    e2e.run(["import", "-window", "root", str(out / f"{name}.png")], app.env)


def long_line(app, person, out):
    at = e2e.Places(app.cx, app.cy)
    person.tap(at.create_new)
    person.tap(at.settings)
    person.tap(at.lines)
    person.drag((60, 250), (440, 60), steps=14)
    person.tap(at.settings)
    person.tap(at.move)
    person.drag(at.rack(0), (446, 230), steps=12)
    e2e.run(["xdotool", "windowsize", app.window_id, "1025", "640"], app.env)
    time.sleep(0.2)
    e2e.run(["xdotool", "windowsize", app.window_id, "1024", "640"], app.env)
    time.sleep(0.5)
    person.tap(at.settings)
    time.sleep(0.5)
    shoot(app, out, "long-line-panel")
    person.key("Escape")
    time.sleep(0.5)
    shoot(app, out, "long-line-table")


def zoomed_pan(app, person, out):
    at = e2e.Places(app.cx, app.cy)
    person.tap(at.create_new)
    person.tap(at.magnifier)
    time.sleep(0.6)
    person.drag((300, 200), (300, 260), steps=10)
    time.sleep(0.5)
    shoot(app, out, "zoomed-pan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binary", type=Path)
    ap.add_argument("--out", type=Path)
    args = ap.parse_args()
    binary = args.binary.resolve()
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print(f"frame faults: {tool} is missing (scripts/install-deps installs it)",
                  file=sys.stderr)
            return 2
    out = args.out or binary.parent / "e2e" / "frame-faults"
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    failed = False
    for name, window, renderer, steps in [
            ("long-line", (1024, 640), "software", long_line),
            ("zoomed-pan", (800, 800), None, zoomed_pan)]:
        lines = run_sequence(binary, out, name, window, renderer, steps)
        print(f"{name} ({renderer or 'default'} renderer, {window[0]}x{window[1]}):")
        for line in lines:
            print("  " + line)
        summary = [l for l in lines if l.startswith("frames checked:")]
        m = re.fullmatch(r"frames checked: (\d+), differing: (\d+)", summary[-1]) if summary else None
        if not m or int(m.group(1)) == 0 or int(m.group(2)) != 0:
            failed = True
    print("FAIL: a frame differed, or the check did not run" if failed else
          "PASS: every frame checked equals its display drawn from scratch")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
