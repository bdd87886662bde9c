"""Counts the pages a served game touches per step, mapping by mapping: the game is brought to its
first step through a socket pair, then, for each of a few steps, its referenced bits are cleared
(/proc/PID/clear_refs) and the pages referenced during the step read back (/proc/PID/smaps). Every
page is a TLB miss and some cache misses when the game wakes after thousands of others have run.
Needs to run as the game's user, with the game's levels in LEVEL_DIR.

  /usr/bin/python3 pages_per_step.py LEVEL_DIR GAME [OPTIONS...]"""
import os
import re
import socket
import subprocess
import sys
import time


def referenced(pid):
    """(mapping, pages) for each mapping with referenced pages, and their total."""
    per, total, name = [], 0, None
    for line in open(f"/proc/{pid}/smaps"):
        head = re.match(r"^([0-9a-f]+)-[0-9a-f]+ (\S+) \S+ \S+ \S+\s*(.*)$", line)
        if head:
            name = f"{head.group(2)} {head.group(3) or '[anonymous]'}"
        elif line.startswith("Referenced:") and int(line.split()[1]) > 0:
            pages = int(line.split()[1]) // 4
            per.append((name, pages))
            total += pages
    return per, total


def main(levels, command):
    # The game runs in the levels' folder: a path to it is taken from here.
    if "/" in command[0]:
        command = [os.path.abspath(command[0])] + command[1:]
    ours, theirs = socket.socketpair()
    game = subprocess.Popen(command, stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL,
                            cwd=levels)
    theirs.close()

    def say(line, end=b": "):
        ours.send(line)
        seen = b""
        while not seen.endswith(end):
            seen += ours.recv(65536)

    say(b"", b"(y/N) ")
    say(b"y\n", b"> ")
    say(b"3\n")
    say(b"a\n")
    for step in (b"d\n", b"a\n", b"x\n"):
        time.sleep(0.05)
        with open(f"/proc/{game.pid}/clear_refs", "w") as clear:
            clear.write("1")
        say(step)
        per, total = referenced(game.pid)
        print(f"step {step.strip().decode()}: {total} pages")
        for name, pages in per:
            print(f"  {pages:3d}  {name}")
    game.kill()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
