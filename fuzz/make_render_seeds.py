#!/usr/bin/env python3
"""Writes the render fuzzer's seed inputs (fuzz/render_corpus/seed-*): the
sequences a player makes, in the byte language of fuzz/render_driver.cpp, on
the 512 x 320 content area the 1024 x 640 window starts with.

    fuzz/make_render_seeds.py [folder=fuzz/render_corpus]
"""
import os
import random
import sys

W, H = 512, 320  # the content area at the start
BUTTONS = ['settings', 'magnifier', 'draw', 'lines', 'move', 'undoDraw', 'undoLines', 'reset',
           'comment', 'table1', 'table2']
# Indices into the driver's kSizes.
SIZES = [(1024, 640), (1025, 640), (800, 800), (1366, 768), (667, 375), (1023, 641), (480, 320),
         (320, 480), (801, 799), (600, 600), (1280, 720), (360, 640), (1024, 639), (700, 437),
         (512, 320), (999, 555)]


def ux(x):
    return max(0, min(255, round((x + 20) / (W + 40) * 255)))


def uy(y):
    return max(0, min(255, round((y + 20) / (H + 40) * 255)))


def delta(d):
    return max(0, min(255, round((d / 60 + 0.5) * 255)))


def drag(a, b, moves=12, cancel=False):
    moves = max(1, min(14, moves))
    dx, dy = (b[0] - a[0]) / moves, (b[1] - a[1]) / moves
    return [0, ux(a[0]), uy(a[1]), delta(dx), delta(dy), moves - 1, 0 if cancel else 1]


def press(name):
    return [3, BUTTONS.index(name)]


def resize(size, back=False):
    i = SIZES.index(size)
    return [5, i, i, 1 if back else 0]


def wait(ms=None):
    return [6, 1] if ms is None else [6, 0, max(0, min(255, round(ms / 8)))]


def tap(p):
    return [7, ux(p[0]), uy(p[1])]


def mode(name):
    # The panel opens, the mode is picked (which closes it), and it settles.
    return press('settings') + wait(400) + press(name) + wait(400)


def zigzag(x, y, n=8):
    out = []
    for i in range(n):
        out += drag((x + 20 * i, y), (x + 20 * i + 18, y + (12 if i % 2 else -12)), 4)
    return out


TRAY1 = (26, 290)  # the 1 ball in the tray

SEEDS = {
    'long-line-resize': mode('lines') + drag((60, 250), (440, 60), 14) + mode('move') +
    drag(TRAY1, (446, 230), 14) + resize((1025, 640), True) + wait(200) + press('settings') +
    wait(400),
    'zoomed-pan': resize((800, 800)) + wait(100) + press('magnifier') + wait(400) + wait() * 6 +
    drag((300, 200), (300, 260), 10),
    'zoomed-pan-long': resize((800, 800)) + press('magnifier') + wait(400) +
    drag((300, 200), (320, 260), 6) + drag((200, 150), (170, 120), 5) +
    drag((250, 160), (250, 100), 9) + drag((250, 160), (330, 170), 9),
    'strokes': mode('draw') + zigzag(80, 120) + zigzag(100, 200, 6),
    'strokes-undo': mode('draw') + zigzag(80, 120, 5) + zigzag(90, 160, 5) + mode('undoDraw') +
    press('settings') + wait(400) + press('undoDraw') + wait(200),
    'lines-undo': mode('lines') + drag((100, 100), (300, 200)) + drag((120, 250), (420, 80), 14) +
    press('settings') + wait(400) + press('undoLines') + wait(300),
    'ball-along-rail': mode('move') + drag(TRAY1, (100, 34), 14) + drag((100, 34), (480, 34), 14) +
    drag((480, 34), (480, 280), 14),
    'balls-moved': mode('move') + drag((74, 290), (200, 150), 10) + drag((122, 290), (300, 180), 10) +
    drag((200, 150), (210, 160), 3),
    'panel-toggle': press('settings') + wait(50) + press('settings') + wait(50) + press('settings') +
    wait(400) + press('settings') + wait(400),
    'resizes': resize((800, 800)) + wait() + resize((1366, 768)) + wait() + resize((667, 375)) +
    wait() + resize((320, 480)) + wait() + resize((1024, 640)),
    'resize-with-lines': mode('lines') + drag((50, 60), (460, 250), 14) + resize((1023, 641)) +
    resize((801, 799), True) + resize((1024, 639)) + resize((1024, 640)),
    'zoom-strokes-pan': mode('draw') + zigzag(150, 150, 4) + press('magnifier') + wait(400) +
    zigzag(200, 160, 3) + mode('move') + drag((300, 200), (260, 230), 8) + press('magnifier') +
    wait(400),
    'zoom-lines-pan': mode('lines') + drag((60, 250), (440, 60), 14) + press('magnifier') +
    wait(400) + mode('move') + drag((300, 200), (300, 260), 6) + drag((300, 260), (250, 230), 6),
    'zoom-resize': press('magnifier') + wait(400) + resize((1025, 640), True) +
    drag((250, 150), (270, 160), 4) + resize((800, 800)) + drag((250, 150), (230, 120), 4),
    'reset': mode('draw') + zigzag(80, 120, 4) + mode('lines') + drag((100, 100), (300, 200)) +
    press('settings') + wait(400) + press('reset') + wait(400),
    'note': press('comment') + wait(300) + tap((250, 160)) + wait(300),
    'tables': press('settings') + wait(400) + press('table2') + wait(300) + press('table1') +
    wait(300),
    'stroke-over-line': mode('lines') + drag((60, 160), (460, 170), 14) + mode('draw') +
    zigzag(200, 150, 4) + press('settings') + wait(400) + press('undoLines') + wait(300),
    'line-under-ball': mode('lines') + drag((60, 250), (440, 60), 14) + mode('move') +
    drag(TRAY1, (250, 155), 12) + drag((250, 155), (260, 150), 2) + drag((260, 150), (300, 130), 6),
    'cancelled': mode('draw') + drag((100, 100), (200, 150), 8, cancel=True) + mode('lines') +
    drag((100, 100), (200, 150), 8, cancel=True),
    'small-window': resize((480, 320)) + mode('lines') + drag((60, 250), (440, 60), 14) +
    resize((360, 640)) + resize((480, 320)),
    'many-lines': mode('lines') + sum((drag((40 + 30 * i, 60), (470, 70 + 15 * i), 14)
                                       for i in range(10)), []),
    'many-strokes': mode('draw') + sum((zigzag(30 + 10 * i, 50 + 20 * i, 3) for i in range(10)), []),
    'pan-after-change': press('magnifier') + wait(400) + mode('draw') + zigzag(200, 150, 2) +
    mode('move') + drag((300, 200), (304, 200), 2) + drag((304, 200), (304, 207), 3),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                                 'render_corpus')
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, 'seed-' + name), 'wb') as f:
            f.write(bytes(data))
    # Random sequences of each step, from a fixed seed.
    rng = random.Random(28)
    for i in range(12):
        with open(os.path.join(folder, 'seed-random-%02d' % i), 'wb') as f:
            f.write(bytes(rng.randrange(256) for _ in range(rng.randrange(40, 200))))


main()
