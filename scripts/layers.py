#!/usr/bin/env python3
"""The project's folders as layers, and the includes and links between them.

    layers.py --check [--links FILE]
                               fails (exit 1), naming each fault, when a folder includes a
                               folder on its own level or above it, or one whose library its own
                               library does not link; or when a library other than its layer's
                               links a third-party library that belongs to one layer (libcurl
                               to platform/net, ...). FILE is the link graph a configured build
                               writes (default build/link-graph.txt)
    layers.py --svg FILE       draws the folders as boxes in their levels and the includes as
                               arrows (docs/layers.svg)

Levels, bottom to top: platform/core; platform/net, platform/db, platform/paint, platform/zip;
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
    ["platform/net", "platform/db", "platform/paint", "platform/zip"],
    ["platform/gui", "suite"],
    ["installcommon"],
    PROGRAMS,
]
# Third-party libraries that belong to one layer: only that layer's library links them, so a
# folder below or beside it does not carry them (lumcore, and with it suite/, has no libcurl).
OWNED = {
    "PkgConfig::CURL": "platform/net",
    "PkgConfig::SQLITE3": "platform/db",
    "PkgConfig::MARIADB": "platform/db",
    "PkgConfig::LIBZIP": "platform/zip",
    "PkgConfig::LIBDEFLATE": "platform/zip",
    "ZLIB::ZLIB": "platform/zip",
}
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


def read_links(path):
    """({target: [library, ...]}, {folder: target}) from the link graph of a configured build."""
    links, target_of_folder = {}, {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            if not line.strip():
                continue
            target, folder, libs = (line.rstrip("\n").split("\t") + ["", ""])[:3]
            links[target] = [lib for lib in libs.split(";") if lib]
            if folder != "-":
                target_of_folder[folder] = target
    return links, target_of_folder


def closure(target, links):
    """Every target and library that `target` links, directly or through another target."""
    seen, todo = set(), [target]
    while todo:
        for lib in links.get(todo.pop(), []):
            if lib not in seen:
                seen.add(lib)
                todo.append(lib)
    return seen


def check(links_path):
    bad = []
    found = edges()
    for (a, b), where in sorted(found.items()):
        la, lb = level_of(a), level_of(b)
        if lb is None or la is None or lb >= la:
            bad += [f"{w}: {a} includes {b}, which is not below it" for w in where]
    if not os.path.isfile(links_path):
        print(f"{links_path}: no link graph; configure the build first, or name one with --links")
        return 1
    links, target_of_folder = read_links(links_path)
    for (a, b), where in sorted(found.items()):
        ta, tb = target_of_folder.get(a), target_of_folder.get(b)
        if ta is None or tb is None:
            missing = a if ta is None else b
            bad += [f"{w}: {missing} has no library in the link graph" for w in where]
        elif tb not in closure(ta, links):
            bad += [f"{w}: {a} includes {b}, but {ta} does not link {tb}" for w in where]
    for target, libs in sorted(links.items()):
        for lib in libs:
            owner = OWNED.get(lib)
            if owner and target_of_folder.get(owner) != target:
                bad.append(f"{target} links {lib}, which only {owner} may link")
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
    if len(sys.argv) in (2, 4) and sys.argv[1] == "--check":
        if len(sys.argv) == 4 and sys.argv[2] != "--links":
            print(__doc__)
            sys.exit(2)
        sys.exit(check(sys.argv[3] if len(sys.argv) == 4 else os.path.join(ROOT, "build", "link-graph.txt")))
    if len(sys.argv) == 3 and sys.argv[1] == "--svg":
        svg(sys.argv[2])
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
