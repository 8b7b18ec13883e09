#!/usr/bin/env bash
# backupkit on the demo data folder, in a scratch drive map:
#   1. folder backup (operation 3, selection 1): C:\Lumetra\DEMO\lumt.zip;
#   2. the same backup spanned over three small removable media in drive A: (operation 1), the
#      diskettes swapped at each prompt by shell lines of the unattended script;
#   3. the diskette set restored into the fresh folder C:\Lumetra\FROMDISKS\ (operation 5, last
#      disk first) and the folder archive into C:\Lumetra\FROMFOLDER\ (operation 7);
#   4. both compared with the demo data.
#   demo/backupkit.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
demo_start backupkit out/backupkit "$@"

C="$OUT/drive_c"
MEDIA="$OUT/media"
mkdir -p "$C/Lumetra" "$C/Windows" "$MEDIA/A"
cp -R "$HERE/data/DEMO" "$C/Lumetra/DEMO"
DEMO="$C/Lumetra/DEMO"

write_config() { # $1: capacity of drive A: in bytes
  demo_config <<INI
[Drives]
C=$C
A=$MEDIA/A

[Removable]
A=$1

[Folders]
Windows=C:\\Windows
INI
}
write_config 1457664
demo_offscreen

# The demo data folder has no fi or pe tables and no m or g pictures: each of those entries
# gives the skip message and its question, answered "go on".
SKIP=$'answer OK\nanswer No'

step() { # $1: title, $2: script, then the launch arguments
  local title="$1" script="$2"
  shift 2
  printf '%s\n' "$script" > "$OUT/script.txt"
  echo "demo: $title: backupkit $*"
  local before
  before=0
  [ -f "$OUT/transcript.txt" ] && before=$(wc -l < "$OUT/transcript.txt")
  LUMETRA_SCRIPT="$OUT/script.txt" timeout 120 "$EXE" "$@" || { echo "demo: backupkit ended with exit code $?" >&2; exit 1; }
  tail -n +"$((before + 1))" "$OUT/transcript.txt" | sed 's/^/  /'
}

# 1. The folder archive.
step "folder backup" "$SKIP"$'\n'"$SKIP"$'\n'"$SKIP"$'\n'"$SKIP" \
  3 1 'C:\Lumetra\DEMO\' lumt lumt
SIZE=$(stat -c %s "$DEMO/lumt.zip")

# 2. Diskettes of 45 % of the archive's size: the set takes three of them.
write_config $((SIZE * 45 / 100))
SWAP1="shell mv '$MEDIA/A' '$MEDIA/disk1' && mkdir '$MEDIA/A'"
SWAP2="shell mv '$MEDIA/A' '$MEDIA/disk2' && mkdir '$MEDIA/A'"
step "backup spanned over diskettes in A:" \
  "$SKIP"$'\n'"$SKIP"$'\n'"$SKIP"$'\n'"$SKIP"$'\n'"$SWAP1"$'\nanswer OK\n'"$SWAP2"$'\nanswer OK' \
  1 1 'C:\Lumetra\DEMO\' lumt lumt
mv "$MEDIA/A" "$MEDIA/disk3"
DISKS=$(ls -d "$MEDIA"/disk* | wc -l)

# 3. The restore from the diskettes into a fresh folder: disk 1 is in the drive; the engine asks
#    for the last disk first, then for the disks it needs, once for the tables and once more for
#    the pictures.
mkdir -p "$C/Lumetra/FROMDISKS"
mv "$MEDIA/disk1" "$MEDIA/A"
insert() { # $1: disk to put in, $2: disk now in the drive
  echo "shell mv '$MEDIA/A' '$MEDIA/disk$2' && mv '$MEDIA/disk$1' '$MEDIA/A'"
  echo "answer OK"
}
RESTORE_SCRIPT="$(insert 3 1)"$'\n'"$SKIP"$'\n'"$SKIP"$'\n'"$(insert 1 3)"$'\n'
RESTORE_SCRIPT+="$(insert 3 1)"$'\n'"$SKIP"$'\n'"$SKIP"$'\n'"$(insert 1 3)"$'\n'"$(insert 2 1)"
step "restore from the diskettes" "$RESTORE_SCRIPT" 5 1 'C:\Lumetra\FROMDISKS\' lumt ''
mkdir -p "$C/Lumetra/FROMFOLDER"
cp "$DEMO/lumt.zip" "$C/Lumetra/FROMFOLDER/lumt.zip"
step "restore from the folder archive" "$SKIP"$'\n'"$SKIP"$'\n'"$SKIP"$'\n'"$SKIP" \
  7 1 'C:\Lumetra\FROMFOLDER\' lumt ''
# The restored folders hold no archive of their own.
rm -f "$C/Lumetra/FROMFOLDER/lumt.zip"

# 4. Compare.
status=0
for target in FROMDISKS FROMFOLDER; do
  if diff -r -x lumt.zip -x NoPict.jpg -x picdir.txt "$DEMO" "$C/Lumetra/$target" > "$OUT/diff-$target.txt"; then
    echo "demo: C:\\Lumetra\\$target\\ holds the demo data folder's tables and pictures, byte for byte."
  else
    echo "demo: C:\\Lumetra\\$target\\ differs from the demo data folder:" >&2
    sed 's/^/  /' "$OUT/diff-$target.txt" >&2
    status=1
  fi
done
echo "demo: the set took $DISKS diskettes of $((SIZE * 45 / 100)) bytes: $MEDIA/disk1, disk2, disk3"
echo "demo: folder archive: $DEMO/lumt.zip"
echo "demo: scratch folder (drive map, media, transcript): $OUT"
exit $status
