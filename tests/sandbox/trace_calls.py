#!/usr/bin/python3
"""The system calls the game makes inside its sandbox, found by running it under strace -f along
every way a game goes and ends, so that the filter (src/play/sandbox.cpp) lets through these and
no more.

  tests/sandbox/trace_calls.py BUILD_DIR      (strace and tmux; the web gateway built, and its
                                               page's packages installed, for the gateway's way)

Every run plays with --sandbox: the line dialogue on a pipe, a socket and a terminal; key play in
a shell on a terminal (tmux), and as the web gateway starts it, leading a session of its own.
Printed for each front end: every call made after the filter was loaded (ioctl with its request,
futex with its operation, mmap with its protection, a signal sent with whether it went to the
game itself), with the runs that made it; then every run the filter ended (SIGSYS), and the calls
the filter names that no run made. Exit status: 0, or 1 when the filter ended a run."""

import base64
import collections
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) == 2 else sys.exit(__doc__)
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME = os.path.join(BUILD, "trapwalk")
TOOLKIT = os.path.join(BUILD, "trapwalk-level")
GATEWAY = os.path.join(BUILD, "web", "gateway", "trapwalk-web")
SCRATCH = tempfile.mkdtemp(prefix="trace-calls-")

CALL = re.compile(r"^(\d+) +(\w+)\((.*)")
# The filter's loading: by libseccomp (key play) or by the game itself (the line dialogue's program
# written at build time).
LOADED = ("seccomp(SECCOMP_SET_MODE_FILTER", "prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER")


def walk_of(level: str) -> list[str]:
    out = subprocess.run([TOOLKIT, "solve", os.path.join(BUILD, level)], capture_output=True,
                         text=True, check=True).stdout
    return out.split()


def describe(name: str, args: str, pid: str) -> str:
    """A call as the filter tells calls apart."""
    words = [a.strip() for a in args.split(",")]
    if name == "ioctl":
        return f"ioctl {words[1].split()[-1]}"
    if name == "futex":
        return f"futex {words[1]}"
    if name == "mmap":
        return f"mmap {words[2]}"
    if name in ("kill", "tgkill", "tkill"):
        return f"{name} {'the game itself' if words[0] == pid else 'ANOTHER PROCESS'}"
    return name


class Calls:
    """What the traces showed, per front end."""

    def __init__(self):
        self.made = collections.defaultdict(lambda: collections.defaultdict(set))
        self.killed = []

    def read(self, front: str, run: str, trace: str, attached: bool = False):
        """attached: strace came once the filter was loaded, so every call it saw counts."""
        sandboxed = set()
        with open(trace) as lines:
            for line in lines:
                if "+++ killed by SIGSYS" in line:
                    self.killed.append(f"{front}: {run}: {line.strip()}")
                m = CALL.match(line.replace(" <unfinished ...>", ""))
                if not m:
                    continue
                pid, name, args = m.groups()
                if attached:
                    sandboxed.add(pid)
                if pid in sandboxed:
                    self.made[front][describe(name, args, pid)].add(run)
                if line.split(" ", 1)[1].lstrip().startswith(LOADED) and line.rstrip().endswith(
                        "= 0"):
                    sandboxed.add(pid)
        if not sandboxed:
            self.killed.append(f"{front}: {run}: the filter was never loaded")


CALLS = Calls()


def traced(argv: list[str], trace: str) -> list[str]:
    return ["strace", "-f", "-q", "-o", trace, *argv]


def child_of(pid: int) -> int:
    """The program strace started."""
    for _ in range(500):
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            kids = f.read().split()
        if kids:
            return int(kids[0])
        time.sleep(0.01)
    raise RuntimeError(f"strace {pid} started nothing")


# The line dialogue: a run is its arguments, what it is fed, and what happens to it meanwhile.
class LineRun:
    def __init__(self, name, args=(), feed=b"", then=None, console="pipe", cwd=BUILD,
                 stdin=None, stdout=None):
        self.name, self.args, self.feed, self.then = name, list(args), feed, then
        self.console, self.cwd, self.stdin, self.stdout = console, cwd, stdin, stdout

    def run(self, game=GAME):
        trace = os.path.join(SCRATCH, "line.trace")
        if self.console == "socket":
            ours, theirs = socket.socketpair()
            streams = dict(stdin=theirs, stdout=theirs)
        elif self.console == "terminal":
            ours_fd, theirs_fd = os.openpty()
            streams = dict(stdin=theirs_fd, stdout=theirs_fd, start_new_session=True)
        else:
            streams = dict(stdin=self.stdin or subprocess.PIPE,
                           stdout=self.stdout or subprocess.PIPE)
        strace = subprocess.Popen(traced([game, "--sandbox", *self.args], trace), cwd=self.cwd,
                                  stderr=subprocess.DEVNULL, **streams)
        if self.console == "socket":
            theirs.close()
            send, read, close = ours.sendall, lambda: ours.recv(65536), ours.close
        elif self.console == "terminal":
            os.close(theirs_fd)
            send = lambda b: os.write(ours_fd, b)  # noqa: E731
            read, close = lambda: os.read(ours_fd, 65536), lambda: os.close(ours_fd)
        else:
            send = lambda b: (strace.stdin.write(b), strace.stdin.flush())  # noqa: E731
            read = lambda: strace.stdout and strace.stdout.read1(65536)  # noqa: E731
            close = lambda: strace.stdin and strace.stdin.close()  # noqa: E731
        reader = threading.Thread(target=drain, args=(read,), daemon=True)
        if self.then != "stall":
            reader.start()
        try:
            if self.feed:
                send(self.feed)
            if self.then is None:
                close()
            elif callable(self.then):
                self.then(child_of(strace.pid))
        except OSError:
            pass  # the game has gone: what it did is in the trace
        strace.wait(60)
        CALLS.read("line dialogue", f"{self.name} ({self.console})", trace)


def drain(read):
    try:
        while read():
            pass
    except OSError:
        pass


def after(seconds, sig):
    def send(pid):
        time.sleep(seconds)
        os.kill(pid, sig)
    return send


def wait_for(seconds):
    return lambda pid: time.sleep(seconds)


def lines(*steps: str) -> bytes:
    return "".join(s + "\n" for s in steps).encode()


def scratch_game(levels: dict) -> str:
    """A copy of the game in a folder of its own with these levels, so that a missing one stays
    missing: the game looks beside itself too. A level is a file of the build, "fifo" for a named
    pipe, or a side for a random level that large."""
    folder = tempfile.mkdtemp(dir=SCRATCH)
    shutil.copy(GAME, folder)
    for name, source in levels.items():
        path = os.path.join(folder, name)
        if source == "fifo":
            os.mkfifo(path)
        elif isinstance(source, int):
            subprocess.run([TOOLKIT, "random", "--size", str(source), "--seed", "1", "-o", path],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            shutil.copy(os.path.join(BUILD, source), path)
    return folder


def write_fifo_later(path: str, source: str):
    def write():
        time.sleep(0.3)
        with open(path, "wb") as pipe, open(source, "rb") as level:
            pipe.write(level.read())
    threading.Thread(target=write, daemon=True).start()


def line_runs():
    demo, flag = walk_of("level1.lvl"), walk_of("level2.lvl")
    moves = ["d", "s", "a", "w"] * 40
    for console in ("pipe", "socket", "terminal"):
        yield LineRun("N", feed=lines("N"), console=console)
        yield LineRun("the demo level won", feed=lines("y", "3", *demo), console=console)
        yield LineRun("the flag level won", feed=lines("y", "4", *flag), console=console)
        for size in ("1", "2"):
            yield LineRun(f"random maze {size}", feed=lines("y", size, *moves), console=console)
        yield LineRun("SIGTERM at the banner", then=after(0.3, signal.SIGTERM), console=console)
        yield LineRun("SIGHUP in a game", feed=lines("y", "3"), then=after(0.3, signal.SIGHUP),
                      console=console)
        yield LineRun("the run time", ["--run-time", "1"], feed=lines("y", "3"),
                      then=wait_for(2), console=console)
        yield LineRun("the idle limit", ["--idle-timeout", "1"], feed=lines("y"),
                      then=wait_for(2), console=console)
        yield LineRun("an over-long line", ["--max-line", "8"], feed=lines("w" * 100, "y", "3",
                                                                          "d" * 50),
                      console=console)
    for console in ("pipe", "socket"):
        yield LineRun("a player who never reads", ["--idle-timeout", "1"],
                      feed=lines("y", "4") + b"d\na\n" * 20000, then="stall", console=console)
    for seed in range(6):
        yield LineRun(f"random mazes to a bomb or a flag, seed {seed}",
                      ["--random", "4", "--seed", str(seed)],
                      feed=lines(*(["d", "s", "s", "d", "a", "w", "d", "s"] * 4)))
    yield LineRun("a proof of work failed", ["--proof-of-work", "1"], feed=lines("s.AAAA.BBBB"))
    yield LineRun("a proof of work waited for", ["--proof-of-work", "1", "--idle-timeout", "1"],
                  then=wait_for(2))
    yield LineRun("a named level", ["level1.lvl"], feed=lines(*demo))
    yield LineRun("a large random maze", ["--random", "4096", "--seed", "1"],
                  feed=lines("s", "d"))
    yield LineRun("stopped and continued", ["--idle-timeout", "5"], feed=lines("y", "3"),
                  then=lambda pid: (time.sleep(0.2), os.kill(pid, signal.SIGSTOP),
                                    os.kill(pid, signal.SIGCONT), time.sleep(0.2),
                                    os.kill(pid, signal.SIGTERM)))
    yield LineRun("out of memory", ["--memory-limit", str(64 << 20)],
                  feed=b"w" * (96 << 20))
    yield LineRun("no room for the maze", ["--memory-limit", str(16 << 20), "--random", "4096"])
    folder = scratch_game({"level2.lvl": "level2.lvl"})
    yield LineRun("a missing menu level", feed=lines("y", "3"), cwd=folder)
    folder = scratch_game({"level1.lvl": 1500, "level2.lvl": 2500})
    yield LineRun("a large menu level", feed=lines("y", "3", "s", "d"), cwd=folder)
    yield LineRun("a menu level too large for the memory limit", ["--memory-limit", str(16 << 20)],
                  feed=lines("y", "4"), cwd=folder)
    folder = scratch_game({"level1.lvl": "fifo", "level2.lvl": "level2.lvl"})
    write_fifo_later(os.path.join(folder, "level1.lvl"), os.path.join(BUILD, "level1.lvl"))
    yield LineRun("a menu level that is a named pipe", feed=lines("y", "3", *demo), cwd=folder)
    yield LineRun("input that cannot be read", stdin=os.open("/", os.O_RDONLY | os.O_DIRECTORY))
    yield LineRun("output that cannot be written", feed=lines("y", "3"),
                  stdout=open("/dev/full", "wb"))


# Key play in a shell on a terminal, as a player at a console runs it: tmux holds the terminal,
# bash does job control.
class Tmux:
    def __init__(self):
        self.name = "trace-calls"
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)
        subprocess.run(["tmux", "new-session", "-d", "-s", self.name, "-x", "80", "-y", "24",
                        "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=/ bash --norc"],
                       check=True)
        time.sleep(0.3)

    def keys(self, *keys: str):
        for key in keys:
            subprocess.run(["tmux", "send-keys", "-t", self.name, key], check=True)
            time.sleep(0.05)

    def text(self, text: str):
        subprocess.run(["tmux", "send-keys", "-t", self.name, "-l", text], check=True)

    def resize(self, cols: int, rows: int):
        subprocess.run(["tmux", "resize-window", "-t", self.name, "-x", str(cols), "-y",
                        str(rows)], check=True)

    def close(self):
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)


def game_pids(game=GAME) -> list[int]:
    found = subprocess.run(["pgrep", "-f", "-x", re.escape(f"{game} --keys --sandbox") + ".*"],
                           capture_output=True, text=True).stdout.split()
    return [int(p) for p in found]


def ended(trace: str) -> bool:
    """Whether the traced game has ended: strace writes its last line."""
    try:
        with open(trace) as f:
            return any(line.split(" ", 1)[-1].startswith("+++ ") for line in f)
    except FileNotFoundError:
        return False


def sandboxed(pid: int) -> bool:
    with open(f"/proc/{pid}/status") as status:
        return "Seccomp:\t2" in status.read()


def key_run(tmux: Tmux, name: str, play, args=(), cwd=BUILD, game=GAME, hang_up=False,
            attach=True):
    """attach: strace attaches to the game once it has loaded its filter, so that the game is the
    shell's job and not strace's, and Ctrl-Z stops it as it would at a console. Else strace starts
    the game: for a filter loaded only once the game is chosen."""
    trace = os.path.join(SCRATCH, "keys.trace")
    if os.path.exists(trace):
        os.remove(trace)
    start = [] if attach else ["strace", "-f", "-q", "-o", trace]
    tmux.text(" ".join(["cd", cwd, "&&", *start, game, "--keys", "--sandbox", *args]))
    tmux.keys("Enter")
    strace = None
    deadline = time.monotonic() + 10
    while attach and time.monotonic() < deadline:
        pids = [p for p in game_pids(game) if sandboxed(p)]
        if pids:
            strace = subprocess.Popen(["strace", "-f", "-q", "-o", trace, "-p", str(pids[0])])
            break
        time.sleep(0.05)
    time.sleep(0.5)
    play(tmux)
    if hang_up:
        tmux.close()
    if strace:
        strace.wait(10)
    while not ended(trace) and time.monotonic() < deadline + 10:
        time.sleep(0.1)
    CALLS.read("key play", f"{name} (in a shell)", trace, attached=attach)


def key_runs():
    demo, flag = walk_of("level1.lvl"), walk_of("level2.lvl")
    arrows = {"w": "Up", "s": "Down", "a": "Left", "d": "Right"}

    def signal_game(sig):
        def play(tmux):
            tmux.keys("y", "3", "d")
            time.sleep(0.2)
            for pid in game_pids():
                os.kill(pid, sig)
        return play

    def suspend(tmux):
        tmux.keys("y", "1", "d", "C-z")
        time.sleep(0.3)
        tmux.text("fg")
        tmux.keys("Enter")
        time.sleep(0.3)
        tmux.keys("s", "q")

    def stop_in_escape(tmux):
        tmux.keys("y", "3", "Escape")
        for pid in game_pids():
            os.kill(pid, signal.SIGSTOP)
            os.kill(pid, signal.SIGCONT)
        time.sleep(1.2)
        tmux.keys("q")

    def resize(tmux):
        tmux.keys("y", "4", "d")
        tmux.resize(50, 12)
        time.sleep(0.2)
        tmux.keys("s")
        tmux.resize(80, 24)
        time.sleep(0.2)
        tmux.keys("q")

    # A won game's end: a key shows the whole maze, a second leaves.
    runs = [
        ("q at the question", lambda t: t.keys("q"), ()),
        ("N", lambda t: t.keys("N"), ()),
        ("an invalid answer, then q in the menu", lambda t: t.keys("x", "y", "7", "q"), ()),
        ("the demo level won with arrows", lambda t: t.keys("y", "3", *[arrows[s] for s in demo],
                                                            "x", "x"), ()),
        ("the flag level won", lambda t: t.keys("y", "4", *flag, "x", "x"), ()),
        ("random maze 1", lambda t: t.keys("y", "1", *("dsaw" * 10), "q", "x"), ()),
        ("random maze 2", lambda t: t.keys("y", "2", *("ddssaaww" * 5), "q", "x"), ()),
        ("Ctrl-C", lambda t: t.keys("y", "3", "d", "C-c"), ()),
        ("SIGTERM", signal_game(signal.SIGTERM), ()),
        ("SIGHUP", signal_game(signal.SIGHUP), ()),
        ("the run time", lambda t: (t.keys("y", "3"), time.sleep(2)), ("--run-time", "1")),
        ("the idle limit", lambda t: (t.keys("y", "3"), time.sleep(2.5)),
         ("--idle-timeout", "1")),
        ("a resize", resize, ()),
        ("Ctrl-Z, then fg", suspend, ()),
        ("stopped and continued inside a key's escape sequence", stop_in_escape, ()),
        ("a named level", lambda t: t.keys(*demo, "x", "x"), ("level1.lvl",)),
        ("a random maze named", lambda t: t.keys(*("dsaw" * 8), "q"),
         ("--random", "9", "--seed", "3")),
    ]
    for name, play, args in runs:
        tmux = Tmux()
        key_run(tmux, name, play, args)
        tmux.close()
    tmux = Tmux()
    folder = scratch_game({"level2.lvl": "level2.lvl"})
    key_run(tmux, "a missing menu level", lambda t: t.keys("y", "3"), cwd=folder,
            game=os.path.join(folder, "trapwalk"))
    tmux.close()
    folder = scratch_game({"level1.lvl": "fifo", "level2.lvl": "level2.lvl"})
    write_fifo_later(os.path.join(folder, "level1.lvl"), os.path.join(BUILD, "level1.lvl"))
    tmux = Tmux()
    key_run(tmux, "a menu level that is a named pipe", lambda t: t.keys("y", "3", *demo, "x", "x"),
            cwd=folder, game=os.path.join(folder, "trapwalk"), attach=False)
    tmux.close()
    folder = scratch_game({"level1.lvl": 1500, "level2.lvl": 2500})
    game = os.path.join(folder, "trapwalk")
    for name, args, play in [("a large menu level", (), lambda t: t.keys("y", "3", "s", "d", "q",
                                                                          "x")),
                             ("a menu level too large for the memory limit",
                              ("--memory-limit", str(16 << 20)), lambda t: t.keys("y", "4"))]:
        tmux = Tmux()
        key_run(tmux, name, play, args, cwd=folder, game=game)
        tmux.close()
    tmux = Tmux()
    key_run(tmux, "the terminal closed", lambda t: t.keys("y", "3", "d"), hang_up=True)


# Key play as the web gateway starts it: on a pseudo-terminal, leading a session of its own. The
# client's frames are those of the gateway's own test client.
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from never_reads import frame  # noqa: E402
def page(port: int):
    s = socket.create_connection(("127.0.0.1", port))
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall((f"GET /game HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
               f"Origin: http://127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        answer += s.recv(1)
    threading.Thread(target=drain, args=(lambda: s.recv(65536),), daemon=True).start()
    s.sendall(frame(1, b'{"cols": 80, "rows": 24}'))
    return s


def gateway_runs():
    if not os.path.exists(GATEWAY) or not os.path.isdir(os.path.join(ROOT, "web",
                                                                      "node_modules")):
        print("no gateway runs: build web/gateway and run npm ci in web/", file=sys.stderr)
        return
    flag = walk_of("level2.lvl")

    def keys(s, *ks):
        for k in ks:
            s.sendall(frame(2, k.encode()))
            time.sleep(0.05)

    def play(s):
        keys(s, "y", "4", *flag, "x", "x")

    def resized(s):
        keys(s, "y", "1", "d")
        s.sendall(frame(1, b'{"cols": 40, "rows": 10}'))
        time.sleep(0.2)
        keys(s, "s", "\x1a", "a", "q")

    def left(s):
        keys(s, "y", "3", "d")
        s.close()

    def ctrl_c(s):
        keys(s, "y", "2", "d", "\x03")

    for name, run, args in [("the flag level won", play, ()),
                            ("a resize and Ctrl-Z, which a game of its own session ignores",
                             resized, ()),
                            ("the page left", left, ()),
                            ("Ctrl-C", ctrl_c, ()),
                            ("the run time", lambda s: (keys(s, "y", "3"), time.sleep(2)),
                             ("--run-time", "1")),
                            ("the idle limit", lambda s: (keys(s, "y"), time.sleep(2.5)),
                             ("--idle-timeout", "1")),
                            ("the gateway stopping", None, ())]:
        trace = os.path.join(SCRATCH, "gateway.trace")
        port = 20000 + int.from_bytes(os.urandom(2), "big") % 20000
        gateway = subprocess.Popen(traced([GATEWAY, "--port", str(port), "--page",
                                           os.path.join(ROOT, "web"), "--", GAME, "--keys",
                                           "--sandbox", *args], trace), cwd=BUILD,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                s = page(port)
                break
            except OSError:
                time.sleep(0.1)
        time.sleep(0.5)
        if run:
            run(s)
            time.sleep(0.5)
        else:
            keys(s, "y", "3")
        os.kill(child_of(gateway.pid), signal.SIGTERM)
        gateway.wait(30)
        CALLS.read("key play", f"{name} (the gateway's game)", trace)


def allowed_by_the_filter() -> set[str]:
    with open(os.path.join(ROOT, "src", "play", "sandbox.cpp")) as source:
        text = source.read()
    # Less what only a build under AddressSanitizer lets through, for its runtime.
    text = re.sub(r"#ifdef UNDER_ADDRESS_SANITIZER.*?#else", "", text, flags=re.S)
    return set(re.findall(r"SCMP_SYS\((\w+)\)", text))


def report() -> int:
    named = allowed_by_the_filter()
    seen = set()
    for front, made in CALLS.made.items():
        print(f"== {front}: calls made inside the sandbox")
        for call in sorted(made):
            seen.add(call.split()[0])
            runs = sorted(made[call])
            print(f"  {call:32} {len(runs):3} runs, such as: {runs[0]}")
    print("== calls the filter names that no run made:", " ".join(sorted(named - seen)) or "none")
    for line in CALLS.killed:
        print("KILLED", line)
    return 1 if CALLS.killed else 0


def main() -> int:
    for run in line_runs():
        run.run(os.path.join(run.cwd, "trapwalk") if run.cwd != BUILD else GAME)
    key_runs()
    gateway_runs()
    status = report()
    shutil.rmtree(SCRATCH, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
