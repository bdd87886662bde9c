"""Prints the functions whose instructions grew from one callgrind profile to another, most
growth first: run with few steps, then with many, these are the functions a step runs. With
several pairs of profiles (the line dialogue's steps, key play's keys), each pair's functions
follow the functions of the pairs before, and the C library's string functions come after the
game's own in each pair, in the variants of both processor families that the game may pick at
start.

  /usr/bin/python3 hot_functions.py GAME FEW.out MANY.out [FEW.out MANY.out...]"""
import collections
import re
import subprocess
import sys

# "1,234 (5.67%)  file:function (8x) [object]": the file is where the instructions lie (a header,
# for inlined code), the function the symbol they belong to.
ROW = re.compile(r"^\s*([\d,]+) \([\s\d.]+%\)\s+(?:.*:)?([^\s:]+)(?: \([\d,]+x\))?(?: \[.*\])?$")


def instructions(profile):
    out = subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", profile],
                         capture_output=True, text=True, check=True).stdout
    counts = collections.Counter()
    for line in out.splitlines():
        row = ROW.match(line)
        # Code without a symbol (the static binary's stubs for the C library's ifuncs) shows as
        # an address, which no link can order.
        if row and "PROGRAM TOTALS" not in line and not row.group(2).startswith("0x"):
            counts[row.group(2)] += int(row.group(1).replace(",", ""))
    return counts


# "__memchr_avx2", "__memmove_avx_unaligned_erms": the C library picks one variant of each string
# function for the processor at start. Valgrind's processor has no AVX-512, so a profile only
# shows the AVX2 variants, while a processor with AVX-512 runs the EVEX or AVX-512 ones.
VARIANT = re.compile(r"^__([a-z]+)_(avx2?|evex|avx512)((?:_unaligned)?(?:_erms|_movbe)?)$")


def variants(names, game):
    """The C library's variants among names, the AVX2 ones seen, then their EVEX and AVX-512
    counterparts, so that each processor's set lies together."""
    defined = set(subprocess.run(["nm", "--defined-only", game], capture_output=True, text=True,
                                 check=True).stdout.split())
    seen = [name for name in names if VARIANT.match(name)]
    others = []
    for base, _, tail in (VARIANT.match(name).groups() for name in seen):
        others += [f"__{base}_{family}{tail}" for family in ("evex", "avx512")
                   if f"__{base}_{family}{tail}" in defined]
    return seen + others


def grown(few, many):
    """The functions whose instructions grew from profile few to profile many, most first."""
    before, after = instructions(few), instructions(many)
    growth = [(after[name] - before[name], name) for name in after if after[name] > before[name]]
    return [name for _, name in sorted(growth, reverse=True)]


def main(game, profiles):
    """Each pair's new functions, the game's own first, then the C library's variants among
    them: a step then lies on as few pages as if key play were not there."""
    listed = []
    for few, many in zip(profiles[::2], profiles[1::2]):
        fresh = [name for name in grown(few, many) if name not in listed]
        library = variants(fresh, game)
        listed += [name for name in fresh if name not in library] + library
    for name in listed:
        print(name)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
