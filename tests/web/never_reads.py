#!/usr/bin/python3
"""A page that never reads: opens a game on the gateway, then sends resizes and keys as fast as
the server takes them and reads nothing, on a socket whose receive buffer is kept small so that
the server meets a full send buffer soon. Prints one JSON line: how long the server took to drop
the socket after the first message, how many bytes it took, and how long the sending had been
stuck by then (the server no longer reading).

  never_reads.py PORT SECONDS    gives up after SECONDS
Only the standard library: the handshake and the client's masked frames are a few lines."""

import base64
import json
import os
import socket
import struct
import sys
import time


def frame(opcode: int, payload: bytes) -> bytes:
    mask = os.urandom(4)
    head = bytes([0x80 | opcode])
    n = len(payload)
    head += bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack("!H", n)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def main(port: int, seconds: float) -> None:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", port))
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall((f"GET /game HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\n"
               f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n").encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        answer += s.recv(1)  # byte by byte: nothing of the game's output is read
    if not answer.startswith(b"HTTP/1.1 101"):
        raise SystemExit(f"no game: {answer.splitlines()[0]!r}")
    started = time.monotonic()
    # The flag level, then steps back and forth, each answered with a few bytes: once the game's
    # output is stuck, the game reads no more keys, and then the gateway no more messages.
    messages = [frame(1, b'{"cols": 100, "rows": 40}'), frame(2, b"y"), frame(2, b"4")]
    steps = [frame(2, b"d"), frame(2, b"a")]
    s.settimeout(0.5)
    sent = 0
    last_progress = started
    k = 0
    dropped = None
    while time.monotonic() - started < seconds:
        data = messages.pop(0) if messages else steps[k % 2]
        k += 1
        try:
            s.sendall(data)
            sent += len(data)
            last_progress = time.monotonic()
        except socket.timeout:
            continue  # the server has stopped reading: try again later
        except OSError:
            dropped = time.monotonic() - started
            break
    print(json.dumps({"dropped_after_s": dropped, "bytes_sent": sent,
                      "sending_stalled_s": round(time.monotonic() - last_progress, 2)}))


if __name__ == "__main__":
    main(int(sys.argv[1]), float(sys.argv[2]))
