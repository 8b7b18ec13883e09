#!/usr/bin/env bash
# Runs liveupgrade against a demo update on loopback.
#   demo/liveupgrade.sh BUILD_DIR
# Everything lives in demo/out/liveupgrade/: drive C: holds the installed program folder
# C:\Lumetra (version 801), drive F: the data folder F:\CHURCH\DATA, and server/downloads/ the
# maker's update server, which the project's HTTP peer serves on a free loopback port: a
# versioninfo.ini offering version 805 and its archive lum_805u.zip (made with Info-ZIP zip).
# The host wexo.exe is a stand-in script that records what it was started with. With a display
# the questions are yours; without one the run answers Yes to both. Afterwards the demo shows
# what was installed, the recorded version, the report dictionary set aside, the server's log
# and what the launcher was asked to start.
source "$(dirname "$0")/lib.sh"
demo_start liveupgrade out/liveupgrade "$@"
command -v zip >/dev/null || { echo "demo: Info-ZIP zip is needed to make the demo update (make deps)." >&2; exit 1; }

PROGRAM="$OUT/drive_c/Lumetra"
DATA="$OUT/server_f/CHURCH/DATA"
mkdir -p "$PROGRAM" "$DATA" "$OUT/server/downloads" "$OUT/update"

# The installation as it stands: version 801.
printf 'wexo.exe of version 801\r\n' > "$PROGRAM/wexo.exe"
printf 'form dictionary of version 801\r\n' > "$PROGRAM/lumt_frm.dic"
printf 'report dictionary in use\r\n' > "$PROGRAM/lumt_rpt.dic"
printf 'af settings\r\n' > "$PROGRAM/lumt_af.set"
printf '[General]\r\nDataPathname=:F:CHURCH/DATA/\r\nWexoPathname=:C:Lumetra/\r\nVersion=801\r\n' > "$PROGRAM/Qel.ini"
cp "$HERE/data/DEMO/SY0001.DAT" "$DATA/SY0001.DAT"

# The update on the server: version 805 with two code files, a report and a data file.
mkdir -p "$OUT/update/Reports"
printf 'wexo.exe of version 805\r\n' > "$OUT/update/wexo.exe"
printf 'form dictionary of version 805\r\n' > "$OUT/update/lumt_frm.dic"
printf 'standard report of version 805\r\n' > "$OUT/update/Reports/std.rpt"
printf 'new placeholder picture\r\n' > "$OUT/update/NoPict.jpg"
(cd "$OUT/update" && zip -q -r "$OUT/server/downloads/lum_805u.zip" .)
printf '[Version9]\r\nVersion=805\r\nZipFileName=lum_805u\r\n[Version11]\r\nCodeFiles=wexo.exe,lumt_frm.dic,Reports/std.rpt\r\nDataFiles=NoPict.jpg\r\n' \
  > "$OUT/server/downloads/versioninfo.ini"

# The host stand-in: records its working folder and arguments.
cat > "$OUT/wexo-standin.sh" <<SH
#!/bin/sh
{ echo "working folder: \$(pwd)"; for a in "\$@"; do echo "argument: \$a"; done; } > "$OUT/launched.txt"
SH
chmod +x "$OUT/wexo-standin.sh"

# The update server on loopback.
demo_peer httpserver.py "$OUT/port" --root "$OUT/server/downloads" --log "$OUT/requests.log"
PORT="$PEER_PORT"

demo_config <<INI
[Drives]
C=$OUT/drive_c
F=$OUT/server_f

[Folders]
Windows=C:\\Windows

[Servers]
Update=127.0.0.1:$PORT

[Launchers]
wexo.exe=$OUT/wexo-standin.sh
INI
export LUMETRA_NET_LOOPBACK_ONLY=1
echo "demo: update server on 127.0.0.1:$PORT serving $OUT/server/downloads"
echo "demo: program folder C:\\Lumetra = $PROGRAM; data folder F:\\CHURCH\\DATA = $DATA"
ARGS=('C:\Lumetra' 'F:\CHURCH\DATA' 801 KELDRUX Version9)

if demo_has_display; then
  echo "demo: answer the two questions (Yes installs version 805)."
  demo_run "$EXE" "${ARGS[@]}"
else
  printf 'answer Yes\nanswer Yes\n' > "$OUT/script.txt"
  export LUMETRA_SCRIPT="$OUT/script.txt"
  demo_offscreen
  echo "demo: no display; running liveupgrade unattended (offscreen), answering Yes twice."
  demo_run timeout 120 "$EXE" "${ARGS[@]}"
fi
demo_end "transcript (kind, caption, text, answer)" 120
echo "demo: requests the update server answered:"
sed 's/^/  /' "$OUT/requests.log"
show_folder() {
  echo "demo: $1 ($2):"
  (cd "$2" && find . -type f ! -path './Updates/*' | sort | while read -r f; do
     printf '  %-18s %6s bytes  %s\n' "${f#./}" "$(stat -c %s "$f")" \
       "$(head -c 40 "$f" | tr -d '\r' | head -n 1 | tr -c '[:print:]\n' '.')"
   done)
}
show_folder "program folder C:\\Lumetra" "$PROGRAM"
show_folder "data folder F:\\CHURCH\\DATA" "$DATA"
echo "demo: downloads in F:\\CHURCH\\DATA\\Updates: $(ls "$DATA/Updates" | tr '\n' ' ')"
echo "demo: Qel.ini:"
tr -d '\r' < "$PROGRAM/Qel.ini" | sed 's/^/  /'
for _ in $(seq 1 40); do [ -s "$OUT/launched.txt" ] && break; sleep 0.05; done
if [ -s "$OUT/launched.txt" ]; then
  echo "demo: the launcher was asked to start wexo.exe with:"
  sed 's/^/  /' "$OUT/launched.txt"
else
  echo "demo: the launcher was not started."
fi
echo "demo: scratch installation: $OUT"
