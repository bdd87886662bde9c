"""Plays the same random sessions through two builds of the game and compares them byte for byte:
standard output, the exit status, and standard error less the date and time of the diagnostic
record. scripts/compare-with builds the games and runs this; see there.

Exit status: 0 no session differs, 1 some do, 2 the games cannot be compared.
"""

import argparse
import multiprocessing
import os
import re
import shutil
import shlex
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import sessions

# No game of a dozen cells and a few thousand lines of input takes this long, even on a busy
# machine: one that does is stuck, and that is a difference.
TIMEOUT_SECONDS = 60
SAVED = 20  # sessions that differ kept in full
DATE_PREFIX = re.compile(rb"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ", re.MULTILINE)
# A shipped level found nowhere is reported with the folders searched, which differ from one
# machine and build to the next and which earlier builds did not name: what follows the reason
# is left out of the comparison.
LEVEL_SEARCH = re.compile(rb"(: No such file or directory) \(looked in [^\n]*; TRAPWALK_LEVEL_DIR "
                          rb"names another folder\)$", re.MULTILINE)

# A file whose header names no level was refused, in builds before 2027, with its header's counts
# whatever they were ("the level is not square: 1635197044 rows, 1919903859 columns" for a text
# file); now the line says what the file is and quotes no count past the largest side. Either
# wording stands for the same refusal, so long as it is the one line on standard error and names
# the same file: the status and standard output are compared as ever.
HEADER_REFUSAL = re.compile(
    rb"(level[12]\.lvl): (?:the level is not square: (\d+) rows, (\d+) columns"
    rb"|side \d+ is larger than 4096"
    rb"|the level has no cells \(side 0\)"
    rb"|the file is empty, not a level file"
    rb"|the file is \d+ bytes? long, shorter than the 32-byte header of a level file"
    rb"|the file is text, not a level this game can play"
    rb"|this is a level's text form, not a level file: make one with trapwalk-level build"
    rb"|the file is not a level this game can play: its header counts more rows or columns than "
    rb"the largest side, 4096)\n")
LARGEST_SIDE = 4096


def header_refusal(stderr: bytes) -> bytes:
    """stderr, with a refusal of the header in either wording written as one text."""
    m = HEADER_REFUSAL.fullmatch(stderr)
    # A file not square with sides the game could build was and is refused so; a count of 0 may
    # be the part of a short file's header that is missing, which the line now names.
    if not m or (m[2] is not None and 0 < min(int(m[2]), int(m[3]))
                 and max(int(m[2]), int(m[3])) <= LARGEST_SIDE):
        return stderr
    return m[1] + b": (a header that names no level)\n"


@dataclass(frozen=True)
class Run:
    status: int | str  # the exit status, or what ended the game otherwise
    stdout: bytes
    stderr: bytes

    def streams(self) -> dict[str, bytes]:
        return {"exit status": str(self.status).encode(), "standard output": self.stdout,
                "standard error": header_refusal(LEVEL_SEARCH.sub(
                    rb"\1", DATE_PREFIX.sub(b"YYYY/MM/DD HH:MM:SS ", self.stderr)))}


@dataclass(frozen=True)
class Games:
    old_name: str
    old: str  # REV's game, linked dynamically: it can run under the fixed clock
    new: str  # the working tree's game as built for play
    new_fixed_clock: str  # the same, linked dynamically, for the games that read the clock
    faketime_library: str
    # When REV gives a seed other random mazes on purpose: the game of a commit that gives the
    # working tree's, which plays the sessions of the menu's random mazes in REV's stead, or why
    # those sessions are left out.
    random_old_name: str | None = None
    random_old: str | None = None
    random_left_out: str | None = None
    new_args: tuple[str, ...] = ()  # given to the working tree's game

    def old_for(self, s: sessions.Session) -> tuple[str, str]:
        """The earlier game that session s is compared with, and its name."""
        if s.choice in ("1", "2") and self.random_old:
            return self.random_old, self.random_old_name
        return self.old, self.old_name


def environment(no_levels: str, faketime_library: str | None = None,
                clock: tuple[int, int] | None = None) -> dict:
    # Nothing from the caller's environment: the installed levels and TRAPWALK_LEVEL_DIR must not
    # stand in for a level file that a session leaves out, and the time zone is fixed.
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "TZ": "UTC", "TRAPWALK_LEVEL_DIR": no_levels}
    if clock:
        # The wall clock stands still at the session's time, for a game linked dynamically.
        env |= {"LD_PRELOAD": faketime_library, "FAKETIME_FMT": "%s",
                "FAKETIME": f"{clock[0]}.{clock[1]:09d}", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
    return env


def on_the_fixed_clock(game: str, args: tuple[str, ...]) -> list[str]:
    """The command that plays game with args under the fixed clock. The clock's library keeps its
    state in files that a parent process with the library made, or else makes them itself and
    removes them as it exits, which a game with arguments (--sandbox) may not do. Such a game gets
    a parent with the library that waits for it and then ends as a C program does, removing the
    files: util-linux's flock, which reads no clock meanwhile (a parent that did would now and
    then make the game wait for the files' lock, with a call the sandbox forbids; a shell that
    ends with _exit leaves the files behind, and a later process of the same number fails)."""
    return ["/usr/bin/flock", "/dev/null", game, *args] if args else [game]


def run(command: list[str], folder: str, env: dict, stdin: bytes) -> Run:
    try:
        done = subprocess.run(command, input=stdin, capture_output=True, cwd=folder, env=env,
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired as stuck:
        return Run(f"still running after {TIMEOUT_SECONDS} s", stuck.stdout or b"",
                   stuck.stderr or b"")
    status = done.returncode if done.returncode >= 0 else f"signal {-done.returncode}"
    return Run(status, done.stdout, done.stderr)


# --- one worker's sessions ---------------------------------------------------------------------

worker: dict = {}


def start_worker(games: Games, seed: int, scratch: str) -> None:
    folder = tempfile.mkdtemp(dir=scratch)
    os.mkdir(os.path.join(folder, "no-levels"))
    os.mkdir(os.path.join(folder, "play"))
    worker.update(games=games, seed=seed, folder=folder)


LEFT_OUT = "left out"


def play(index: int) -> tuple[int, tuple | str | None]:
    """Session index through both games: nothing when they agree, LEFT_OUT for a random maze of
    the menu that no earlier game makes as the working tree's does, else the session and both
    runs."""
    games: Games = worker["games"]
    s = sessions.session(worker["seed"], index)
    if s.choice in ("1", "2") and games.random_left_out:
        return index, LEFT_OUT
    play_folder = os.path.join(worker["folder"], "play")
    place_levels(play_folder, s.level)
    no_levels = os.path.join(worker["folder"], "no-levels")

    def played(game: str, on_fixed_clock: str, args: tuple[str, ...] = ()) -> Run:
        """The game's run of the session; on the fixed clock when it comes to a random maze."""
        if s.choice not in ("1", "2"):
            r = run([game, *args], play_folder, environment(no_levels), s.input)
            # A random maze can come up where none was meant to, when a game takes a line for
            # another than it should: that run is played again, on the fixed clock.
            if not DATE_PREFIX.search(r.stderr):
                return r
        env = environment(no_levels, games.faketime_library, s.clock)
        return run(on_the_fixed_clock(on_fixed_clock, args), play_folder, env, s.input)

    old_game = games.old_for(s)[0]
    old = played(old_game, old_game)
    new = played(games.new, games.new_fixed_clock, games.new_args)
    return index, None if old.streams() == new.streams() else (s, old, new)


def place_levels(folder: str, level: bytes | None) -> None:
    for name in ("level1.lvl", "level2.lvl"):
        path = os.path.join(folder, name)
        if level is None:
            if os.path.exists(path):
                os.remove(path)
            continue
        with open(path, "wb") as f:
            f.write(level)


# --- the report --------------------------------------------------------------------------------


def shown(data: bytes, most: int = 2000) -> str:
    """data as a Python expression, a long run of one byte written once: b'y' + b' ' * 90."""
    parts, plain, at = [], b"", 0
    while at < len(data):
        end = at
        while end < len(data) and data[end] == data[at]:
            end += 1
        if end - at < 16:
            plain += data[at:end]
        else:
            parts += [repr(plain)] if plain else []
            parts.append(f"{data[at:at + 1]!r} * {end - at}")
            plain = b""
        at = end
    parts += [repr(plain)] if plain or not parts else []
    text = " + ".join(parts)
    return text if len(text) <= most else text[:most] + f"... ({len(data)} bytes in all)"


def hex_lines(data: bytes) -> str:
    return "\n".join(f"  {at:04x}  {data[at:at + 16].hex(' ')}" for at in range(0, len(data), 16))


def first_difference(a: bytes, b: bytes) -> int:
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def report(games: Games, s: sessions.Session, old: Run, new: Run, saved: str) -> None:
    print(f"session {s.index} differs: {s.what}")
    print(f"clock for a random maze: {clock_text(s)}")
    if s.level is not None:
        print(f"level file, {len(s.level)} bytes:")
        print(hex_lines(s.level[:4096]) + ("\n  ..." if len(s.level) > 4096 else ""))
    print(f"input, {len(s.input)} bytes: {shown(s.input)}")
    old_name = games.old_for(s)[1]
    width = len(old_name) + 1
    for stream, a in old.streams().items():
        b = new.streams()[stream]
        if a == b:
            continue
        at = first_difference(a, b)
        start = max(0, at - 120)
        print(f"{stream} differs at byte {at} ({len(a)} and {len(b)} bytes in all);"
              f" from byte {start}:")
        for name, data in ((old_name, a), ("working tree", b)):
            print(f"  {name + ':':<{width}} {shown(data[start:at + 240], 800)}")
    print(f"both runs in full: {saved}")


def clock_text(s: sessions.Session) -> str:
    return f"{s.clock[0]}.{s.clock[1]:09d} seconds (FAKETIME_FMT=%s), seed {s.seed()}"


def save(folder: str, s: sessions.Session, old: Run, new: Run) -> None:
    files = {"about": f"session {s.index}: {s.what}\nclock for a random maze: {clock_text(s)}\n"
                      "level.lvl: level1.lvl and level2.lvl; old.*: the earlier build, new.*: the"
                      " working tree\n".encode(),
             "input": s.input}
    if s.level is not None:
        files["level.lvl"] = s.level
    for side, r in (("old", old), ("new", new)):
        files |= {f"{side}.stdout": r.stdout, f"{side}.stderr": r.stderr,
                  f"{side}.status": f"{r.status}\n".encode()}
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# --- the fixed clock ---------------------------------------------------------------------------


def check_fixed_clock(games: Games, scratch: str) -> str | None:
    """Why the fixed clock does not give both games the seed of the session, or nothing.

    A game reads the clock through the C library only when linked dynamically; the working tree's
    --seed, which only --random takes, shows which maze a seed gives."""
    folder = tempfile.mkdtemp(dir=scratch)
    clock = (1_234_567_890, 123_456_789)
    env = environment(folder, games.faketime_library, clock)
    stamp = time.strftime("%Y/%m/%d %H:%M:%S ", time.gmtime(clock[0])).encode()
    runs = {}
    olds = [(games.old_name, [games.old])] + ([(games.random_old_name, [games.random_old])]
                                              if games.random_old else [])
    new = on_the_fixed_clock(games.new_fixed_clock, games.new_args)
    for name, game in olds + [("the working tree", new)]:
        runs[name] = run(game, folder, env, b"y\n2\n")
        if not runs[name].stderr.startswith(stamp):
            return f"{name}'s game does not read the fixed clock: {runs[name].stderr!r}"
    seed = clock[0] * 1_000_000_000 + clock[1]
    by_clock = runs["the working tree"]
    by_seed = run([games.new, *games.new_args, "--random", "5", "--seed", str(seed)], folder, env,
                  b"")
    if (not by_clock.stdout.endswith(by_seed.stdout)
            or by_clock.streams()["standard error"] != by_seed.streams()["standard error"]):
        return f"the fixed clock {clock[0]}.{clock[1]:09d} does not give the maze of seed {seed}"
    return None


# --- main --------------------------------------------------------------------------------------


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--old", required=True)
    p.add_argument("--old-name", required=True)
    p.add_argument("--new", required=True)
    p.add_argument("--new-fixed-clock", required=True)
    p.add_argument("--faketime-library", required=True)
    p.add_argument("--sessions", type=int, required=True)
    p.add_argument("--seed", type=int, required=True)
    p.add_argument("--workers", type=int, default=os.cpu_count() or 1)
    p.add_argument("--saved", required=True, help="folder for the sessions that differ")
    p.add_argument("--random-old", help="the game that plays the menu's random mazes in the old"
                                        " one's stead, which gives a seed other mazes on purpose")
    p.add_argument("--random-old-name")
    p.add_argument("--random-left-out", metavar="WHY",
                   help="leave out the menu's random mazes, which the old game gives other seeds")
    p.add_argument("--new-args", default="", help="arguments for the working tree's game")
    a = p.parse_args()
    # The games run in a scratch folder: their paths must not be relative.
    games = Games(a.old_name, *map(os.path.abspath, (a.old, a.new, a.new_fixed_clock)),
                  a.faketime_library, a.random_old_name,
                  os.path.abspath(a.random_old) if a.random_old else None, a.random_left_out,
                  tuple(shlex.split(a.new_args)))
    scratch = tempfile.mkdtemp(prefix="compare-with-")
    try:
        if why := check_fixed_clock(games, scratch):
            print(f"compare-with: {why}", file=sys.stderr)
            return 2
        differ, left_out = compare(games, a.sessions, a.seed, a.workers, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(a.saved, ignore_errors=True)
    for s, old, new in differ[:SAVED]:
        save(os.path.join(a.saved, f"session-{s.index}"), s, old, new)
    if differ:
        report(games, *differ[0], os.path.join(a.saved, f"session-{differ[0][0].index}"))
        if len(differ) > 1:
            print(f"sessions that differ: {', '.join(str(d[0].index) for d in differ[:50])}"
                  + (" ..." if len(differ) > 50 else ""))
    if games.random_old:
        print(f"the menu's random mazes, which {games.old_name} makes otherwise on purpose, were"
              f" compared with {games.random_old_name}")
    if left_out:
        print(f"{left_out} sessions of the menu's random mazes left out, which {games.old_name}"
              f" makes otherwise on purpose: {games.random_left_out}")
    print(f"compare-with {games.old_name}: {a.sessions} sessions, {len(differ)} differ")
    return 1 if differ else 0


def compare(games: Games, count: int, seed: int, workers: int,
            scratch: str) -> tuple[list[tuple], int]:
    """The sessions that differ, in order, and how many were left out."""
    differ, left_out = [], 0
    with multiprocessing.Pool(workers, start_worker, (games, seed, scratch)) as pool:
        for _, result in pool.imap_unordered(play, range(count), chunksize=16):
            if result == LEFT_OUT:
                left_out += 1
            elif result:
                differ.append(result)
    return sorted(differ, key=lambda d: d[0].index), left_out


if __name__ == "__main__":
    sys.exit(main())
