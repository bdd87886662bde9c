"""Counts the pages a served game touches per step, mapping by mapping: the game is brought to its
first step through a socket pair, then, for each of a few steps, its referenced bits are cleared
(/proc/PID/clear_refs) and the pages referenced during the step read back (/proc/PID/smaps). Every
page is a TLB miss and some cache misses when the game wakes after thousands of others have run.
Needs to run as the game's user, with the game's levels in LEVEL_DIR.

  /usr/bin/python3 pages_per_step.py LEVEL_DIR GAME [OPTIONS...]"""
import re
import sys
import time

from steps import ServedGame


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
    game = ServedGame(levels, command)
    game.to_first_step()
    game.say(b"a\n")
    for step in (b"d\n", b"a\n", b"x\n"):
        time.sleep(0.05)
        with open(f"/proc/{game.process.pid}/clear_refs", "w") as clear:
            clear.write("1")
        game.say(step)
        per, total = referenced(game.process.pid)
        print(f"step {step.strip().decode()}: {total} pages")
        for name, pages in per:
            print(f"  {pages:3d}  {name}")
    game.process.kill()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
