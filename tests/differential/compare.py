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
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import sessions

# No game of a dozen cells and a few thousand lines of input takes this long, even on a busy
# machine: one that does is stuck, and that is a difference.
TIMEOUT_SECONDS = 60
DATE_PREFIX = re.compile(rb"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ", re.MULTILINE)


@dataclass(frozen=True)
class Run:
    status: int | str  # the exit status, or what ended the game otherwise
    stdout: bytes
    stderr: bytes

    def streams(self) -> dict[str, bytes]:
        return {"exit status": str(self.status).encode(), "standard output": self.stdout,
                "standard error": DATE_PREFIX.sub(b"YYYY/MM/DD HH:MM:SS ", self.stderr)}


@dataclass(frozen=True)
class Games:
    old_name: str
    old: str  # REV's game, linked dynamically: it can run under the fixed clock
    new: str  # the working tree's game as built for play
    new_fixed_clock: str  # the same, linked dynamically, for the games that read the clock
    faketime_library: str


def environment(no_levels: str, faketime_library: str, clock: tuple[int, int] | None) -> dict:
    # Nothing from the caller's environment: the installed levels and TRAPWALK_LEVEL_DIR must not
    # stand in for a level file that a session leaves out, and the time zone is fixed.
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "TZ": "UTC", "TRAPWALK_LEVEL_DIR": no_levels}
    if clock:
        # A clock that stands still at the session's time. Only the wall clock is faked.
        env |= {"LD_PRELOAD": faketime_library, "FAKETIME_FMT": "%s",
                "FAKETIME": f"{clock[0]}.{clock[1]:09d}", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
    return env


def run(command: list[str], folder: str, env: dict, stdin: bytes) -> Run:
    try:
        done = subprocess.run(command, input=stdin, capture_output=True, cwd=folder, env=env,
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired as stuck:
        return Run(f"still running after {TIMEOUT_SECONDS} s", stuck.stdout or b"", stuck.stderr or b"")
    status = done.returncode if done.returncode >= 0 else f"signal {-done.returncode}"
    return Run(status, done.stdout, done.stderr)


# --- one worker's sessions ---------------------------------------------------------------------

worker: dict = {}


def start_worker(games: Games, seed: int, scratch: str) -> None:
    folder = tempfile.mkdtemp(dir=scratch)
    os.mkdir(os.path.join(folder, "no-levels"))
    os.mkdir(os.path.join(folder, "play"))
    worker.update(games=games, seed=seed, folder=folder)


def play(index: int) -> tuple[int, tuple | None]:
    """Session index through both games: nothing when they agree, else the session and both runs."""
    games: Games = worker["games"]
    s = sessions.session(worker["seed"], index)
    play_folder = os.path.join(worker["folder"], "play")
    place_levels(play_folder, s.level)
    env = environment(os.path.join(worker["folder"], "no-levels"), games.faketime_library, s.clock)
    old = run([games.old], play_folder, env, s.input)
    new = run([games.new_fixed_clock if s.clock else games.new], play_folder, env, s.input)
    if not s.clock and DATE_PREFIX.search(old.stderr + new.stderr):
        raise RuntimeError(f"session {index} played a random maze without the fixed clock")
    return index, None if old == new else (s, old, new)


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
    """data as a Python expression, a run of one byte written once with its count: b'y\\n' + b' ' * 900."""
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
    if s.clock:
        print(f"fixed clock: {s.clock[0]}.{s.clock[1]:09d} (seed {s.seed()})")
    if s.level is not None:
        print(f"level file, {len(s.level)} bytes:")
        print(hex_lines(s.level[:4096]) + ("\n  ..." if len(s.level) > 4096 else ""))
    print(f"input, {len(s.input)} bytes: {shown(s.input)}")
    names = (games.old_name, "working tree")
    width = max(map(len, names)) + 1
    for stream, (a, b) in zip(old.streams(), zip(old.streams().values(), new.streams().values())):
        if a == b:
            continue
        at = first_difference(a, b)
        print(f"{stream} differs at byte {at} ({len(a)} and {len(b)} bytes in all):")
        for name, data in zip(names, (a, b)):
            print(f"  {name + ':':<{width}} from byte {max(0, at - 120)}: {shown(data[max(0, at - 120):at + 240], 800)}")
    print(f"both runs in full: {saved}")


def save(folder: str, games: Games, s: sessions.Session, old: Run, new: Run) -> None:
    os.makedirs(folder, exist_ok=True)
    files = {"input": s.input, "level.lvl": s.level or b"", "about": about(s).encode()}
    for side, r in (("old", old), ("new", new)):
        files |= {f"{side}.stdout": r.stdout, f"{side}.stderr": r.stderr, f"{side}.status": f"{r.status}\n".encode()}
    for name, data in files.items():
        if name == "level.lvl" and s.level is None:
            continue
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def about(s: sessions.Session) -> str:
    lines = [f"session {s.index}: {s.what}",
             "level.lvl: the file played as level1.lvl and level2.lvl" if s.level is not None else "no level file",
             f"fixed clock {s.clock[0]}.{s.clock[1]:09d}, seed {s.seed()}" if s.clock else "",
             "old.*: the earlier build's run; new.*: the working tree's"]
    return "\n".join(line for line in lines if line) + "\n"


# --- the fixed clock ---------------------------------------------------------------------------


def check_fixed_clock(games: Games, scratch: str) -> str | None:
    """Why the fixed clock does not give both games the seed of the session, or nothing.

    A game reads the clock through the C library only when linked dynamically; the working tree's
    --seed, which only --random takes, shows which maze a seed gives."""
    folder = tempfile.mkdtemp(dir=scratch)
    clock = (1_234_567_890, 123_456_789)
    env = environment(folder, games.faketime_library, clock)
    stamp = time.strftime("%Y/%m/%d %H:%M:%S ", time.gmtime(clock[0])).encode()
    for name, game in ((games.old_name, games.old), ("the working tree", games.new_fixed_clock)):
        r = run([game], folder, env, b"y\n2\n")
        if not r.stderr.startswith(stamp):
            return f"{name}'s game does not read the fixed clock: its record is {r.stderr!r}"
    seed = clock[0] * 1_000_000_000 + clock[1]
    by_clock = run([games.new_fixed_clock], folder, env, b"y\n2\n")
    by_seed = run([games.new, "--random", "5", "--seed", str(seed)], folder, env, b"")
    if not by_clock.stdout.endswith(by_seed.stdout) or by_clock.streams()["standard error"] != by_seed.streams()["standard error"]:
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
    p.add_argument("--saved", required=True, help="folder for the sessions that differ, emptied first")
    a = p.parse_args()
    games = Games(a.old_name, a.old, a.new, a.new_fixed_clock, a.faketime_library)
    scratch = tempfile.mkdtemp(prefix="compare-with-")
    try:
        if why := check_fixed_clock(games, scratch):
            print(f"compare-with: {why}", file=sys.stderr)
            return 2
        differ = compare(games, a.sessions, a.seed, a.workers, scratch)
    except RuntimeError as e:
        print(f"compare-with: {e}", file=sys.stderr)
        return 2
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(a.saved, ignore_errors=True)
    for s, old, new in differ[:20]:
        save(os.path.join(a.saved, f"session-{s.index}"), games, s, old, new)
    if differ:
        report(games, *differ[0], os.path.join(a.saved, f"session-{differ[0][0].index}"))
        if len(differ) > 1:
            print(f"sessions that differ: {', '.join(str(d[0].index) for d in differ[:50])}"
                  + (" ..." if len(differ) > 50 else ""))
    print(f"compare-with {games.old_name}: {a.sessions} sessions, {len(differ)} differ")
    return 1 if differ else 0


def compare(games: Games, count: int, seed: int, workers: int, scratch: str) -> list[tuple]:
    differ = []
    with multiprocessing.Pool(workers, start_worker, (games, seed, scratch)) as pool:
        for _, result in pool.imap_unordered(play, range(count), chunksize=16):
            if result:
                differ.append(result)
    return sorted(differ, key=lambda d: d[0].index)


if __name__ == "__main__":
    sys.exit(main())
