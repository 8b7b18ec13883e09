#!/usr/bin/env python3
"""The project's folders as layers, and the includes between them.

    layers.py --check          fails (exit 1) when a folder includes a folder on its own level
                               or above it, naming each such include
    layers.py --svg FILE       draws the folders as boxes in their levels and the includes as
                               arrows (docs/layers.svg)

Levels, bottom to top: platform/core; platform/db, platform/paint, platform/zip;
platform/gui and suite; installcommon; the programs. Test folders are left out: a test may use
the test kit of any layer it links.
"""
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = ["photoroster", "rostersync", "changefetch", "portraitdesk", "tallychart", "seatprep",
            "configmigrate", "backupkit", "dbvault", "liveupgrade", "Publish"]
LEVELS = [
    ["platform/core"],
    ["platform/db", "platform/paint", "platform/zip"],
    ["platform/gui", "suite"],
    ["installcommon"],
    PROGRAMS,
]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def level_of(folder):
    for i, row in enumerate(LEVELS):
        if folder in row:
            return i
    return None


def folders():
    return [f for row in LEVELS for f in row if os.path.isdir(os.path.join(ROOT, f))]


def target_of(include, own):
    """The folder an include names, or None for a header outside the project."""
    m = re.match(r'plat/(\w+)/', include)
    if m:
        return "platform/" + m.group(1)
    top = include.split("/")[0]
    if "/" in include and (top in ("suite", "installcommon") or top in PROGRAMS):
        return top
    if "/" not in include and os.path.exists(os.path.join(ROOT, own, include)):
        return own
    return None


def edges():
    """{(from, to): [file:line include, ...]} over every source file outside test folders."""
    found = {}
    for folder in folders():
        base = os.path.join(ROOT, folder)
        for name in sorted(os.listdir(base)):
            path = os.path.join(base, name)
            if not os.path.isfile(path) or not name.endswith((".h", ".cpp")):
                continue
            text = open(path, encoding="utf-8", errors="replace").read()
            for m in INCLUDE.finditer(text):
                to = target_of(m.group(1), folder)
                if to and to != folder:
                    line = text.count("\n", 0, m.start()) + 1
                    found.setdefault((folder, to), []).append(f"{folder}/{name}:{line} {m.group(1)}")
    return found


def check():
    bad = []
    for (a, b), where in sorted(edges().items()):
        la, lb = level_of(a), level_of(b)
        if lb is None or la is None or lb >= la:
            bad += [f"{w}: {a} includes {b}, which is not below it" for w in where]
    for line in bad:
        print(line)
    return 1 if bad else 0


def svg(out):
    present = folders()
    rows = [[f for f in row if f in present] for row in LEVELS]
    w_box, h_box, gap_x, gap_y, margin = 118, 34, 14, 70, 20
    width = max(len(r) for r in rows) * (w_box + gap_x) + 2 * margin
    height = len(rows) * (h_box + gap_y) + 2 * margin
    pos = {}
    for i, row in enumerate(rows):
        y = margin + (len(rows) - 1 - i) * (h_box + gap_y)
        row_w = len(row) * (w_box + gap_x) - gap_x
        x0 = (width - row_w) / 2
        for j, f in enumerate(row):
            pos[f] = (x0 + j * (w_box + gap_x), y)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height:.0f}" '
             f'font-family="sans-serif" font-size="12">',
             f'<rect width="{width:.0f}" height="{height:.0f}" fill="white"/>']
    for (a, b) in sorted(edges()):
        if a not in pos or b not in pos:
            continue
        (xa, ya), (xb, yb) = pos[a], pos[b]
        up = level_of(b) >= level_of(a)
        x1, y1, x2, y2 = xa + w_box / 2, ya + h_box, xb + w_box / 2, yb
        colour = "red" if up else "#888"
        parts.append(f'<line x1="{x1:.0f}" y1="{y1:.0f}" x2="{x2:.0f}" y2="{y2:.0f}" '
                     f'stroke="{colour}" stroke-width="1"/>')
        # arrow head at the included folder's box
        length = math.hypot(x2 - x1, y2 - y1) or 1
        ux, uy = (x2 - x1) / length, (y2 - y1) / length
        bx, by = x2 - 9 * ux, y2 - 9 * uy
        pts = [(x2, y2), (bx - 4 * uy, by + 4 * ux), (bx + 4 * uy, by - 4 * ux)]
        parts.append('<polygon points="' + " ".join(f"{x:.1f},{y:.1f}" for x, y in pts) +
                     f'" fill="{colour}"/>')
    for f, (x, y) in pos.items():
        fill = "#e8f0fe" if f.startswith("platform/") else "#fef7e0" if f in ("suite", "installcommon") else "#e6f4ea"
        parts.append(f'<rect x="{x:.0f}" y="{y:.0f}" width="{w_box}" height="{h_box}" rx="4" '
                     f'fill="{fill}" stroke="#333"/>')
        parts.append(f'<text x="{x + w_box / 2:.0f}" y="{y + h_box / 2 + 4:.0f}" text-anchor="middle">{f}</text>')
    parts.append("</svg>")
    with open(out, "w") as fh:
        fh.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--check":
        sys.exit(check())
    if len(sys.argv) == 3 and sys.argv[1] == "--svg":
        svg(sys.argv[2])
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
