#!/usr/bin/env bash
# Runs configmigrate on a scratch station that is not set up yet.
#   demo/configmigrate.sh BUILD_DIR
# The station lives in demo/out/configmigrate/: drive C: holds the Windows folder (lum.ini) and
# the program folder C:\Vavid (with an old report dictionary), drive F: is the server with its
# data folder F:\Church\Data (SY0001.DAT). With a display the dialogs are yours to answer;
# without one the run answers them unattended: Yes, then the server's SY0001.DAT.
# Afterwards the settings files it wrote are printed.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: demo/configmigrate.sh BUILD_DIR" >&2
  exit 2
fi
BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: build folder '$1' not found" >&2; exit 1; }
EXE="$BUILD/configmigrate/configmigrate"
if [ ! -x "$EXE" ]; then
  echo "demo: configmigrate has not been built yet ($EXE is missing); build it first (make build)." >&2
  exit 1
fi

OUT="$HERE/out/configmigrate"
rm -rf "$OUT"
mkdir -p "$OUT/drive_c/Windows" "$OUT/drive_c/Vavid/DEMO" "$OUT/server/Church/Data" "$OUT/config"
cp "$HERE/data/DEMO/SY0001.DAT" "$OUT/server/Church/Data/SY0001.DAT"
printf 'report dictionary\r\n' > "$OUT/drive_c/Vavid/Lumt_rpt.dic"
# seatprep would have recorded the folder that contains the data folder.
printf '[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=F:\\Church\r\n' > "$OUT/drive_c/Windows/lum.ini"
cat > "$OUT/config/platform.ini" <<INI
[Drives]
C=$OUT/drive_c
F=$OUT/server

[Folders]
Windows=C:\\Windows
INI
: > "$OUT/config/engine.ini"
export LUMETRA_CONFIG_DIR="$OUT/config"
export LUMETRA_TRANSCRIPT="$OUT/transcript.txt"
echo "demo: program folder C:\\Vavid = $OUT/drive_c/Vavid"
echo "demo: server drive F: = $OUT/server (data folder F:\\Church\\Data)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: answer the network question; Yes lets you find F:\\Church\\Data\\SY0001.DAT."
  set +e
  "$EXE"
  rc=$?
  set -e
else
  SHOT="$OUT/Form1.png"
  SCRIPT="$OUT/script.txt"
  {
    echo "grab $SHOT"
    echo "invoke Yes"
    echo 'file F:\Church\Data\SY0001.DAT'
    echo "answer OK"
    echo "answer OK"
  } > "$SCRIPT"
  export LUMETRA_SCRIPT="$SCRIPT"
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 -p "$OUT/runtime"
    export XDG_RUNTIME_DIR="$OUT/runtime"
  fi
  echo "demo: no display; running configmigrate unattended (offscreen)."
  set +e
  timeout 60 "$EXE"
  rc=$?
  set -e
fi

if [ -s "$OUT/transcript.txt" ]; then
  echo "demo: transcript (dialog, caption, text, answer):"
  sed 's/^/  /' "$OUT/transcript.txt"
fi
if [ "$rc" -ne 0 ]; then
  [ "$rc" -eq 124 ] && echo "demo: configmigrate did not end within 60 seconds." >&2
  echo "demo: configmigrate ended with exit code $rc." >&2
  exit "$rc"
fi
for f in Qel.ini lumt_sy.set; do
  if [ ! -s "$OUT/drive_c/Vavid/$f" ]; then
    echo "demo: configmigrate ended but wrote no $f." >&2
    exit 1
  fi
  echo "demo: C:\\Vavid\\$f:"
  tr -d '\r' < "$OUT/drive_c/Vavid/$f" | sed 's/^/  /'
done
echo "demo: program folder now holds: $(ls "$OUT/drive_c/Vavid" | tr '\n' ' ')"
[ -n "${SHOT:-}" ] && [ -s "$SHOT" ] && echo "demo: picture of the network question: $SHOT"
echo "demo: scratch station: $OUT"
