#!/usr/bin/env bash
# Runs photoroster on the demo data folder.
#   demo/run.sh BUILD_DIR
# The tracked demo data is copied to a fresh scratch folder (demo/out/) with its own platform
# configuration, so the demo never touches ~/.config/lumetra or the tracked files.
# With a display the main window opens as usual; without one the program runs unattended on the
# offscreen platform, saves a picture of its main window and ends.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: demo/run.sh BUILD_DIR" >&2
  exit 2
fi
BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: build folder '$1' not found" >&2; exit 1; }
EXE="$BUILD/photoroster/photoroster"
if [ ! -x "$EXE" ]; then
  echo "demo: photoroster has not been built yet ($EXE is missing)." >&2
  echo "demo: the demo needs the photoroster program; build it first (make build)." >&2
  exit 1
fi

OUT="$HERE/out"
rm -rf "$OUT"
mkdir -p "$OUT/drive_c/Lumetra" "$OUT/drive_c/Windows" "$OUT/config"
cp -R "$HERE/data/DEMO" "$OUT/drive_c/Lumetra/DEMO"

# The platform configuration of this run: drive C: is the scratch folder; the engine starts
# without aliases (photoroster adds the ones it needs).
cat > "$OUT/config/platform.ini" <<INI
[Drives]
C=$OUT/drive_c

[Folders]
Windows=C:\\Windows
INI
: > "$OUT/config/engine.ini"
export LUMETRA_CONFIG_DIR="$OUT/config"
export LUMETRA_TRANSCRIPT="$OUT/transcript.txt"

DATA='C:\Lumetra\DEMO\'
echo "demo: data folder $DATA = $OUT/drive_c/Lumetra/DEMO"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # Reports: first the directory in the preview window; closing it ends that run.
  printf "invoke spPreview\nclose\nstay\n" > "$OUT/preview-script.txt"
  echo "demo: showing the directory in the print preview; close the preview to go on."
  LUMETRA_SCRIPT="$OUT/preview-script.txt" "$EXE" "$DATA" picdir.txt || true
  unset LUMETRA_SCRIPT
  echo "demo: starting photoroster; close its window to end the demo."
  set +e
  "$EXE" "$DATA" picdir.txt
  rc=$?
  set -e
else
  SHOT="$OUT/photoroster-main.png"
  PDF="$OUT/photoroster-directory.pdf"
  SCRIPT="$OUT/script.txt"
  {
    echo "resize 1100 560"
    echo "grab $SHOT"
    # Reports: the directory printed unattended (tool button Print, its print dialog
    # answered with a PDF file, since there is no printer to choose).
    echo "invoke spPrint"
    echo "print $PDF"
  } > "$SCRIPT"
  export LUMETRA_SCRIPT="$SCRIPT"
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 -p "$OUT/runtime"
    export XDG_RUNTIME_DIR="$OUT/runtime"
  fi
  echo "demo: no display; running photoroster unattended (offscreen)."
  set +e
  timeout 120 "$EXE" "$DATA" picdir.txt
  rc=$?
  set -e
fi

if [ -s "$OUT/transcript.txt" ]; then
  echo "demo: transcript:"
  sed 's/^/  /' "$OUT/transcript.txt"
fi
if [ "$rc" -ne 0 ]; then
  [ "$rc" -eq 124 ] && echo "demo: photoroster did not end within 120 seconds." >&2
  echo "demo: photoroster ended with exit code $rc." >&2
  exit "$rc"
fi
if [ -n "${SHOT:-}" ]; then
  if [ ! -s "$SHOT" ]; then
    echo "demo: photoroster ended but saved no picture of its window." >&2
    exit 1
  fi
  echo "demo: picture of the main window: $SHOT"
fi
if [ -n "${PDF:-}" ]; then
  if [ ! -s "$PDF" ]; then
    echo "demo: photoroster ended but printed no directory to $PDF." >&2
    exit 1
  fi
  echo "demo: the directory printed to PDF: $PDF"
fi
echo "demo: scratch folder (tables, configuration, transcript): $OUT"
