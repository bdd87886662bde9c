"""Plays the demo level of a served game through a socket pair, as a host would hand one over:
the start question, the menu, then STEPS steps (moves, refusals and a step naming no direction).

  /usr/bin/python3 steps.py LEVEL_DIR STEPS GAME [OPTIONS...]"""
import os
import socket
import subprocess
import sys


class ServedGame:
    """A game with a socket pair for its standard input and output, run in the levels' folder."""

    def __init__(self, levels, command):
        # A path to the game is taken from here, not from the levels' folder.
        if "/" in command[0]:
            command = [os.path.abspath(command[0])] + command[1:]
        self.socket, theirs = socket.socketpair()
        self.process = subprocess.Popen(command, stdin=theirs, stdout=theirs,
                                        stderr=subprocess.DEVNULL, cwd=levels)
        theirs.close()

    def say(self, line, end=b": "):
        """Sends line and reads the answer up to end."""
        self.socket.send(line)
        seen = b""
        while not seen.endswith(end):
            got = self.socket.recv(65536)
            if not got:
                sys.exit(f"the game ended early: {seen[-200:]!r}")
            seen += got

    def to_first_step(self):
        """The start question, then the demo level from the menu."""
        self.say(b"", b"(y/N) ")
        self.say(b"y\n", b"> ")
        self.say(b"3\n")


def main(levels, steps, command):
    game = ServedGame(levels, command)
    game.to_first_step()
    for k in range(steps):
        game.say([b"d\n", b"a\n", b"s\n", b"w\n", b"x\n"][k % 5])
    # Input ends; the game ends its line and leaves with status 0.
    game.socket.shutdown(socket.SHUT_WR)
    while game.socket.recv(65536):
        pass
    return game.process.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3:]))
