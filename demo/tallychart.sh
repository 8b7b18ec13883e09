#!/usr/bin/env bash
# Runs tallychart on a sample graph.txt in each of its four looks.
#   demo/tallychart.sh BUILD_DIR
# The sample (demo/data/tallychart/graph.txt) is copied to a fresh scratch folder
# (demo/out/tallychart/) with its own platform configuration, so the demo never touches
# ~/.config/lumetra or the tracked files.
# With a display the window opens as a bar chart; the GraphType menu switches the look and
# File > Print opens the print preview. Without one the program runs unattended on the offscreen
# platform, saves a picture of the window in each look and the print preview as a PDF, and ends.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: demo/tallychart.sh BUILD_DIR" >&2
  exit 2
fi
BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: build folder '$1' not found" >&2; exit 1; }
EXE="$BUILD/tallychart/tallychart"
if [ ! -x "$EXE" ]; then
  echo "demo: tallychart has not been built yet ($EXE is missing); build it first (make build)." >&2
  exit 1
fi

OUT="$HERE/out/tallychart"
rm -rf "$OUT"
mkdir -p "$OUT/drive_c/Stats" "$OUT/drive_c/Windows" "$OUT/config"
cp "$HERE/data/tallychart/graph.txt" "$OUT/drive_c/Stats/graph.txt"
cat > "$OUT/config/platform.ini" <<INI
[Drives]
C=$OUT/drive_c

[Folders]
Windows=C:\\Windows
INI
: > "$OUT/config/engine.ini"
export LUMETRA_CONFIG_DIR="$OUT/config"
export LUMETRA_TRANSCRIPT="$OUT/transcript.txt"

DIR='C:\Stats\'
echo "demo: chart data $DIR""graph.txt = $OUT/drive_c/Stats/graph.txt"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: starting tallychart as a bar chart; try the GraphType menu, edit the title,"
  echo "demo: File > Print for the print preview; close its window to end the demo."
  set +e
  "$EXE" 1 "$DIR"
  rc=$?
  set -e
else
  PDF="$OUT/tallychart-preview.pdf"
  SCRIPT="$OUT/script.txt"
  {
    echo "grab $OUT/tallychart-bar2d.png"
    echo "invoke BarGraph3D1"
    echo "grab $OUT/tallychart-bar3d.png"
    echo "invoke PieChart2D1"
    echo "grab $OUT/tallychart-pie2d.png"
    echo "invoke PieChart3D1"
    echo "grab $OUT/tallychart-pie3d.png"
    # The print preview of the 3D pie, saved as PDF (File > Print).
    echo "invoke Print1"
    echo "preview $PDF"
  } > "$SCRIPT"
  export LUMETRA_SCRIPT="$SCRIPT"
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 -p "$OUT/runtime"
    export XDG_RUNTIME_DIR="$OUT/runtime"
  fi
  echo "demo: no display; running tallychart unattended (offscreen)."
  set +e
  timeout 120 "$EXE" 1 "$DIR"
  rc=$?
  set -e
fi

if [ -s "$OUT/transcript.txt" ]; then
  echo "demo: transcript:"
  sed 's/^/  /' "$OUT/transcript.txt"
fi
if [ "$rc" -ne 0 ]; then
  [ "$rc" -eq 124 ] && echo "demo: tallychart did not end within 120 seconds." >&2
  echo "demo: tallychart ended with exit code $rc." >&2
  exit "$rc"
fi
if [ -n "${PDF:-}" ]; then
  for look in bar2d bar3d pie2d pie3d; do
    if [ ! -s "$OUT/tallychart-$look.png" ]; then
      echo "demo: tallychart ended but saved no picture of the $look look." >&2
      exit 1
    fi
    echo "demo: window as $look: $OUT/tallychart-$look.png"
  done
  if [ ! -s "$PDF" ]; then
    echo "demo: tallychart ended but wrote no print preview to $PDF." >&2
    exit 1
  fi
  echo "demo: print preview (3D pie) as PDF: $PDF"
fi
echo "demo: scratch folder (configuration, transcript): $OUT"
