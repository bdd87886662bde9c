"""Plays the demo level of a served game through a socket pair, as a host would hand one over:
the start question, the menu, then STEPS steps (moves, refusals and a step naming no direction).

  /usr/bin/python3 steps.py LEVEL_DIR STEPS GAME [OPTIONS...]"""
import os
import socket
import subprocess
import sys


def main(levels, steps, command):
    # The game runs in the levels' folder: a path to it is taken from here.
    if "/" in command[0]:
        command = [os.path.abspath(command[0])] + command[1:]
    ours, theirs = socket.socketpair()
    game = subprocess.Popen(command, stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL,
                            cwd=levels)
    theirs.close()

    def until(end):
        seen = b""
        while not seen.endswith(end):
            got = ours.recv(65536)
            if not got:
                sys.exit(f"steps.py: the game ended early: {seen[-200:]!r}")
            seen += got

    until(b"(y/N) ")
    ours.send(b"y\n")
    until(b"> ")
    ours.send(b"3\n")
    until(b": ")
    for k in range(steps):
        ours.send([b"d\n", b"a\n", b"s\n", b"w\n", b"x\n"][k % 5])
        until(b": ")
    ours.close()
    return game.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3:]))
