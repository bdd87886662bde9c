#!/usr/bin/env python3
"""Answers a proof-of-work challenge in kCTF's scheme, with Python's own integers.

The tests' solver: it shares no arithmetic with the game (which checks answers with GMP), so that
an answer it finds and the game accepts shows both sides hold the same scheme.

    kctf_solve.py CHALLENGE            the answer as kCTF's solver writes it
    kctf_solve.py --fewest CHALLENGE   the number in its fewest bytes, base64 with padding, as
                                       other solvers write it
"""
import base64
import sys

PRIME = 2**1279 - 1


def number(text):
    return int.from_bytes(base64.b64decode(text, validate=True), "big")


def base64_of(n, fewest):
    size = (n.bit_length() + 7) // 8 if fewest else n.bit_length() // 24 * 3 + 3
    return base64.b64encode(n.to_bytes(size, "big")).decode()


def solve(challenge, fewest):
    version, difficulty, x = challenge.split(".")
    if version != "s":
        raise SystemExit(f"not a challenge of this scheme: {challenge}")
    y = number(x)
    # Each round undoes one of the checker's: a square root (PRIME is 3 modulo 4), then the
    # lowest bit flipped.
    for _ in range(number(difficulty)):
        y = pow(y, (PRIME + 1) // 4, PRIME) ^ 1
    return "s." + base64_of(y, fewest)


if __name__ == "__main__":
    args = sys.argv[1:]
    fewest = args[:1] == ["--fewest"]
    print(solve(args[-1], fewest))
