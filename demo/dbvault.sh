#!/usr/bin/env bash
# Runs the upgrade of dbvault on a generated scratch installation and prints what changed.
#   demo/dbvault.sh BUILD_DIR
# The installation lives in demo/out/dbvault/: drive C: holds the Windows folder (lum.ini) and the
# program folder C:\Vavid, which is also the base folder: the station settings (set up, version
# 500), NewQel.ini (version 801), the report dictionary, help caches, the shipped libraries under
# their transport names, the demo folder DEMO and four data folders (Data, the main one; Grace,
# backed up and refreshed; Archive, which holds synodv1.zip and so is not backed up; Notes, which
# is no data folder). The run answers its message boxes unattended (their texts are printed) and
# saves a picture of the backup window as it starts on the first data folder.
source "$(dirname "$0")/lib.sh"
demo_start dbvault out/dbvault "$@"

C="$OUT/drive_c"
P="$C/Vavid"
mkdir -p "$C/Windows" "$P/DEMO/Picture"

# A table file: a few thousand records of text, so the backups have something to compress.
table() {
  mkdir -p "$(dirname "$1")"
  awk -v tag="$2" -v n="${3:-2000}" 'BEGIN { for (i = 0; i < n; i++) printf "%s record %06d Anderson Maple Street Fairhaven %d\r\n", tag, i, (i * 7919) % 100000 }' > "$1"
}
pair() { table "$1.dat" "$2" "${3:-2000}"; table "$1.idx" "$2 index" 200; }

printf '[Lumetra]\r\nInstallSynod=C:\\Vavid\r\nServerSynod=C:\\Vavid\\Data\r\nBaseSynod=C:\\Vavid\r\n' > "$C/Windows/lum.ini"
printf '[General]\r\nDatabaseType=Ctree\r\nDataPathname=:C:Vavid/Data/\r\nWindowMax=True\r\nVersion=500\r\n' > "$P/Qel.ini"
printf '[General]\r\nVersion=801\r\n' > "$P/NewQel.ini"
table "$P/Lumt_rpt.dic" "report dictionary" 500
for f in rtsynod.gid rtsynod.map "Get Started.gid" lumrt01.dl_ lumrt02.dl_ lumrt03.dl_ qel.ft_ qel.tl_ \
         qelfield.tl_ qelrfld.tl_ qelvba.dl_ qelvba.tl_ lumrt10.dl_ lumrt11.dl_ lumrt12.dl_ lumrt13.dl_ lumrt14.dl_; do
  printf 'shipped file %s\r\n' "$f" > "$P/$f"
done
for t in sy0001 sy0130 sy0145 sy0008 sy0002 sy0150 sy0022; do pair "$P/DEMO/$t" "demo $t" 300; done
printf 'placeholder picture\r\n' > "$P/DEMO/Picture/NoPict.jpg"
for d in Data Grace Archive; do
  for t in sy0001 sy0130 sy0145 sy0008 fi0001 fi0002 fi0020 pe0053 fi0013 wk1031; do
    pair "$P/$d/$t" "$d $t" 5000
  done
  mv "$P/$d/fi0001.dat" "$P/$d/Fi0001.dat"
done
pair "$P/Data/sy0010" "Data sy0010" 300
pair "$P/Grace/sy0150" "Grace sy0150" 300
printf 'handed in to the synod\r\n' > "$P/Archive/synodv1.zip"
mkdir -p "$P/Notes"; printf 'minutes\r\n' > "$P/Notes/minutes.txt"
pair "$P/Notes/fi0013" "stray fi0013" 10

demo_config <<INI
[Drives]
C=$C

[Folders]
Windows=C:\\Windows
INI

# What the installation holds: one line per file, its path under the program folder and a digest.
snapshot() { (cd "$P" && find . -type f -print0 | sort -z | xargs -0 md5sum | sed 's|  \./|\t|') > "$1"; }
snapshot "$OUT/before.txt"

SHOT="$OUT/backup-window.png"
echo "grab $SHOT" > "$OUT/script.txt"
export LUMETRA_SCRIPT="$OUT/script.txt"
demo_offscreen
echo "demo: program and base folder C:\\Vavid = $P"
echo "demo: running dbvault unattended (offscreen) ..."
demo_run timeout 120 "$EXE"
demo_end "dialogs (kind, caption, text, answer)" 120
snapshot "$OUT/after.txt"

# What changed, file by file (a renamed file shows as removed and added with the same digest).
echo "demo: what changed under C:\\Vavid:"
awk -F'\t' '
  NR == FNR { before[$2] = $1; next }
  { after[$2] = $1 }
  END {
    for (f in before) if (!(f in after)) print "  removed  " f
    for (f in after)
      if (!(f in before)) print "  added    " f
      else if (before[f] != after[f]) print "  changed  " f
  }' "$OUT/before.txt" "$OUT/after.txt" | sort -k2
for z in "$P"/*/ZovorE2.zip; do
  echo "demo: ${z#"$P"/} holds: $(unzip -Z1 "$z" | sort | tr '\n' ' ')"
done
echo "demo: Qel.ini Version is now $(tr -d '\r' < "$P/Qel.ini" | sed -n 's/^Version=//p')"
[ -s "$SHOT" ] && echo "demo: picture of the backup window: $SHOT"
echo "demo: scratch installation: $OUT"
