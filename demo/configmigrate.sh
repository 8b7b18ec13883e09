#!/usr/bin/env bash
# Runs configmigrate on a scratch station that is not set up yet.
#   demo/configmigrate.sh BUILD_DIR
# The station lives in demo/out/configmigrate/: drive C: holds the Windows folder (lum.ini) and
# the program folder C:\Vavid (with an old report dictionary), drive F: is the server with its
# data folder F:\Church\Data (SY0001.DAT). With a display the dialogs are yours to answer;
# without one the run answers them unattended: Yes, then the server's SY0001.DAT.
# Afterwards the settings files it wrote are printed.
source "$(dirname "$0")/lib.sh"
demo_start configmigrate out/configmigrate "$@"

mkdir -p "$OUT/drive_c/Windows" "$OUT/drive_c/Vavid/DEMO" "$OUT/server/Church/Data"
cp "$HERE/data/DEMO/SY0001.DAT" "$OUT/server/Church/Data/SY0001.DAT"
printf 'report dictionary\r\n' > "$OUT/drive_c/Vavid/Lumt_rpt.dic"
# seatprep would have recorded the folder that contains the data folder.
printf '[Lumetra]\r\nInstallDir=C:\\Vavid\r\nServerDir=F:\\Church\r\n' > "$OUT/drive_c/Windows/lum.ini"
demo_config <<INI
[Drives]
C=$OUT/drive_c
F=$OUT/server

[Folders]
Windows=C:\\Windows
INI
echo "demo: program folder C:\\Vavid = $OUT/drive_c/Vavid"
echo "demo: server drive F: = $OUT/server (data folder F:\\Church\\Data)"

if demo_has_display; then
  echo "demo: answer the network question; Yes lets you find F:\\Church\\Data\\SY0001.DAT."
  demo_run "$EXE"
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
  demo_offscreen
  echo "demo: no display; running configmigrate unattended (offscreen)."
  demo_run timeout 60 "$EXE"
fi
demo_end "transcript (dialog, caption, text, answer)" 60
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
