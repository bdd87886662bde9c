"""Plays the demo level in key play on a pseudo-terminal of 80 x 24, as the web gateway runs it:
the start question, the menu, then KEYS keys (arrows as a terminal sends them, letters, a step
into a wall), each answered before the next is typed, then q to leave.

  /usr/bin/python3 keys.py LEVEL_DIR KEYS GAME [OPTIONS...]"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios

KEYS = [b"\x1bOC", b"\x1bOD", b"d", b"a", b"s"]


def main(levels, keys, command):
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(levels)
        os.environ["TERM"] = "xterm-256color"
        os.execvp(command[0], command)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def answered(first_within=5.0, quiet=0.05):
        """Reads the game's answer: what comes within first_within, then until it pauses."""
        wait = first_within
        while select.select([terminal], [], [], wait)[0]:
            try:
                if not os.read(terminal, 65536):
                    return
            except OSError:  # the game has closed the terminal
                return
            wait = quiet

    answered()
    for key in [b"y", b"3"] + [KEYS[k % len(KEYS)] for k in range(keys)] + [b"q", b"q"]:
        os.write(terminal, key)
        answered()
    os.close(terminal)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3:]))
