#!/usr/bin/env bash
# Runs seatprep on a scratch workstation.
#   demo/seatprep.sh BUILD_DIR
# The workstation lives in demo/out/seatprep/: drive C: holds the Windows folder, drive F: is the
# server with F:\CHURCH\DATA, and A: is a diskette drive with no disk in it. The program starts
# in F:\CHURCH. With a display the windows are yours; without one the run answers them
# unattended (Yes; Cancel, No; Create Directory, Cancel; then OK on the folder window) and
# saves a picture of each window.
# Afterwards lum.ini is printed.
source "$(dirname "$0")/lib.sh"
demo_start seatprep out/seatprep "$@"

mkdir -p "$OUT/drive_c/Windows" "$OUT/server/CHURCH/DATA" "$OUT/server/Backup"
cp "$HERE/data/DEMO/SY0001.DAT" "$OUT/server/CHURCH/DATA/SY0001.DAT"
printf '[Lumetra]\r\nInstallDir=C:\\Vavid\r\n' > "$OUT/drive_c/Windows/lum.ini"
demo_config <<INI
[Drives]
A=$OUT/floppy
C=$OUT/drive_c
F=$OUT/server

[Removable]
A=1457664

[Folders]
Windows=C:\\Windows
INI
echo "demo: server drive F: = $OUT/server; diskette drive A: = $OUT/floppy (no disk)"
echo "demo: starting in F:\\CHURCH"
cd "$OUT/server/CHURCH"

if demo_has_display; then
  echo "demo: answer Yes, pick the folder that contains the data folder and press OK."
  demo_run "$EXE"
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
  demo_offscreen
  echo "demo: no display; running seatprep unattended (offscreen)."
  demo_run timeout 60 "$EXE"
fi
demo_end "transcript (kind, window, control or text, answer)" 60
for f in "$OUT"/drive_c/Windows/*; do
  echo "demo: C:\\Windows\\$(basename "$f"):"
  tr -d '\r' < "$f" | sed 's/^/  /'
done
for png in NetworkYN PathNet AbortNet NewDir; do
  [ -s "$OUT/$png.png" ] && echo "demo: picture of $png: $OUT/$png.png"
done
echo "demo: scratch workstation: $OUT"
