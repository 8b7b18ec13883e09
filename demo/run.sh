#!/usr/bin/env bash
# Runs photoroster on the demo data folder.
#   demo/run.sh BUILD_DIR
# The tracked demo data is copied to a fresh scratch folder (demo/out/photoroster/) with its own
# platform configuration, so the demo never touches ~/.config/lumetra, the tracked files or the
# other demos' folders.
# With a display the main window opens as usual; without one the program runs unattended on the
# offscreen platform, saves a picture of its main window and ends.
source "$(dirname "$0")/lib.sh"
demo_start photoroster out/photoroster "$@"
mkdir -p "$OUT/drive_c/Lumetra" "$OUT/drive_c/Windows"
cp -R "$HERE/data/DEMO" "$OUT/drive_c/Lumetra/DEMO"

# The platform configuration of this run: drive C: is the scratch folder; the engine starts
# without aliases (photoroster adds the ones it needs).
demo_config_c

DATA='C:\Lumetra\DEMO\'
echo "demo: data folder $DATA = $OUT/drive_c/Lumetra/DEMO"

if demo_has_display; then
  # Reports: first the directory in the preview window; closing it ends that run.
  printf "invoke spPreview\nclose\nstay\n" > "$OUT/preview-script.txt"
  echo "demo: showing the directory in the print preview; close the preview to go on."
  LUMETRA_SCRIPT="$OUT/preview-script.txt" "$EXE" "$DATA" picdir.txt || true
  unset LUMETRA_SCRIPT
  echo "demo: starting photoroster; close its window to end the demo."
  demo_run "$EXE" "$DATA" picdir.txt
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
  demo_offscreen
  echo "demo: no display; running photoroster unattended (offscreen)."
  demo_run timeout 120 "$EXE" "$DATA" picdir.txt
fi
demo_end transcript 120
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
