"""Random sessions of the line dialogue: a level file or a random maze, and what the player types.

Session number i of seed s is made from its own random source, so any one of them can be made
again alone, and the sessions can be played in any order and on any number of workers.
"""

import random
import struct
import zlib
from dataclasses import dataclass

BOMB, SPACE, FLAG = 1, 2, 3
WALL_ABOVE, WALL_LEFT = ord("-"), ord("|")
HEADER_SIZE = 32
MAX_SIDE = 4096

STEPS = ["w", "a", "s", "d"]
ASCII_SPACES = [" ", "\t", "\v", "\f", "\r"]
# Every Unicode White_Space character beyond ASCII: trimmed like a blank.
WIDE_SPACES = ["\u0085", "\u00a0", "\u1680"] + [chr(c) for c in range(0x2000, 0x200B)] + [
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"]
# Lines that name no step, and no answer or choice either. Some look like white space or like a
# step and are neither: a zero-width space, a byte-order mark, the Mongolian vowel separator
# (white space no more since Unicode 6.3), a lone lead byte of a wide space, a full-width letter.
JUNK = ["", "x", "S", "W", "A", "D", "q", "w s", "ww", "wasd", "sd", "y", "N", "1", "3", "\x00",
        "w\x00", "\u200bw", "w\ufeff", "\u180e", "\uff57", "\u00e9", "ß"]
JUNK_BYTES = [b"\xc2", b"w\xc2", b"\xe2\x80", b"\xe3\x80w", b"\xff\xfe", b"\xc0\xa0", b"d\x80"]
INVALID_ANSWERS = ["", "Y", "n", "no", "yes", "yy", "y y", "NN", "\u200by", "\uff59", "1"]
# Input may end in the middle of a line: no invalid choice starts like a valid one, so that none
# becomes a valid choice by the cut.
INVALID_CHOICES = ["", "0", "5", "01", "07", "one", "y", "\u200b1", "\uff11", "-1", "a3"]


@dataclass(frozen=True)
class Session:
    index: int
    what: str  # a few words on what was drawn, for the report
    choice: str  # the menu choice that the input makes, or ""
    level: bytes | None  # level1.lvl and level2.lvl both hold it; None: no level file at all
    clock: tuple[int, int]  # seconds and nanoseconds of a clock that stands still, for random mazes
    input: bytes

    def seed(self) -> int:
        """The seed a game that reads the clock takes from it: nanoseconds since the epoch."""
        return self.clock[0] * 1_000_000_000 + self.clock[1]


def session(seed: int, index: int) -> Session:
    rng = random.Random(f"{seed}/{index}")
    clock = (rng.randrange(1, 4_102_444_800), rng.randrange(1_000_000_000))
    kind = rng.choices(["level", "bad level", "random maze", "dialogue"], [55, 12, 25, 8])[0]
    if kind == "random maze":
        choice = rng.choice(["1", "2"])
        return Session(index, f"random maze {'3' if choice == '1' else '5'}", choice, None, clock,
                       typed(rng, choice, steps(rng, 40)))
    if kind == "dialogue":
        return Session(index, "dialogue only", "", None, clock, typed(rng, "", []))
    choice = rng.choice(["3", "4"])
    if kind == "level":
        what, level = level_file(rng)
    else:
        what, level = bad_level_file(rng)
    return Session(index, f"level {choice}: {what}", choice, level, clock,
                   typed(rng, choice, steps(rng, 120)))


# --- level files -------------------------------------------------------------------------------


def level_file(rng: random.Random) -> tuple[str, bytes]:
    # Small levels often, so that a random walk collects every flag now and then.
    n = rng.randint(1, 4) if rng.random() < 0.35 else rng.randint(1, 12)
    hor, cells, ver = planes(rng, n)
    what = f"side {n}"
    if rng.random() < 0.05:
        # An open border: the game must refuse the level, never let the player walk out of it.
        i = rng.randrange(n)
        plane, r, c, wall = rng.choice([(hor, 0, i, WALL_ABOVE), (ver, i, 0, WALL_LEFT)])
        plane[r][c] = rng.choice([b for b in range(256) if b != wall])
        what += ", open border"
    flags_in_it = sum(row.count(FLAG) for row in cells)
    count_kind, flags = flag_count(rng, flags_in_it)
    what += f", {flags_in_it} flag cells, flag count {flags} ({count_kind})"
    data = stored(n, hor, cells, ver)
    return what, header(rng, n, n, flags) + zlib.compress(data, rng.randint(0, 9))


def planes(rng: random.Random, n: int) -> tuple[list, list, list]:
    """The walls above each cell, the cell codes, the walls left of each cell: rows of bytes."""
    odd = rng.random() * 0.5  # how many cells hold a code other than bomb, space and flag
    def cell() -> int:
        if rng.random() < odd:
            return rng.randrange(256)
        return rng.choices([SPACE, BOMB, FLAG], [70, 12, 18])[0]
    def wall(own: int, other: int) -> int:
        return rng.choices([own, 0, other, rng.randrange(256)], [40, 35, 5, 20])[0]
    hor = [[WALL_ABOVE if r == 0 else wall(WALL_ABOVE, WALL_LEFT) for c in range(n)]
           for r in range(n)]
    ver = [[WALL_LEFT if c == 0 else wall(WALL_LEFT, WALL_ABOVE) for c in range(n)]
           for r in range(n)]
    cells = [[cell() for c in range(n)] for r in range(n)]
    return hor, cells, ver


def stored(n: int, *planes_: list) -> bytes:
    """The level data: each plane column by column, byte k in row k mod n and column k div n."""
    return b"".join(bytes(plane[k % n][k // n] for k in range(n * n)) for plane in planes_)


def flag_count(rng: random.Random, real: int) -> tuple[str, int]:
    """The flag count of the header: the flag cells' number, or one the game must take as it is."""
    kind = rng.choices(["none", "fewer", "real", "more", "above 2^31"], [10, 15, 55, 15, 5])[0]
    if kind == "none" or (kind == "fewer" and real < 2):
        return "none", 0
    if kind == "fewer":
        return kind, rng.randint(1, real - 1)
    if kind == "more":
        return kind, real + rng.randint(1, 3)
    if kind == "above 2^31":
        return kind, rng.randrange(2**31, 2**32)
    return kind, real


def header(rng: random.Random, cols: int, rows: int, flags: int) -> bytes:
    # The first 16 bytes and the time stamp mean nothing to the game: any bytes will do.
    return rng.randbytes(20) + struct.pack("<III", cols, rows, flags)


def bad_level_file(rng: random.Random) -> tuple[str, bytes | None]:
    """A file that is no playable level, or one whose flaws the game must ignore."""
    n = rng.randint(1, 12)
    data = stored(n, *planes(rng, n))
    stream = zlib.compress(data)
    good = header(rng, n, n, rng.randint(0, 5))
    m = rng.randint(n + 1, 40)
    huge = rng.choice([MAX_SIDE + 1, 2**32 - 1])
    flaws = {
        "no file": lambda: None,
        "empty file": lambda: b"",
        "short header": lambda: good[: rng.randrange(HEADER_SIZE)],
        "header only": lambda: good,
        "rows and columns differ": lambda: header(rng, n, n + rng.choice([-1, 1, 7]), 1) + stream,
        "side 0": lambda: header(rng, 0, 0, 0) + zlib.compress(b""),
        f"side {huge}": lambda: header(rng, huge, huge, 1) + stream,
        f"side {m} with data for side {n}": lambda: header(rng, m, m, 1) + stream,
        "side 4096 with little data": lambda: header(rng, MAX_SIDE, MAX_SIDE, 1) + stream,
        "no zlib stream": lambda: good + rng.randbytes(rng.randint(1, 200)),
        "cut stream": lambda: good + stream[: rng.randrange(len(stream))],
        "short data": lambda: good + zlib.compress(data[: rng.randrange(len(data))]),
        "long data": lambda: good + zlib.compress(data + rng.randbytes(rng.randint(1, 50))),
        "bytes after the stream": lambda: good + stream + rng.randbytes(rng.randint(1, 50)),
        "wrong checksum": lambda: good + stream[:-4] + rng.randbytes(4),
        "no checksum": lambda: good + stream[:-4],
        "bad zlib header": lambda: good + bad_zlib_header(rng, stream),
        "raw deflate": lambda: good + raw_deflate(data),
        "a level's text form": lambda: text_form(rng, n),
        "a text": lambda: "".join(rng.choice(["# a note\n", "+ - |\n", "hello\n", "\n", " \t"])
                                  for _ in range(rng.randint(1, 30))).encode(),
        "short text": lambda: rng.choice([b"y", b"3\n", b"# a", b"+---+"]),
    }
    what = rng.choice(list(flaws))
    return what, flaws[what]()


def text_form(rng: random.Random, n: int) -> bytes:
    """A level as its author writes it, which the game must not take for a level file: a closed
    n x n maze, now and then under a comment, with CR LF line ends now and then."""
    wall = "+---" * n + "+"
    cells = "|   " * n + "|"
    lines = [wall] + [line for _ in range(n) for line in (cells, wall)]
    if rng.random() < 0.5:
        lines.insert(0, "# " + "a note " * rng.randint(0, 20))
    return "".join(line + rng.choice(["\n", "\r\n"]) for line in lines).encode()


def bad_zlib_header(rng: random.Random, stream: bytes) -> bytes:
    cmf, flg = stream[0], stream[1]
    kind = rng.choice(["check bits", "method", "window", "preset dictionary"])
    if kind == "check bits":
        flg ^= rng.randint(1, 31)
    elif kind == "method":
        cmf = (cmf & 0xF0) | rng.choice([0, 7, 9, 15])
    elif kind == "window":
        cmf = (cmf & 0x0F) | (rng.randint(8, 15) << 4)
    else:
        flg |= 0x20
    if kind != "check bits":  # a header whose check bits agree, so that only the flaw is wrong
        flg = (flg & 0xE0) | (31 - ((cmf << 8) | (flg & 0xE0)) % 31) % 31
    return bytes([cmf, flg]) + stream[2:]


def raw_deflate(data: bytes) -> bytes:
    packer = zlib.compressobj(wbits=-15)
    return packer.compress(data) + packer.flush()


# --- input -------------------------------------------------------------------------------------


def typed(rng: random.Random, choice: str, step_lines: list[bytes]) -> bytes:
    """The start answer, the menu choice (none when choice is ""), then the steps; it may end
    anywhere, even in the middle of a line."""
    lines = wrong_ones(rng, INVALID_ANSWERS)
    if not choice:
        answer = rng.choice(["N", "y", ""])
        lines += [padded(rng, answer)] if answer else []
        if answer == "y":
            lines += [padded(rng, rng.choice(INVALID_CHOICES)) for _ in range(rng.randint(0, 3))]
    else:
        lines.append(padded(rng, "y"))
        lines += wrong_ones(rng, INVALID_CHOICES)
        lines.append(padded(rng, choice))
        lines += step_lines
    end = b"\r\n" if rng.random() < 0.1 else b"\n"
    text = end.join(lines) + (end if rng.random() < 0.8 else b"")
    if rng.random() < 0.25:
        text = text[: rng.randint(0, len(text))]
    return text


def wrong_ones(rng: random.Random, texts: list[str]) -> list[bytes]:
    """Now and then a wrong answer or two, before the right one."""
    return [padded(rng, rng.choice(texts)) for _ in range(rng.choices([0, 1, 2], [80, 15, 5])[0])]


def steps(rng: random.Random, most: int) -> list[bytes]:
    return [step_line(rng) for _ in range(rng.randint(0, most))]


def step_line(rng: random.Random) -> bytes:
    kind = rng.choices(["step", "junk", "junk bytes", "long"], [75, 20, 4, 1])[0]
    if kind == "step":
        return padded(rng, rng.choice(STEPS))
    if kind == "junk":
        return padded(rng, rng.choice(JUNK))
    if kind == "junk bytes":
        return rng.choice(JUNK_BYTES)
    length = rng.randint(1000, 200_000)
    return rng.choice([
        lambda: b" " * length + rng.choice(STEPS).encode() + b"\t" * length,
        lambda: rng.choice(STEPS).encode() * length,
        lambda: "\u3000".encode() * (length // 3) + b"s",
        lambda: bytes(rng.choice(b"wasdxy \t\x00\xc2\xa0") for _ in range(length)),
    ])()


def padded(rng: random.Random, text: str) -> bytes:
    """text with white space around it now and then: blanks and tabs, or Unicode's."""
    if rng.random() < 0.7:
        return text.encode()
    def side() -> str:
        pool = rng.choice([ASCII_SPACES, WIDE_SPACES, ASCII_SPACES + WIDE_SPACES])
        return "".join(rng.choice(pool) for _ in range(rng.randint(0, 3)))
    return (side() + text + side()).encode()
