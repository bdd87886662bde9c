"""Prints the functions whose instructions grew from one callgrind profile to another, most
growth first: run with few steps, then with many, these are the functions a step runs.

  /usr/bin/python3 hot_functions.py FEW.out MANY.out"""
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


def main(few, many):
    before, after = instructions(few), instructions(many)
    grown = [(after[name] - before[name], name) for name in after if after[name] > before[name]]
    for _, name in sorted(grown, reverse=True):
        print(name)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
