"""Starting a game without holding up the gateway: glibc's posix_spawn, called through ctypes
from a worker thread.

posix_spawn returns once the child has started the new program; until then the caller waits,
which on a busy machine takes milliseconds. os.posix_spawn holds Python's global lock all that
time, so every socket of the gateway would wait too. Here everything but that wait happens on
the event loop's thread, with the lock held (ctypes.PyDLL), and only the call of posix_spawn
goes to a worker thread, which lets the lock go for it (ctypes.CDLL): each hand-over of the lock
between threads waits for the scheduler, which on a busy machine is what costs."""

import asyncio
import concurrent.futures
import ctypes
import os
import signal
from typing import Dict, Sequence

_libc = ctypes.PyDLL(None)
_posix_spawn = ctypes.CDLL(None).posix_spawn
# glibc's flags (spawn.h): POSIX_SPAWN_SETSIGDEF, POSIX_SPAWN_SETSIGMASK, POSIX_SPAWN_SETSID.
_SETSIGDEF, _SETSIGMASK, _SETSID = 0x04, 0x08, 0x80
# posix_spawn_file_actions_t, posix_spawnattr_t and sigset_t are opaque; this is well above
# glibc's sizes (80, 336 and 128 bytes on x86-64).
_OPAQUE = 1024

# Signals the gateway ignores or catches: a game starts with them as a fresh program does.
FRESH_SIGNALS = (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                 signal.SIGWINCH, signal.SIGCHLD)

# Two at a time: a spawn waits, it does not work; more threads would only cost memory.
_workers = concurrent.futures.ThreadPoolExecutor(max_workers=2, thread_name_prefix="spawn")


def _check(status: int, what: str) -> None:
    if status != 0:
        raise OSError(status, f"{what}: {os.strerror(status)}")


def _strings(items: Sequence[str]):
    array = (ctypes.c_char_p * (len(items) + 1))()
    array[:-1] = [item.encode() for item in items]
    return array


class _Spawn:
    """The arguments of one posix_spawn call: the child opens the terminal named as its standard
    input and output after setsid(), which glibc runs before the file actions, so that the
    terminal becomes its controlling terminal; FRESH_SIGNALS at their defaults, none blocked."""

    def __init__(self, path: str, argv: Sequence[str], env: Dict[str, str], terminal: str):
        self.actions = ctypes.create_string_buffer(_OPAQUE)
        self.attributes = ctypes.create_string_buffer(_OPAQUE)
        _check(_libc.posix_spawn_file_actions_init(self.actions), "posix_spawn_file_actions_init")
        _check(_libc.posix_spawnattr_init(self.attributes), "posix_spawnattr_init")
        _check(_libc.posix_spawn_file_actions_addopen(self.actions, 0, terminal.encode(), os.O_RDWR, 0),
               "posix_spawn_file_actions_addopen")
        _check(_libc.posix_spawn_file_actions_adddup2(self.actions, 0, 1),
               "posix_spawn_file_actions_adddup2")
        defaults = ctypes.create_string_buffer(_OPAQUE)
        nothing = ctypes.create_string_buffer(_OPAQUE)
        _libc.sigemptyset(defaults)
        for number in FRESH_SIGNALS:
            _libc.sigaddset(defaults, int(number))
        _libc.sigemptyset(nothing)
        _check(_libc.posix_spawnattr_setsigdefault(self.attributes, defaults),
               "posix_spawnattr_setsigdefault")
        _check(_libc.posix_spawnattr_setsigmask(self.attributes, nothing), "posix_spawnattr_setsigmask")
        _check(_libc.posix_spawnattr_setflags(self.attributes,
                                              ctypes.c_short(_SETSIGDEF | _SETSIGMASK | _SETSID)),
               "posix_spawnattr_setflags")
        self.pid = ctypes.c_int()
        self.path = path.encode()
        self.argv = _strings(argv)
        self.env = _strings([f"{key}={value}" for key, value in env.items()])

    def arguments(self):
        return (ctypes.byref(self.pid), self.path, self.actions, self.attributes, self.argv, self.env)

    def release(self) -> None:
        _libc.posix_spawn_file_actions_destroy(self.actions)
        _libc.posix_spawnattr_destroy(self.attributes)


async def spawn(path: str, argv: Sequence[str], env: Dict[str, str], terminal: str) -> int:
    """Starts path as the leader of a new session whose controlling terminal is the terminal
    named (its standard input and output; standard error stays the gateway's). Returns the
    process id; raises OSError. The event loop runs on while the child starts."""
    call = _Spawn(path, argv, env, terminal)
    try:
        status = await asyncio.get_running_loop().run_in_executor(_workers, _posix_spawn, *call.arguments())
        _check(status, path)
        return call.pid.value
    finally:
        call.release()
