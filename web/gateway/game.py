"""A game on a pseudo-terminal of its own: started, given keys, read, resized and ended."""

import asyncio
import errno
import fcntl
import os
import signal
import struct
import termios
from typing import Optional, Sequence

from spawn import spawn

# As much as one read takes from the terminal: a whole redraw of a large window.
READ_SIZE = 65536
_READ_BUFFER = bytearray(READ_SIZE)
_READ_VIEW = memoryview(_READ_BUFFER)
# How long a game asked to end may take over it before it is killed.
END_GRACE_SECONDS = 2.0


def set_size(fd: int, cols: int, rows: int) -> None:
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def describe_status(code: Optional[int]) -> str:
    """A game's end as a log reads it: "exit 0", "signal SIGHUP", or "running"."""
    if code is None:
        return "running"
    if code >= 0:
        return f"exit {code}"
    try:
        return f"signal {signal.Signals(-code).name}"
    except ValueError:
        return f"signal {-code}"


class Game:
    """One game process on the slave side of a pseudo-terminal; the gateway holds the master.

    The game is the leader of a session of its own with the terminal as its controlling
    terminal (see spawn.py), as in a terminal window: a new size set on the master reaches it as SIGWINCH,
    Ctrl-C as SIGINT, and the master closed as SIGHUP."""

    @classmethod
    async def start(cls, command: Sequence[str], env: dict, size: tuple) -> "Game":
        """Starts command (an absolute path first) in the gateway's working directory on a new
        terminal of size (cols, rows). Raises OSError when no terminal or process can be had."""
        master, slave = os.openpty()
        try:
            set_size(master, *size)
            os.set_blocking(master, False)
            # The slave stays open here until the child has opened it by name.
            pid = await spawn(command[0], command, env, os.ttyname(slave))
        except BaseException:
            os.close(master)
            raise
        finally:
            os.close(slave)
        return cls(pid, master, os.pidfd_open(pid))

    def __init__(self, pid: int, master: int, pidfd: int):
        self.pid = pid
        self._master = master
        self._pidfd = pidfd
        self._loop = asyncio.get_running_loop()
        self.exited: asyncio.Future = self._loop.create_future()  # its status, as describe_status takes it
        self._loop.add_reader(pidfd, self._reap)
        self._readable: Optional[asyncio.Future] = None  # while read waits for the terminal
        self._watched = False  # whether the loop watches the terminal for reading
        self._drained = False  # the last read took all there was

    @property
    def status(self) -> Optional[int]:
        return self.exited.result() if self.exited.done() else None

    def _reap(self) -> None:
        self._loop.remove_reader(self._pidfd)
        _, status = os.waitpid(self.pid, 0)
        os.close(self._pidfd)
        self._pidfd = -1
        self.exited.set_result(os.waitstatus_to_exitcode(status))

    async def read(self) -> bytes:
        """What the game has written, once there is some; b"" when it has closed the terminal."""
        while True:
            if self._drained:
                # A read that took less than the buffer took all there was: wait for more
                # rather than ask the terminal again only to hear that there is none.
                await self._until_readable()
            try:
                # Into one buffer for all games, then copied at its size: a fresh 64 KiB for
                # every read would come from pages the allocator has just given back, at a page
                # fault each.
                got = os.readv(self._master, [_READ_BUFFER])
                self._drained = got < READ_SIZE
                return bytes(_READ_VIEW[:got])
            except BlockingIOError:
                self._drained = True
            except OSError as err:
                if err.errno == errno.EIO:  # no process holds the terminal any more
                    return b""
                raise

    async def _until_readable(self) -> None:
        """Waits until the terminal has something to read. The loop goes on watching it after the
        wait, so that a key's redraw does not cost two changes to the loop's watch list; it stops
        only when the terminal is readable while nothing waits (a page that is not reading), so
        that the game's waiting output does not wake the loop over and over."""
        self._readable = self._loop.create_future()
        if not self._watched:
            self._loop.add_reader(self._master, self._on_readable)
            self._watched = True
        try:
            await self._readable
        finally:
            self._readable = None

    def _on_readable(self) -> None:
        if self._readable is None:
            self._unwatch()
        elif not self._readable.done():
            self._readable.set_result(None)

    def _unwatch(self) -> None:
        if self._watched:
            self._loop.remove_reader(self._master)
            self._watched = False

    async def write(self, keys: bytes) -> None:
        """Types keys, waiting while the game does not read them: a player's keys then wait in
        the socket, and the socket's sender is held back."""
        view = memoryview(keys)
        while view:
            try:
                view = view[os.write(self._master, view):]
            except BlockingIOError:
                await self._until(self._loop.add_writer, self._loop.remove_writer)
            except OSError as err:
                if err.errno == errno.EIO:  # the game has gone, and its keys with it
                    return
                raise

    def resize(self, cols: int, rows: int) -> None:
        set_size(self._master, cols, rows)

    async def _until(self, add, remove) -> None:
        ready = self._loop.create_future()
        add(self._master, lambda: ready.done() or ready.set_result(None))
        try:
            await ready
        finally:
            remove(self._master)

    def signal(self, number: int) -> None:
        if not self.exited.done():
            signal.pidfd_send_signal(self._pidfd, number)

    async def end(self) -> None:
        """Gives the terminal up, which ends a game still running as a closed terminal window
        does: SIGHUP, and every read and write of it failing from then on; a game that is still
        there after a grace period is killed. Call once nothing reads or writes the terminal."""
        if self._master >= 0:
            self._unwatch()
            os.close(self._master)
            self._master = -1
        if self.exited.done():
            return
        try:
            await asyncio.wait_for(asyncio.shield(self.exited), END_GRACE_SECONDS)
        except asyncio.TimeoutError:
            self.signal(signal.SIGKILL)
            await self.exited
