#!/usr/bin/env bash
# Runs seatprep on a scratch workstation.
#   demo/seatprep.sh BUILD_DIR
# The workstation lives in demo/out/seatprep/: drive C: holds the Windows folder, drive F: is the
# server with F:\CHURCH\DATA, and A: is a diskette drive with no disk in it. The program starts
# in F:\CHURCH. With a display the windows are yours; without one the run answers them
# unattended (Yes; Cancel, No; Create Directory, Cancel; then OK on the folder window) and
# saves a picture of each window.
# Afterwards lum.ini is printed.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: demo/seatprep.sh BUILD_DIR" >&2
  exit 2
fi
BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: build folder '$1' not found" >&2; exit 1; }
EXE="$BUILD/seatprep/seatprep"
if [ ! -x "$EXE" ]; then
  echo "demo: seatprep has not been built yet ($EXE is missing); build it first (make build)." >&2
  exit 1
fi

OUT="$HERE/out/seatprep"
rm -rf "$OUT"
mkdir -p "$OUT/drive_c/Windows" "$OUT/server/CHURCH/DATA" "$OUT/server/Backup" "$OUT/config"
cp "$HERE/data/DEMO/SY0001.DAT" "$OUT/server/CHURCH/DATA/SY0001.DAT"
printf '[Lumetra]\r\nInstallDir=C:\\Vavid\r\n' > "$OUT/drive_c/Windows/lum.ini"
cat > "$OUT/config/platform.ini" <<INI
[Drives]
A=$OUT/floppy
C=$OUT/drive_c
F=$OUT/server

[Removable]
A=1457664

[Folders]
Windows=C:\\Windows
INI
: > "$OUT/config/engine.ini"
export LUMETRA_CONFIG_DIR="$OUT/config"
export LUMETRA_TRANSCRIPT="$OUT/transcript.txt"
echo "demo: server drive F: = $OUT/server; diskette drive A: = $OUT/floppy (no disk)"
echo "demo: starting in F:\\CHURCH"
cd "$OUT/server/CHURCH"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: answer Yes, pick the folder that contains the data folder and press OK."
  set +e
  "$EXE"
  rc=$?
  set -e
else
  SCRIPT="$OUT/script.txt"
  {
    echo "grab $OUT/NetworkYN.png"
    echo "invoke Yes"
    echo "grab $OUT/PathNet.png"
    echo "invoke Command2"
    echo "grab $OUT/AbortNet.png"
    echo "invoke PathNo"
    echo "invoke Command3"
    echo "grab $OUT/NewDir.png"
    echo "invoke NewDirCancel"
    echo "invoke Command1"
  } > "$SCRIPT"
  export LUMETRA_SCRIPT="$SCRIPT"
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 -p "$OUT/runtime"
    export XDG_RUNTIME_DIR="$OUT/runtime"
  fi
  echo "demo: no display; running seatprep unattended (offscreen)."
  set +e
  timeout 60 "$EXE"
  rc=$?
  set -e
fi

if [ -s "$OUT/transcript.txt" ]; then
  echo "demo: transcript (kind, window, control or text, answer):"
  sed 's/^/  /' "$OUT/transcript.txt"
fi
if [ "$rc" -ne 0 ]; then
  [ "$rc" -eq 124 ] && echo "demo: seatprep did not end within 60 seconds." >&2
  echo "demo: seatprep ended with exit code $rc." >&2
  exit "$rc"
fi
for f in "$OUT"/drive_c/Windows/*; do
  echo "demo: C:\\Windows\\$(basename "$f"):"
  tr -d '\r' < "$f" | sed 's/^/  /'
done
for png in NetworkYN PathNet AbortNet NewDir; do
  [ -s "$OUT/$png.png" ] && echo "demo: picture of $png: $OUT/$png.png"
done
echo "demo: scratch workstation: $OUT"
