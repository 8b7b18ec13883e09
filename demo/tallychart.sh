#!/usr/bin/env bash
# Runs tallychart on a sample graph.txt in each of its four looks.
#   demo/tallychart.sh BUILD_DIR
# The sample (demo/data/tallychart/graph.txt) is copied to a fresh scratch folder
# (demo/out/tallychart/) with its own platform configuration, so the demo never touches
# ~/.config/lumetra or the tracked files.
# With a display the window opens as a bar chart; the GraphType menu switches the look and
# File > Print opens the print preview. Without one the program runs unattended on the offscreen
# platform, saves a picture of the window in each look and the print preview as a PDF, and ends.
source "$(dirname "$0")/lib.sh"
demo_start tallychart out/tallychart "$@"

mkdir -p "$OUT/drive_c/Stats" "$OUT/drive_c/Windows"
cp "$HERE/data/tallychart/graph.txt" "$OUT/drive_c/Stats/graph.txt"
demo_config_c

DIR='C:\Stats\'
echo "demo: chart data $DIR""graph.txt = $OUT/drive_c/Stats/graph.txt"

if demo_has_display; then
  echo "demo: starting tallychart as a bar chart; try the GraphType menu, edit the title,"
  echo "demo: File > Print for the print preview; close its window to end the demo."
  demo_run "$EXE" 1 "$DIR"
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
  demo_offscreen
  echo "demo: no display; running tallychart unattended (offscreen)."
  demo_run timeout 120 "$EXE" 1 "$DIR"
fi
demo_end "transcript" 120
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
