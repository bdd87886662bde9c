"""What one game may cost in memory and processor time, and the one place that puts it on the game.

For now the gateway sets these limits from outside, with prlimit on the game it has just started,
long before the game reads its first key. A game that keeps such limits itself, taken as options
on its command line, needs nothing here: the options then go after "--" with the game's others
(as --idle-timeout does), and impose() and the gateway's --game-memory and --game-cpu go."""

import resource
from typing import NamedTuple


class Limits(NamedTuple):
    memory_bytes: int  # address space
    cpu_seconds: int   # processor time


def impose(pid: int, limits: Limits) -> None:
    """Sets limits on the process pid. One that has ended already is left to be reaped."""
    for which, value in ((resource.RLIMIT_AS, limits.memory_bytes),
                         (resource.RLIMIT_CPU, limits.cpu_seconds)):
        try:
            resource.prlimit(pid, which, (value, value))
        except ProcessLookupError:
            return
