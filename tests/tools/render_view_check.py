"""Checks a screenshot of a level's picture against the level: render_view_check.py PICTURE.svg
LEVEL.txt (the text form) WALK (solve's steps) SCREENSHOT.png. Every side of every cell is dark in
the screenshot exactly where the level has a wall; every flag cell shows the flag's red, every bomb
cell a black bomb, every cell of the walk its blue, and every flag cell a number."""
import re
import sys
import xml.etree.ElementTree as ET

from PIL import Image


def maze_place(svg_path):
    """The maze's top-left corner and cell size in pixels, from its group's transform."""
    for g in ET.parse(svg_path).iter("{http://www.w3.org/2000/svg}g"):
        if g.get("id") == "maze":
            x, y, cell = re.fullmatch(r"translate\((\S+) (\S+)\) scale\((\S+)\)", g.get("transform")).groups()
            return float(x), float(y), float(cell)
    sys.exit("no maze group in " + svg_path)


def read_level(text_path):
    """Closed sides as ('h', x, y) for the top of cell (y, x) and ('v', x, y) for its left, and the
    cell marks, from the text form."""
    lines = [l.rstrip("\n") for l in open(text_path) if not l.startswith("#")]
    n = (len(lines) - 1) // 2
    closed, marks = set(), {}
    for y in range(n + 1):
        for x in range(n):
            if lines[2 * y][4 * x + 1] == "-":
                closed.add(("h", x, y))
    for y in range(n):
        for x in range(n + 1):
            if lines[2 * y + 1][4 * x] == "|":
                closed.add(("v", x, y))
        for x in range(n):
            marks[(x, y)] = lines[2 * y + 1][4 * x + 1 : 4 * x + 4].strip()
    return n, closed, marks


def main(svg_path, text_path, walk_path, shot_path):
    image = Image.open(shot_path).convert("RGB")
    ox, oy, cell = maze_place(svg_path)
    n, closed, marks = read_level(text_path)
    pixel = lambda x, y: image.getpixel((int(ox + x * cell), int(oy + y * cell)))
    dark = lambda p: max(p) < 90
    faults = []

    for kind, x, y in [("h", x, y) for y in range(n + 1) for x in range(n)] + [
        ("v", x, y) for y in range(n) for x in range(n + 1)
    ]:
        p = pixel(x + 0.5, y) if kind == "h" else pixel(x, y + 0.5)
        if dark(p) != ((kind, x, y) in closed):
            faults.append(f"side {kind} {x} {y}: {p} where the level has {'a wall' if (kind, x, y) in closed else 'none'}")

    # Whether some pixel of the box from (x0, y0) to (x1, y1), in cells, is of the colour.
    def shows(x0, y0, x1, y1, colour):
        steps = int(cell)
        return any(
            colour(pixel(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * j / steps))
            for i in range(steps + 1)
            for j in range(steps + 1)
        )

    red = lambda p: p[0] > 180 and p[1] < 90 and p[2] < 100
    blue = lambda p: p[2] > 150 and p[2] > p[0] + 60
    navy = lambda p: p[2] > 100 and p[0] < 60 and p[1] < 100
    for (x, y), mark in marks.items():
        if mark == "F" and not shows(x + 0.2, y + 0.1, x + 0.9, y + 0.6, red):
            faults.append(f"no flag in cell ({y}, {x})")
        if mark == "F" and not shows(x + 0.5, y + 0.6, x + 0.97, y + 0.97, navy):
            faults.append(f"no number on the flag in cell ({y}, {x})")
        if mark == "B" and not dark(pixel(x + 0.45, y + 0.55)):
            faults.append(f"no bomb in cell ({y}, {x})")
        if mark == "" and shows(x + 0.1, y + 0.1, x + 0.9, y + 0.9, red):
            faults.append(f"a flag's red in the empty cell ({y}, {x})")
    at = (0, 0)
    moves = {"w": (0, -1), "s": (0, 1), "a": (-1, 0), "d": (1, 0)}
    for step in [l.strip() for l in open(walk_path) if l.strip()]:
        at = (at[0] + moves[step][0], at[1] + moves[step][1])
        if not shows(at[0] + 0.3, at[1] + 0.3, at[0] + 0.7, at[1] + 0.7, blue):
            faults.append(f"the walk does not show in cell ({at[1]}, {at[0]})")
    # The title above the maze and the legend to its right are there.
    if not shows(0, -oy / cell, n, -0.2, dark):
        faults.append("no title above the maze")
    if not shows(n + 0.5, 0, n + 4, n, dark):
        faults.append("no legend beside the maze")

    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"the screenshot shows the level: {n} x {n} cells, {len(closed)} walls")


if __name__ == "__main__":
    main(*sys.argv[1:])
