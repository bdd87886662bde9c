"""The gateway's server: sockets admitted within the limits, the page's files, a watch over
every game, and a stop that leaves no game behind."""

import asyncio
import collections
import functools
import signal
import socket
import sys
import time
from typing import NamedTuple, Optional, Sequence

import websockets
from websockets.legacy.server import WebSocketServerProtocol

from page import Page
from session import STOPPING, Session

# Time a connection has for its request, page file or socket: a client that dawdles holds
# nothing for long.
OPEN_SECONDS = 10
# Connections one address may hold beyond its games, for the page's files and sockets opening.
SPARE_CONNECTIONS = 16
# Bytes of a socket's send buffer in the kernel (Linux doubles it for its own bookkeeping): ample
# for a game's redraws.
SEND_BUFFER = 65536
# How long a stop waits for the games to end as a closed terminal window ends them, before it
# kills the rest: the sockets' closing handshakes and the games' grace period.
STOP_SECONDS = 10
# How often refusals are summed up in the log, at most.
REFUSAL_LOG_SECONDS = 60


class Settings(NamedTuple):
    host: str
    port: int
    hosts: Sequence[str]      # host:port values the page may be reached under
    page_folder: str
    command: Sequence[str]    # the game, its path absolute
    env: dict
    max_games: int
    max_per_address: int
    idle_seconds: float       # a page that reads nothing for this long loses its game
    run_seconds: float


class Admission:
    """Counts connections and games per client address, and says no past the limits."""

    def __init__(self, max_games: int, max_per_address: int):
        self.max_games = max_games
        self.max_per_address = max_per_address
        self.games = 0
        self.games_of = collections.Counter()
        self.connections_of = collections.Counter()
        self.refused = collections.Counter()

    def connect(self, address: str) -> bool:
        if self.connections_of[address] >= self.max_per_address + SPARE_CONNECTIONS:
            self.refused["connections from one address"] += 1
            return False
        self.connections_of[address] += 1
        return True

    def disconnect(self, address: str) -> None:
        self._drop(self.connections_of, address)

    def admit(self, address: str) -> Optional[str]:
        """None when address may start a game now, else why not, for the player to read."""
        if self.games >= self.max_games:
            self.refused["server full"] += 1
            return f"the server is full ({self.max_games} games); try again later"
        if self.games_of[address] >= self.max_per_address:
            self.refused["games from one address"] += 1
            return f"too many games from your address ({self.max_per_address}); end one first"
        self.games += 1
        self.games_of[address] += 1
        return None

    def release(self, address: str) -> None:
        self.games -= 1
        self._drop(self.games_of, address)

    @staticmethod
    def _drop(counter: collections.Counter, key: str) -> None:
        counter[key] -= 1
        if counter[key] <= 0:
            del counter[key]


class Protocol(WebSocketServerProtocol):
    """websockets' server side, with a limit on connections per address and on the time a
    request may take to arrive (websockets 10 has no such limit on the server side)."""

    def __init__(self, *args, gateway, **kwargs):
        super().__init__(*args, **kwargs)
        self.gateway = gateway
        self.address = None  # set once counted
        self.deadline = None

    def connection_made(self, transport) -> None:
        super().connection_made(transport)
        peer = transport.get_extra_info("peername")
        address = peer[0] if peer else "unknown"
        if not self.gateway.admission.connect(address):
            transport.abort()
            return
        self.address = address
        self.deadline = self.loop.call_later(OPEN_SECONDS, self._too_slow)
        # The kernel's share of what waits for a page: without a limit, Linux lets a socket's
        # send buffer grow to megabytes, which a page that stops reading would fill first.
        transport.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, SEND_BUFFER)

    def _too_slow(self) -> None:
        if not self.open and not self.closed:
            self.transport.abort()

    def connection_open(self) -> None:
        super().connection_open()
        self.deadline.cancel()

    def connection_lost(self, exc) -> None:
        if self.deadline is not None:
            self.deadline.cancel()
        if self.address is not None:
            self.gateway.admission.disconnect(self.address)
            self.address = None
        super().connection_lost(exc)


class Gateway:
    def __init__(self, settings: Settings):
        self.settings = settings
        self.command = settings.command
        self.env = settings.env
        self.page = Page(settings.page_folder, settings.hosts)
        self.admission = Admission(settings.max_games, settings.max_per_address)
        self.sessions = set()
        self.games = set()  # every game started and not yet reaped

    @staticmethod
    def log(line: str) -> None:
        sys.stderr.write(f"trapwalk-web: {line}\n")
        sys.stderr.flush()

    async def _answer(self, path, headers):
        return self.page.answer(path, headers)

    async def _handle(self, ws) -> None:
        address = ws.remote_address[0] if ws.remote_address else "unknown"
        refusal = self.admission.admit(address)
        if refusal is not None:
            await ws.close(1013, refusal)
            return
        session = Session(ws, address, self)
        self.sessions.add(session)
        try:
            await session.run()
        finally:
            self.sessions.discard(session)
            self.admission.release(address)

    async def _watch(self) -> None:
        """Ends games past their run time, and drops pages that stopped reading."""
        every = min(1.0, self.settings.idle_seconds / 4)
        last_refusal_log = time.monotonic()
        while True:
            await asyncio.sleep(every)
            now = time.monotonic()
            for s in list(self.sessions):
                if s.stalled_for(now) > self.settings.idle_seconds:
                    s.abandon("the page stopped reading")
                elif not s.timed_out and now - s.started_monotonic > self.settings.run_seconds:
                    s.time_out()
            if now - last_refusal_log >= REFUSAL_LOG_SECONDS and self.admission.refused:
                counts = ", ".join(f"{n} {why}" for why, n in sorted(self.admission.refused.items()))
                self.log(f"refused in the last {REFUSAL_LOG_SECONDS} s: {counts}")
                self.admission.refused.clear()
                last_refusal_log = now

    async def serve(self) -> int:
        """Serves until SIGTERM, SIGINT or SIGHUP; then ends every game. Returns the exit status."""
        loop = asyncio.get_running_loop()
        stop = asyncio.Event()
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            loop.add_signal_handler(number, stop.set)
        s = self.settings
        try:
            server = await websockets.serve(
                self._handle, s.host, s.port,
                create_protocol=functools.partial(Protocol, gateway=self),
                process_request=self._answer,
                compression=None,   # a deflate context per socket costs more than the game's bytes
                server_header=None,
                max_size=4096,      # a few keys, or a size; larger frames close with 1009
                max_queue=4,
                write_limit=32768,  # past this, a send waits for the page, and the game for the send
                close_timeout=3,
                backlog=4096)
        except OSError as err:
            self.log(f"cannot listen on {s.host}:{s.port}: {err.strerror or err}")
            return 1
        self.log(f"serving the page and games on http://{s.host}:{s.port}/ "
                 f"(at most {s.max_games} games, {s.max_per_address} per address)")
        watch = asyncio.create_task(self._watch())
        await stop.wait()
        self.log(f"stopping: ending {len(self.sessions)} games")
        for session in self.sessions:
            session.note = "the server stopped"
            session.end_reason = STOPPING
        server.close()
        try:
            await asyncio.wait_for(server.wait_closed(), STOP_SECONDS)
        except asyncio.TimeoutError:
            self.log(f"{len(self.games)} games still there after {STOP_SECONDS} s: killed")
        watch.cancel()
        # Whatever held a game up, none outlives the gateway.
        for game in list(self.games):
            game.signal(signal.SIGKILL)
        await asyncio.gather(*(game.exited for game in self.games))
        self.log("stopped")
        return 0
