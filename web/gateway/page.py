"""The HTTP side of the gateway: which requests may open a game, and the page's own files.

Every request must name an allowed host (host:port as the Host header carries it), so that a
name rebound to this machine by another site's DNS gets nothing. A socket for a game must also
come from a page of that same host: its Origin is http:// or https:// and then the Host header,
exactly. Anything else gets 403. The page is a fixed list of files, read once at the start;
nothing else is served, no listing, no package file."""

import http
import os
from typing import Iterable, Optional, Tuple

from websockets.datastructures import Headers, MultipleValuesError

GAME_PATH = "/game"

# What the page may load and do: its own scripts and styles (xterm.js puts its colours in a
# style element of its own), a socket to its own host, and no framing by anyone.
CONTENT_SECURITY_POLICY = ("default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                           "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
                           "frame-ancestors 'none'")
SECURITY_HEADERS = (
    ("Content-Security-Policy", CONTENT_SECURITY_POLICY),
    ("X-Content-Type-Options", "nosniff"),
    ("Referrer-Policy", "no-referrer"),
    ("X-Frame-Options", "DENY"),
)

# URL path: (file under the page's folder, type, cache control). The page's own files are
# checked for a newer version on every visit; xterm.js changes only with web/package-lock.json.
FILES = {
    "/": ("index.html", "text/html; charset=utf-8", "no-cache"),
    "/trapwalk.js": ("trapwalk.js", "text/javascript; charset=utf-8", "no-cache"),
    "/trapwalk.css": ("trapwalk.css", "text/css; charset=utf-8", "no-cache"),
    "/favicon.svg": ("favicon.svg", "image/svg+xml", "no-cache"),
    "/xterm/xterm.js": ("node_modules/@xterm/xterm/lib/xterm.js",
                        "text/javascript; charset=utf-8", "max-age=3600"),
    "/xterm/xterm.css": ("node_modules/@xterm/xterm/css/xterm.css",
                         "text/css; charset=utf-8", "max-age=3600"),
    "/xterm/addon-fit.js": ("node_modules/@xterm/addon-fit/lib/addon-fit.js",
                            "text/javascript; charset=utf-8", "max-age=3600"),
}

Response = Tuple[http.HTTPStatus, list, bytes]


def plain(status: http.HTTPStatus, text: str) -> Response:
    headers = [("Content-Type", "text/plain; charset=utf-8"), ("Cache-Control", "no-store"),
               *SECURITY_HEADERS]
    return status, headers, (text + "\n").encode()


class Page:
    def __init__(self, folder: str, hosts: Iterable[str]):
        """Reads the page's files from folder; raises OSError naming a file that is missing."""
        self.hosts = frozenset(hosts)
        self.files = {}
        for path, (name, content_type, cache) in FILES.items():
            with open(os.path.join(folder, name), "rb") as f:
                body = f.read()
            headers = [("Content-Type", content_type), ("Cache-Control", cache), *SECURITY_HEADERS]
            self.files[path] = (http.HTTPStatus.OK, headers, body)

    def answer(self, path: str, headers: Headers) -> Optional[Response]:
        """The response to a request, or None when it may go on to open a game."""
        try:
            host = headers.get("Host")
            origin = headers.get("Origin")
        except MultipleValuesError:
            return plain(http.HTTPStatus.BAD_REQUEST, "One Host and at most one Origin, please.")
        if host not in self.hosts:
            return plain(http.HTTPStatus.FORBIDDEN, "This server does not answer for that host.")
        route = path.split("?", 1)[0]
        if route == GAME_PATH:
            if origin not in (f"http://{host}", f"https://{host}"):
                return plain(http.HTTPStatus.FORBIDDEN, "Games are only for this server's own page.")
            return None
        return self.files.get(route) or plain(http.HTTPStatus.NOT_FOUND, "Not found.")
