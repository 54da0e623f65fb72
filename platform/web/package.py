#!/usr/bin/env python3
"""Builds the web app's files around the compiled app.

  package.py stage SOURCE STAGE
      Copies the assets that every page loads (fonts, sounds, the plain
      pictures) into STAGE/assets, for the compiler's preload package.
  package.py finish SOURCE APP
      Writes into APP, beside index.html/.js/.wasm/.data: one picture pack per
      variant, the icons, the manifest and the service worker, then a gzip and
      (with Debian's brotli) a brotli copy of every file for the server.

A picture pack holds every picture of one variant (@2x or @4x): a 4-byte
little-endian length, a JSON index [[name, size, [aliases]], ...] and the files.
The aliases are the smaller variants' names that the file also answers for, so
that a window smaller than the screen (a rotated phone) asks for nothing the
page did not load.
"""
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys

VARIANTS = ["@2x", "@4x"]


def variant_of(name):
    stem = os.path.splitext(name)[0]
    for v in VARIANTS:
        if stem.endswith(v):
            return v
    return ""


def stage(source, out):
    src = os.path.join(source, "assets")
    dst = os.path.join(out, "assets")
    if os.path.isdir(dst):
        shutil.rmtree(dst)
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        # Source drawings and the desktop icon are not the app's.
        if rel.split(os.sep)[0] in ("src", "icon"):
            continue
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for f in files:
            if variant_of(f):
                continue
            shutil.copy2(os.path.join(root, f), os.path.join(dst, rel, f))


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def pack(images, variant):
    names = sorted(n for n in os.listdir(images) if variant_of(n) == variant)
    index, blobs = [], []
    smaller = VARIANTS[: VARIANTS.index(variant)]
    for n in names:
        with open(os.path.join(images, n), "rb") as f:
            data = f.read()
        stem, ext = os.path.splitext(n)
        aliases = [stem[: -len(variant)] + v + ext for v in smaller]
        index.append([n, len(data), aliases])
        blobs.append(data)
    head = json.dumps(index, separators=(",", ":")).encode()
    return struct.pack("<I", len(head)) + head + b"".join(blobs)


def finish(source, app):
    images = os.path.join(source, "assets", "images")
    for v in VARIANTS:
        write_if_changed(os.path.join(app, "pictures-%s.pack" % v[1:]), pack(images, v))
    icon = os.path.join(source, "assets", "src", "icon.svg")
    for size in (192, 512):
        out = os.path.join(app, "icon-%d.png" % size)
        if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(icon):
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", out, icon],
                           check=True)
    web = os.path.dirname(os.path.abspath(__file__))
    shutil.copy2(os.path.join(web, "manifest.webmanifest"), app)

    # The service worker caches these on install; its version changes with them,
    # so an update replaces the whole cached app at once.
    core = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest",
            "icon-192.png", "icon-512.png"]
    digest = hashlib.sha256()
    for name in core + ["pictures-2x.pack", "pictures-4x.pack"]:
        with open(os.path.join(app, name), "rb") as f:
            digest.update(f.read())
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        sw = f.read()
    sw = sw.replace("@VERSION@", digest.hexdigest()[:16]).replace(
        "@CORE@", json.dumps(["./"] + core))
    write_if_changed(os.path.join(app, "sw.js"), sw.encode())

    brotli = shutil.which("brotli")
    for name in sorted(os.listdir(app)):
        path = os.path.join(app, name)
        if name.endswith((".gz", ".br")) or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        write_if_changed(path + ".gz", gzip.compress(data, 9, mtime=0))
        if brotli and (not os.path.exists(path + ".br")
                       or os.path.getmtime(path + ".br") < os.path.getmtime(path)):
            subprocess.run([brotli, "-f", "-q", "11", "-o", path + ".br", path], check=True)


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("stage", "finish"):
        sys.exit(__doc__)
    (stage if sys.argv[1] == "stage" else finish)(sys.argv[2], sys.argv[3])
