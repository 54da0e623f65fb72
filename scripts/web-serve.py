#!/usr/bin/env python3
"""Serves the built web app (a folder such as build-web/app) over HTTP.

  web-serve.py FOLDER [--host 127.0.0.1] [--port 8080]

Files are sent precompressed where the folder has a copy the browser accepts
(.br, then .gz), with the types a browser needs (application/wasm for the
module, so that it compiles while it downloads). A file whose name carries
a hash of its content (index.0123456789ab.js) may be kept by the browser for a
year, since another build gives another name; everything else (the page, the
service worker, the manifest) is revalidated each time.
"""
import argparse
import http.server
import os
import re
import sys

HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".pack": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".json": "application/json",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's slash
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        accepted = self.headers.get("Accept-Encoding", "")
        accepted = {a.split(";")[0].strip() for a in accepted.split(",")}
        encoding, body = None, path
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(path + ext):
                encoding, body = enc, path + ext
                break
        f = open(body, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1],
                                                   "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        name = os.path.basename(path)
        self.send_header("Cache-Control", "public, max-age=31536000, immutable"
                         if HASHED.search(name) else "no-cache")
        self.end_headers()
        return f

    def log_message(self, fmt, *args):
        if os.environ.get("SHOTBOARD_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser(description="Serve the shotboard web app.")
    ap.add_argument("folder")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8080)
    a = ap.parse_args()
    os.chdir(a.folder)
    server = http.server.ThreadingHTTPServer((a.host, a.port), Handler)
    shown = "[%s]" % a.host if ":" in a.host else a.host
    print("shotboard: serving %s on http://%s:%d/" % (os.getcwd(), shown, server.server_port),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
