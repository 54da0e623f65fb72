#!/usr/bin/env python3
"""Builds the web app's files around the compiled app.

  package.py stage SOURCE STAGE
      Copies the assets that every page loads before the app starts (fonts,
      sounds) into STAGE/assets, for the compiler's preload package, with the
      fonts cut to size (see FONT_CHARACTERS). The results are kept per
      content outside the clone.
  package.py finish SOURCE APP
      Writes into APP, beside index.html/.js/.wasm/.data: two picture packs
      per variant (the title screen's and the board's), the icons, the manifest and the service worker, then a gzip and
      (with Debian's brotli) a brotli copy of every file for the server.
      The files the page fetches get a copy named with a hash of their content
      (index.0123456789ab.js), which index.html, the manifest and the service
      worker name instead, so that a server may let browsers keep them for
      good (scripts/web-serve.py does): a new build gets new names.

A picture pack holds pictures of one variant (the plain ones, "1x", or @2x or
@4x): the title pack those the title screen draws (TITLE_PICTURES), which the
first frame waits for, the board pack all others, which the page fetches after
the first frame. A page that draws @2x or @4x also fetches the plain board
pack then: those pictures stand in while the larger ones are still on their
way, and answer for a picture without a larger variant. A pack is
a 4-byte little-endian length, a JSON index [[name, size], ...] and the files.
A window smaller than the screen (a rotated phone) asks for a smaller variant
than the page loaded; the app then draws the nearest variant there.
"""
import concurrent.futures
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

VARIANTS = ["@2x", "@4x"]
# The packs' variants, by their names in the pack files.
PACK_VARIANTS = [("1x", ""), ("2x", "@2x"), ("4x", "@4x")]

# The pictures of the title screen, by name without variant and extension.
TITLE_PICTURES = {"tableiconlrg", "transparent"}
PACKS = ["title", "board"]

# The JPEG quality of the picture variants on the web (the desktop keeps the
# files as they are): at the screen's own scale the difference does not show,
# and the title picture is most of the bytes before the first frame.
JPEG_QUALITY = 65

# The fonts are cut to the characters the page can show without a download of
# several hundred kilobytes: the regular face (notes, labels) keeps the Latin,
# Greek, Cyrillic, Armenian, Hebrew, Arabic and Georgian letters with the
# punctuation, currency, arrows, maths and symbol blocks; the bold face (alert
# titles, buttons, ball numbers) the Latin ones and punctuation. Hinting goes
# too: the web build renders without it.
FONT_CHARACTERS = {
    "DejaVuSans.ttf": "U+0000-06FF,U+10A0-10FF,U+1E00-1FFF,U+2000-214F,U+2190-23FF,"
                      "U+2460-27BF,U+FB00-FB4F,U+FFFD",
    "DejaVuSans-Bold.ttf": "U+0000-024F,U+2000-206F,U+20A0-20CF,U+2122,U+2190-2199,U+FFFD",
}


def cache_dir():
    root = os.environ.get("SHOTBOARD_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "shotboard")
    path = os.path.join(root, "web-assets")
    os.makedirs(path, exist_ok=True)
    return path


def cached(kind, data, make):
    """make(data) once per content and kind, kept outside the clone."""
    key = hashlib.sha256(kind.encode() + b"\0" + data).hexdigest()[:24]
    path = os.path.join(cache_dir(), key)
    if os.path.exists(path):
        with open(path, "rb") as f:
            return f.read()
    out = make(data)
    tmp = path + ".%d.tmp" % os.getpid()
    with open(tmp, "wb") as f:
        f.write(out)
    os.replace(tmp, path)
    return out


def through_tool(args, data, suffix):
    """Runs a tool that reads IN and writes OUT (files), returning OUT's bytes,
    or `data` unchanged when the tool is missing or fails."""
    if not shutil.which(args[0]):
        return data
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in" + suffix), os.path.join(tmp, "out" + suffix)
        with open(src, "wb") as f:
            f.write(data)
        cmd = [a.replace("IN", src).replace("OUT", dst) for a in args]
        if subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            return data
        with open(dst, "rb") as f:
            out = f.read()
    return out if 0 < len(out) < len(data) else data


def smaller_png(data):
    # Lossless: the same pixels, packed tighter.
    return cached("zopflipng-1", data, lambda d: through_tool(
        ["zopflipng", "-y", "--iterations=1", "IN", "OUT"], d, ".png"))


def smaller_jpeg(data):
    # Lossy, for the @2x/@4x variants only: re-encoded at JPEG_QUALITY without
    # metadata, kept only when smaller.
    q = str(JPEG_QUALITY)
    return cached("jpeg-q" + q, data, lambda d: through_tool(
        ["convert", "IN", "-strip", "-sampling-factor", "4:2:0", "-interlace", "none",
         "-quality", q, "OUT"], d, ".jpg"))


def smaller_font(name, data):
    chars = FONT_CHARACTERS.get(name)
    if not chars:
        return data
    return cached("subset-" + chars, data, lambda d: through_tool(
        ["pyftsubset", "IN", "--unicodes=" + chars, "--no-hinting", "--layout-features=*",
         "--output-file=OUT"], d, ".ttf"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def transformed(files):
    """[(source path, destination path)] -> writes each through its size cut, in
    parallel (the tools are single-threaded)."""
    def one(pair):
        src, dst = pair
        data = read(src)
        name = os.path.basename(src)
        if name.endswith(".png"):
            data = smaller_png(data)
        elif name.endswith(".ttf"):
            data = smaller_font(name, data)
        write_if_changed(dst, data)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        list(pool.map(one, files))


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
    pairs = []
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        # Source drawings and the desktop icon are not the app's.
        if rel.split(os.sep)[0] in ("src", "icon"):
            continue
        # The pictures come in packs (finish), after the app has started.
        if rel.split(os.sep)[0] == "images":
            continue
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        pairs += [(os.path.join(root, f), os.path.join(dst, rel, f)) for f in files]
    transformed(pairs)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def base_of(name):
    """The picture's name without variant and extension."""
    stem = os.path.splitext(name)[0]
    return stem[: len(stem) - len(variant_of(name))]


def pack_of(name):
    return "title" if base_of(name) in TITLE_PICTURES else "board"


def pack(images, variant, which):
    names = sorted(n for n in os.listdir(images)
                   if variant_of(n) == variant and pack_of(n) == which)
    index, blobs = [], []
    def load(n):
        d = read(os.path.join(images, n))
        if n.endswith(".png"):
            return smaller_png(d)
        return smaller_jpeg(d) if variant and n.endswith((".jpg", ".jpeg")) else d
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        datas = dict(zip(names, pool.map(load, names)))
    for n in names:
        data = datas[n]
        index.append([n, len(data)])
        blobs.append(data)
    head = json.dumps(index, separators=(",", ":")).encode()
    return struct.pack("<I", len(head)) + head + b"".join(blobs)


# A name with a content hash: stem.0123456789ab.ext.
HASHED_NAME = re.compile(r"^(.+)\.[0-9a-f]{12}(\.[a-z]+)$")


def hashed(app, names):
    """{name: its content-hashed name} for the files `names` in `app`, each
    copied under that name; copies of earlier builds are removed."""
    files = {}
    for name in names:
        data = read(os.path.join(app, name))
        stem, ext = os.path.splitext(name)
        files[name] = "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:12], ext)
        write_if_changed(os.path.join(app, files[name]), data)
    current = set(files.values())
    for n in os.listdir(app):
        base = n[:-3] if n.endswith((".gz", ".br")) else n
        m = HASHED_NAME.match(base)
        if m and m.group(1) + m.group(2) in files and base not in current:
            os.remove(os.path.join(app, n))
    return files


def named(text, files, after):
    """`text` with every name in `files` that stands in double quotes right
    after `after` (a pattern) replaced by its hashed name; a name hashed
    before is replaced too."""
    for name, new in files.items():
        stem, ext = os.path.splitext(name)
        text = re.sub(r'(%s")%s(?:\.[0-9a-f]{12})?%s"' % (after, re.escape(stem), re.escape(ext)),
                      lambda m: m.group(1) + new + '"', text)
    return text


def finish(source, app):
    images = os.path.join(source, "assets", "images")
    packs = []
    for name, v in PACK_VARIANTS:
        for which in PACKS:
            packs.append("pictures-%s-%s.pack" % (name, which))
            write_if_changed(os.path.join(app, packs[-1]), pack(images, v, which))
    for name in os.listdir(app):  # packs of an earlier layout
        if name.startswith("pictures-") and name.split(".")[0] + ".pack" not in packs:
            os.remove(os.path.join(app, name))
    icon = os.path.join(source, "assets", "src", "icon.svg")
    # 32: the page's own icon, fetched with the page (the larger ones only when
    # installed).
    for size in (32, 192, 512):
        out = os.path.join(app, "icon-%d.png" % size)
        if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(icon):
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", out, icon],
                           check=True)
    web = os.path.dirname(os.path.abspath(__file__))
    icons = ["icon-32.png", "icon-192.png", "icon-512.png"]
    files = hashed(app, ["index.js", "index.wasm", "index.data"] + icons + packs)
    with open(os.path.join(web, "manifest.webmanifest"), encoding="utf-8") as f:
        write_if_changed(os.path.join(app, "manifest.webmanifest"),
                         named(f.read(), files, r'"src": ').encode())
    # The page names the hashed files: its script and icons in its markup, the
    # rest in the map its code fetches by.
    page = os.path.join(app, "index.html")
    with open(page, encoding="utf-8") as f:
        html = named(f.read(), files, r'\b(?:src|href)=')
    html = re.sub(r"/\*files\*/.*?/\*end\*/",
                  lambda m: "/*files*/" + json.dumps(files, sort_keys=True) + "/*end*/", html,
                  flags=re.S)
    write_if_changed(page, html.encode())

    # The service worker caches these on install; its version changes with them,
    # so an update replaces the whole cached app at once.
    core = ["index.html", "manifest.webmanifest"] + [
        files[n] for n in ["index.js", "index.wasm", "index.data"] + icons]
    digest = hashlib.sha256()
    for name in core + [files[p] for p in packs]:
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
