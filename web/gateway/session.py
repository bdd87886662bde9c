"""One player's socket: the terminal's size first, then keys to the game and its screen back,
until the game ends or the socket closes.

The page sends its terminal's size as a text message, {"cols": C, "rows": R}, first and after
every resize; keys as binary messages, passed to the game as they are. The game's output comes
back as binary messages, as it was written. The socket's closing code and reason tell the page
how it ended: 1000 the game ended, 1001 the server is stopping, 1008 a limit or a message the
gateway does not take, 1013 no game for now (the reason says why)."""

import asyncio
import json
import signal
import time
from typing import Optional, Tuple

from websockets.exceptions import ConnectionClosed

from game import END_GRACE_SECONDS, Game, describe_status

# A page sends its size at once; a socket that does not within this time is closed.
FIRST_MESSAGE_SECONDS = 10
# xterm.js has no terminal larger than this, and a game needs no more.
MAX_COLS, MAX_ROWS = 1000, 500

GAME_OVER = (1000, "the game ended")
TIMED_OUT = (1008, "the game ran out of time")
STOPPING = (1001, "the server is stopping")


def parse_size(message) -> Optional[Tuple[int, int]]:
    """(cols, rows) from a size message, or None for anything else."""
    if not isinstance(message, str):
        return None
    try:
        value = json.loads(message)
    except ValueError:
        return None
    if not isinstance(value, dict) or set(value) != {"cols", "rows"}:
        return None
    cols, rows = value["cols"], value["rows"]
    if type(cols) is not int or type(rows) is not int:
        return None
    if not (1 <= cols <= MAX_COLS and 1 <= rows <= MAX_ROWS):
        return None
    return cols, rows


class Session:
    def __init__(self, ws, address: str, gateway):
        self.ws = ws
        self.address = address
        self.gateway = gateway
        self.game: Optional[Game] = None
        self.started = time.time()
        self.started_monotonic = time.monotonic()
        self.sending_since: Optional[float] = None  # while a send waits for the page to read
        self.end_reason = GAME_OVER
        self.timed_out = False
        self.note = "the page left"  # for the log: how the session ended

    async def run(self) -> None:
        size = await self._first_size()
        if size is None:
            return
        try:
            self.game = await Game.start(self.gateway.command, self.gateway.env, size)
        except OSError as err:
            self.gateway.log(f"no game for {self.address}: {err.strerror or err}")
            await self.ws.close(1013, "no game could be started; try again later")
            return
        self.gateway.games.add(self.game)
        keys = asyncio.create_task(self._keys())
        screen = asyncio.create_task(self._screen())
        try:
            await asyncio.wait((keys, screen), return_when=asyncio.FIRST_COMPLETED)
        finally:
            # Either side may be waiting for the other, the game or the page: the one still
            # going is stopped, except a screen that is closing the socket after the game.
            keys.cancel()
            if not self.game.exited.done():
                screen.cancel()
            for task in (keys, screen):
                try:
                    await task
                except (asyncio.CancelledError, ConnectionClosed):
                    pass
                except OSError as err:  # of the terminal: the game ends all the same
                    self.note = f"the terminal failed: {err.strerror}"
            await self.game.end()
            self.gateway.games.discard(self.game)
            self._log()

    async def _first_size(self) -> Optional[Tuple[int, int]]:
        try:
            message = await asyncio.wait_for(self.ws.recv(), FIRST_MESSAGE_SECONDS)
        except asyncio.TimeoutError:
            await self.ws.close(1008, "no terminal size came")
            return None
        except ConnectionClosed:
            return None
        size = parse_size(message)
        if size is None:
            await self.ws.close(1008, "the first message must be the terminal's size")
        return size

    async def _keys(self) -> None:
        """Page to game, until the socket closes."""
        try:
            async for message in self.ws:
                if isinstance(message, bytes):
                    await self.game.write(message)
                    continue
                size = parse_size(message)
                if size is None:
                    self.note = "a message that is neither keys nor a size"
                    await self.ws.close(1008, "a message that is neither keys nor a size")
                    return
                self.game.resize(*size)
        except ConnectionClosed:
            # Closed otherwise than with a closing handshake: by the page, or by websockets for a
            # message over the size limit (1009). The code says which; the page's reason, if any,
            # is its own text and stays out of the log.
            if self.note == "the page left":
                self.note = f"the connection closed with code {self.ws.close_code}"

    async def _screen(self) -> None:
        """Game to page, until the game has closed its terminal; then the socket is closed."""
        while True:
            output = await self.game.read()
            if not output:
                break
            self.sending_since = time.monotonic()
            await self.ws.send(output)
            self.sending_since = None
        await self.game.exited
        if self.end_reason is GAME_OVER:
            self.note = "the game ended"
        await self.ws.close(*self.end_reason)

    def stalled_for(self, now: float) -> float:
        """How long a send has waited for the page to read, 0 when none waits."""
        return 0.0 if self.sending_since is None else now - self.sending_since

    def time_out(self) -> None:
        """Ends the game, past its run time."""
        self.end_reason = TIMED_OUT
        self.timed_out = True
        self.note = TIMED_OUT[1]
        if self.game is not None:
            self.game.signal(signal.SIGHUP)
            asyncio.get_running_loop().call_later(END_GRACE_SECONDS, self.game.signal, signal.SIGKILL)

    def abandon(self, why: str) -> None:
        """Drops the socket at once, without a closing handshake: for a page that stopped reading."""
        self.note = why
        self.ws.transport.abort()

    def _log(self) -> None:
        duration = time.monotonic() - self.started_monotonic
        stamp = lambda t: time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))
        self.gateway.log(f"game {self.game.pid} for {self.address}: {stamp(self.started)} to "
                         f"{stamp(self.started + duration)}, {duration:.1f} s, "
                         f"{describe_status(self.game.status)}, {self.note}")
