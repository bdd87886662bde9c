"""How long key play is silent at its start: the game on a pseudo-terminal of 80 x 24, timed from
its start to the first byte it writes and to its first whole screen (the status line), then
ended with q. Run by bench/big_mazes.sh:
    key_play_start.py RUNS GAME [ARGS...]
Prints the medians of both, in seconds: "first_byte screen".
"""

import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time

STATUS = b"flags count"  # on the status line, drawn last


def once(command: list[str]) -> tuple[float, float]:
    start = time.monotonic()
    pid, terminal = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execv(command[0], command)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    seen, first = b"", None
    while STATUS not in seen:
        ready, _, _ = select.select([terminal], [], [], 60)
        if not ready:
            sys.exit(f"key_play_start: no screen after 60 s: {seen[-200:]!r}")
        try:
            chunk = os.read(terminal, 1 << 16)
        except OSError:
            sys.exit(f"key_play_start: the game ended before its screen: {seen[-200:]!r}")
        if first is None:
            first = time.monotonic() - start
        seen += chunk
    screen = time.monotonic() - start
    os.write(terminal, b"q")
    time.sleep(0.2)
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(terminal)
    return first, screen


def main() -> None:
    runs, command = int(sys.argv[1]), sys.argv[2:]
    times = [once(command) for _ in range(runs)]
    print(f"{statistics.median(t[0] for t in times):.3f} {statistics.median(t[1] for t in times):.3f}")


if __name__ == "__main__":
    main()
