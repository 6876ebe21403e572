#!/usr/bin/env python3
"""The web pages a door wrote, read as other programs and visitors read them.

Usage: web_visit.py <gb53setup> <working dir> <web folder> <expected header> <outside port>

scores.json is read with a JSON parser and every figure checked against
`gb53setup players list --wide`; then Debian's chromium, headless, opens
index.html from a server on 127.0.0.1 and the DOM it built is checked: the
rows in rank order, the hostile name as text, no script run, nothing fetched
from anywhere but the folder (the sysop's header names an image on the
outside port, which must get no request), the sysop's header kept; a
screenshot must not be blank. GB53_CHROMIUM names another chromium. Exits 0
when all holds, 1 with the reasons, 77 when chromium is missing (after the
JSON checks).
"""

import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib
from html.parser import HTMLParser

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def players_list(setup, workdir):
    out = subprocess.run([setup, "players", "list", "--wide", "--config", "gb53.cfg"],
                         cwd=workdir, capture_output=True, text=True, errors="replace",
                         check=True).stdout
    players = []
    high = None
    for line in out.splitlines():
        if "last month's high" in line:
            high = int(line.split("last month's high ")[1].split()[0])
        if line.startswith("#") or line.startswith("NAME "):
            continue
        fields = line[26:].split()
        players.append({"name": line[:25].rstrip(), "active": fields[0] == "yes",
                        "solved": int(fields[1]), "failed": int(fields[2]),
                        "champScores": int(fields[3]), "points": int(fields[4])})
    return players, high


def check_json(setup, workdir, folder):
    with open(os.path.join(folder, "scores.json"), encoding="utf-8") as f:
        scores = json.load(f)
    players, high = players_list(setup, workdir)
    check(scores["format"] == "gibbetron-scores" and scores["version"] == 1,
          "scores.json: format and version")
    check(scores["made"].endswith("Z") and scores["madeSeconds"] > 0, "scores.json: made")
    # The score board's order: highest first, equal scores in file order;
    # dense ranks; the first ten active players.
    active = sorted((p for p in players if p["active"]), key=lambda p: -p["points"])[:10]
    check(len(scores["players"]) == len(active),
          "scores.json: %d players, the player file's top ten has %d"
          % (len(scores["players"]), len(active)))
    rank, previous = 0, None
    for got, want in zip(scores["players"], active):
        if want["points"] != previous:
            rank, previous = rank + 1, want["points"]
        for key in ("name", "solved", "failed", "champScores", "points"):
            check(got[key] == want[key], "scores.json: %s %s is %r, players list says %r"
                  % (want["name"], key, got[key], want[key]))
        check(got["rank"] == rank, "scores.json: %s ranked %d, not %d"
              % (want["name"], got["rank"], rank))
    check(scores["lastMonthHigh"]["points"] == high, "scores.json: last month's high")
    return [p["name"] for p in active]


class Dom(HTMLParser):
    """The score table's names in order, the elements seen, the header text."""

    def __init__(self):
        super().__init__()
        self.scripts = 0
        self.names = []
        self.in_scores = 0
        self.in_name = False
        self.text = []
        self.fetches = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.scripts += tag == "script"
        for key in ("src", "href", "srcset", "poster", "data"):
            if key in attrs and tag != "a":
                self.fetches.append(attrs[key])
        if tag == "table" and "scores" in attrs.get("class", "") and not self.names:
            self.in_scores = 1
        if self.in_scores and tag == "td" and "name" in attrs.get("class", ""):
            self.in_name = True
            self.names.append("")

    def handle_endtag(self, tag):
        if tag == "table":
            self.in_scores = 0
        if tag == "td":
            self.in_name = False

    def handle_data(self, data):
        self.text.append(data)
        if self.in_name:
            self.names[-1] += data


def png_is_blank(path):
    """Whether a PNG is one colour (or nearly): its pixels unfiltered."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "screenshot: not a PNG")
    at, idat, width, height, channels = 8, b"", 0, 0, 4
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4, 0: 1, 4: 2}[colour]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = {}
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(0, stride, channels * 4):
            pixel = bytes(line[x:x + 3])
            colours[pixel] = colours.get(pixel, 0) + 1
        previous = line
    total = sum(colours.values())
    background = max(colours.values())
    return len(colours) < 4 or total - background < total // 100


class Server(http.server.SimpleHTTPRequestHandler):
    requested = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        Server.requested.append(self.path)
        super().do_GET()


def serve(folder):
    handler = lambda *a, **k: Server(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Outside(http.server.BaseHTTPRequestHandler):
    """Another origin the sysop's header points at: nothing may reach it."""
    hits = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        Outside.hits.append(self.path)
        self.send_response(404)
        self.end_headers()


def chromium(binary, profile, *args):
    command = [binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile, "--window-size=800,900",
               "--virtual-time-budget=2000", *args]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    return subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=60)


def check_browser(binary, folder, names, header, outside_port):
    server = serve(folder)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    with tempfile.TemporaryDirectory() as profile:
        shown = chromium(binary, profile, "--dump-dom", url)
        shot = os.path.join(profile, "shot.png")
        chromium(binary, profile, "--screenshot=" + shot, url)
        blank = png_is_blank(shot) if os.path.exists(shot) else None
    server.shutdown()
    dom = Dom()
    dom.feed(shown.stdout)
    check(dom.names == names, "the browser's rows %r, the player file's order %r"
          % (dom.names, names))
    check("<SCRIPT>" in dom.names, "the hostile name is not shown as text")
    # The one script element is the sysop's footer's, which must not run.
    check(dom.scripts == 1, "%d script elements in the page" % dom.scripts)
    check('data-ran="yes"' not in shown.stdout, "the footer's script ran")
    check(header in shown.stdout, "the sysop's header is not in the page")
    own = [f for f in dom.fetches if "://" in f or f.startswith("//")]
    check(own == ["http://127.0.0.1:%d/logo.png" % outside_port],
          "the page names other places: %r" % own)
    check(not Outside.hits, "fetched from another origin: %r" % Outside.hits)
    strays = [p for p in Server.requested
              if p.lstrip("/") not in ("index.html", "style.css", "favicon.ico")]
    check(not strays, "fetched beyond the page's own files: %r" % strays)
    check("/style.css" in Server.requested, "the sysop's style.css was not loaded")
    check(blank is False, "the screenshot is blank or missing")


def main():
    setup, workdir, folder, header = sys.argv[1:5]
    names = check_json(setup, workdir, folder)
    # Debian's chromium on PATH, or the browser GB53_CHROMIUM names.
    binary = os.environ.get("GB53_CHROMIUM") or shutil.which("chromium")
    if binary is None:
        for f in failures:
            print(f)
        print("chromium is not installed (tools/install-deps.sh test): the pages were not "
              "opened in a browser")
        return 1 if failures else 77
    outside = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[5])), Outside)
    threading.Thread(target=outside.serve_forever, daemon=True).start()
    check_browser(binary, folder, names, header, int(sys.argv[5]))
    outside.shutdown()
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
