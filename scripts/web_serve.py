#!/usr/bin/env python3
"""Serves the browser build's site on this machine: each file, or its
pre-compressed .br or .gz copy beside it with Content-Encoding when the
browser accepts that encoding; an ETag and Cache-Control: no-cache on every
answer, so a browser asks again each time and an unchanged file costs a short
"304 Not Modified".

Usage: web_serve.py [--bind ADDRESS] [--port PORT] <site-dir>
Port 0 takes a free port; the first line printed names the address."""
import argparse
import hashlib
import http.server
import os
import sys
import urllib.parse

Types = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
    ".css": "text/css", ".wasm": "application/wasm", ".data": "application/octet-stream",
    ".png": "image/png", ".webmanifest": "application/manifest+json", ".json": "application/json",
    ".svg": "image/svg+xml", ".bmp": "image/bmp",
}
Encodings = ((".br", "br"), (".gz", "gzip"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (q above 0)."""
    names = set()
    for part in (header or "").split(","):
        name, _, parameters = part.strip().partition(";")
        quality = 1.0
        for parameter in parameters.split(";"):
            key, _, value = parameter.strip().partition("=")
            if key == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name and quality > 0:
            names.add(name.strip().lower())
    return names


class Site(http.server.BaseHTTPRequestHandler):
    root = "."
    protocol_version = "HTTP/1.1"
    server_version = "farbix-site"

    def log_message(self, format, *arguments):
        if self.server.verbose:
            super().log_message(format, *arguments)

    def file_for(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        file = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if not file.startswith(self.root + os.sep) or not os.path.isfile(file):
            return None
        return file

    def answer(self, body):
        file = self.file_for()
        if file is None:
            self.send_response(404)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", "10")
            self.end_headers()
            if body:
                self.wfile.write(b"Not found\n")
            return
        encoding, sent = None, file
        allowed = accepted(self.headers.get("Accept-Encoding"))
        for suffix, name in Encodings:
            if name in allowed and os.path.isfile(file + suffix) and \
                    os.path.getmtime(file + suffix) >= os.path.getmtime(file):
                encoding, sent = name, file + suffix
                break
        with open(sent, "rb") as content:
            data = content.read()
        tag = '"%s"' % hashlib.sha256(data).hexdigest()[:24]
        unchanged = tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", Types.get(os.path.splitext(file)[1].lower(), "application/octet-stream"))
        self.send_header("ETag", tag)
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("X-Content-Type-Options", "nosniff")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if unchanged:
            self.end_headers()
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


def main():
    parser = argparse.ArgumentParser(description="Serves the browser build's site on this machine.")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--verbose", action="store_true", help="log every request")
    parser.add_argument("site")
    options = parser.parse_args()
    Site.root = os.path.realpath(options.site)
    if not os.path.isfile(os.path.join(Site.root, "index.html")):
        sys.exit("web_serve.py: no index.html in " + Site.root + " (make web builds it)")
    server = http.server.ThreadingHTTPServer((options.bind, options.port), Site)
    server.verbose = options.verbose
    server.daemon_threads = True
    host, port = server.server_address[:2]
    print("http://%s:%d/" % (host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
