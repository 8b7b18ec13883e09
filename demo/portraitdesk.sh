#!/usr/bin/env bash
# Runs portraitdesk on a member's picture from the demo data.
#   demo/portraitdesk.sh BUILD_DIR
# The demo data folder is copied to a fresh scratch folder (demo/out/portraitdesk/) with its own
# platform configuration and a program folder holding Qel.ini, so the demo never touches
# ~/.config/lumetra or the tracked files.
# With a display the picture editor opens as usual; without one it runs unattended on the
# offscreen platform: it scales the picture to the directory's size, saves it as JPEG, previews
# the picture report to a PDF file, saves pictures of its windows and ends.
source "$(dirname "$0")/lib.sh"
demo_start portraitdesk out/portraitdesk "$@"

mkdir -p "$OUT/drive_c/Lumetra" "$OUT/drive_c/Windows"
cp -R "$HERE/data/DEMO" "$OUT/drive_c/Lumetra/DEMO"
demo_config_c
# The host's current member, for Refresh Picture.
printf '[General]\r\nPictureLabel=Anderson, Robert & Linda\r\nPicturePath=C:\\Lumetra\\DEMO\\Picture\\h1173.jpg\r\n' \
  > "$OUT/drive_c/Lumetra/Qel.ini"

LABEL='Anderson, Robert & Linda'
TARGET='C:\Lumetra\DEMO\Picture\h1173.jpg'
PROGRAM='C:\Lumetra\'
PICTURE="$OUT/drive_c/Lumetra/DEMO/Picture/h1173.jpg"
echo "demo: member picture $TARGET = $PICTURE"

if demo_has_display; then
  echo "demo: starting portraitdesk; close its window to end the demo."
  demo_run "$EXE" "$LABEL" "$TARGET" "$PROGRAM"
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
  demo_offscreen
  echo "demo: no display; running portraitdesk unattended (offscreen)."
  demo_run timeout 120 "$EXE" "$LABEL" "$TARGET" "$PROGRAM"
fi
demo_end "transcript" 120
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
