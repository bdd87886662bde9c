"""trapwalk in a web browser: serves the page and gives every socket a game of key play on a
pseudo-terminal of its own. Run with Debian's python3 and python3-websockets:

  python3 web/gateway [OPTIONS] -- GAME [GAME OPTIONS...]

GAME (found on PATH unless it holds a slash) runs in the working directory, with TERM set to
xterm-256color; it is meant to be "trapwalk --keys" with its own limits (--idle-timeout,
--cpu-limit, --memory-limit, --run-time). Stops on SIGTERM, SIGINT or SIGHUP, ending every game first.

Exit status: 0 after a stop, 1 when it cannot serve, 64 for a wrong command line."""

import argparse
import asyncio
import os
import shutil
import sys

from gateway import Gateway, Settings

HERE = os.path.dirname(os.path.abspath(__file__))


class Parser(argparse.ArgumentParser):
    def error(self, message):
        sys.stderr.write(f"gateway: {message} (see --help)\n")
        sys.exit(64)


def whole(low, high):
    def parse(text):
        if not text.isdigit() or not low <= int(text) <= high:
            raise argparse.ArgumentTypeError(f"wants a whole number from {low} to {high}, not '{text}'")
        return int(text)
    return parse


def host_port(text):
    if not text or any(c.isspace() or c in "/@?#" for c in text) or len(text) > 255:
        raise argparse.ArgumentTypeError(f"wants HOST:PORT, not '{text}'")
    return text


def parse(argv):
    p = Parser(prog="gateway", description=__doc__.split("\n\n")[0],
               usage="python3 web/gateway [OPTIONS] -- GAME [GAME OPTIONS...]")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on (127.0.0.1)")
    p.add_argument("--port", type=whole(1, 65535), default=8080, help="port (8080)")
    p.add_argument("--origin", type=host_port, action="append", metavar="HOST:PORT",
                   help="a host the page is reached under, exactly as the browser's address bar has "
                        "it (repeatable; 127.0.0.1:PORT and localhost:PORT unless given)")
    p.add_argument("--page", default=os.path.dirname(HERE), metavar="DIR",
                   help="the page's folder, with node_modules installed (web/)")
    p.add_argument("--max-games", type=whole(1, 100000), default=4000, help="games at once (4000)")
    p.add_argument("--max-per-address", type=whole(1, 100000), default=16,
                   help="games at once from one client address (16)")
    p.add_argument("--idle-timeout", type=whole(1, 86400), default=300, metavar="SECONDS",
                   help="a page that takes none of its game's output for this long loses the game (300)")
    p.add_argument("--run-time", type=whole(1, 604800), default=7260, metavar="SECONDS",
                   help="no game lasts longer, whatever it does (7260): a backstop for the game's "
                        "own --run-time, which ends it with a line saying so")
    if "--" not in argv:
        p.error("no game: put it after --")
    split = argv.index("--")
    options = p.parse_args(argv[:split])
    command = argv[split + 1:]
    if not command:
        p.error("no game after --")
    found = shutil.which(command[0]) if "/" not in command[0] else command[0]
    if found is None or not os.access(found, os.X_OK):
        p.error(f"no game at '{command[0]}'")
    options.command = [os.path.abspath(found)] + command[1:]
    return options


def main(argv):
    o = parse(argv)
    env = {"TERM": "xterm-256color"}
    if "TRAPWALK_LEVEL_DIR" in os.environ:
        env["TRAPWALK_LEVEL_DIR"] = os.environ["TRAPWALK_LEVEL_DIR"]
    settings = Settings(
        host=o.host, port=o.port,
        hosts=o.origin or [f"127.0.0.1:{o.port}", f"localhost:{o.port}"],
        page_folder=o.page, command=o.command, env=env,
        max_games=o.max_games, max_per_address=o.max_per_address,
        idle_seconds=o.idle_timeout, run_seconds=o.run_time)
    try:
        gateway = Gateway(settings)
    except OSError as err:
        Gateway.log(f"cannot read the page: {err.filename}: {err.strerror} "
                    "(npm ci in the page's folder installs xterm.js)")
        return 1
    return asyncio.run(gateway.serve())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
