#!/usr/bin/env bash
# Runs portraitdesk on a member's picture from the demo data.
#   demo/portraitdesk.sh BUILD_DIR
# The demo data folder is copied to a fresh scratch folder (demo/out/portraitdesk/) with its own
# platform configuration and a program folder holding Qel.ini, so the demo never touches
# ~/.config/lumetra or the tracked files.
# With a display the picture editor opens as usual; without one it runs unattended on the
# offscreen platform: it scales the picture to the directory's size, saves it as JPEG, previews
# the picture report to a PDF file, saves pictures of its windows and ends.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: demo/portraitdesk.sh BUILD_DIR" >&2
  exit 2
fi
BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: build folder '$1' not found" >&2; exit 1; }
EXE="$BUILD/portraitdesk/portraitdesk"
if [ ! -x "$EXE" ]; then
  echo "demo: portraitdesk has not been built yet ($EXE is missing); build it first (make build)." >&2
  exit 1
fi

OUT="$HERE/out/portraitdesk"
rm -rf "$OUT"
mkdir -p "$OUT/drive_c/Lumetra" "$OUT/drive_c/Windows" "$OUT/config"
cp -R "$HERE/data/DEMO" "$OUT/drive_c/Lumetra/DEMO"
cat > "$OUT/config/platform.ini" <<INI
[Drives]
C=$OUT/drive_c

[Folders]
Windows=C:\\Windows
INI
: > "$OUT/config/engine.ini"
# The host's current member, for Refresh Picture.
printf '[General]\r\nPictureLabel=Anderson, Robert & Linda\r\nPicturePath=C:\\Lumetra\\DEMO\\Picture\\h1002.jpg\r\n' \
  > "$OUT/drive_c/Lumetra/Qel.ini"
export LUMETRA_CONFIG_DIR="$OUT/config"
export LUMETRA_TRANSCRIPT="$OUT/transcript.txt"

LABEL='Anderson, Robert & Linda'
TARGET='C:\Lumetra\DEMO\Picture\h1002.jpg'
PROGRAM='C:\Lumetra\'
PICTURE="$OUT/drive_c/Lumetra/DEMO/Picture/h1002.jpg"
echo "demo: member picture $TARGET = $PICTURE"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: starting portraitdesk; close its window to end the demo."
  set +e
  "$EXE" "$LABEL" "$TARGET" "$PROGRAM"
  rc=$?
  set -e
else
  SHOT="$OUT/portraitdesk-main.png"
  SCALED="$OUT/portraitdesk-scaled.png"
  PDF="$OUT/portraitdesk-report.pdf"
  SCRIPT="$OUT/script.txt"
  {
    echo "grab $SHOT"
    echo "invoke Scale1"
    echo "invoke b_scaletofit"
    echo "invoke Save1"
    echo "grab $SCALED"
    echo "invoke Print1"
    echo "preview $PDF"
    echo "close"
  } > "$SCRIPT"
  export LUMETRA_SCRIPT="$SCRIPT"
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 -p "$OUT/runtime"
    export XDG_RUNTIME_DIR="$OUT/runtime"
  fi
  echo "demo: no display; running portraitdesk unattended (offscreen)."
  set +e
  timeout 120 "$EXE" "$LABEL" "$TARGET" "$PROGRAM"
  rc=$?
  set -e
fi

if [ -s "$OUT/transcript.txt" ]; then
  echo "demo: transcript:"
  sed 's/^/  /' "$OUT/transcript.txt"
fi
if [ "$rc" -ne 0 ]; then
  [ "$rc" -eq 124 ] && echo "demo: portraitdesk did not end within 120 seconds." >&2
  echo "demo: portraitdesk ended with exit code $rc." >&2
  exit "$rc"
fi
if [ -n "${PDF:-}" ]; then
  for f in "$SHOT" "$SCALED" "$PDF"; do
    if [ ! -s "$f" ]; then
      echo "demo: portraitdesk ended without writing $f." >&2
      exit 1
    fi
  done
  echo "demo: the window with the member's picture: $SHOT"
  echo "demo: the window after Scale to Fit: $SCALED"
  echo "demo: the picture saved as JPEG (178 by 202): $PICTURE"
  echo "demo: the picture report previewed to PDF: $PDF"
fi
echo "demo: scratch folder (configuration, Qel.ini, transcript): $OUT"
