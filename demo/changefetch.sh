#!/usr/bin/env bash
# Runs changefetch against a demo synod web server on loopback.
#   demo/changefetch.sh BUILD_DIR
# Everything lives in demo/out/changefetch/: drive C: holds the program folder C:\Lumetra, which
# is changefetch's working folder (Qel.ini without a proxy; the change file lands here), and
# server/ the synod web server's scripts, which the project's HTTP peer serves on a free loopback
# port: vantor_connect.php answers CONNECTED, churchchanges.php the churches changed on the web.
# The host's call is changefetch tulbrex churchchanges.php 7 churches. With a display the window
# stays open until you close it; without one it runs unattended on the offscreen platform, saves
# a picture of its window and ends. Afterwards the demo shows the requests and the file written.
source "$(dirname "$0")/lib.sh"
demo_start changefetch out/changefetch "$@"

PROGRAM="$OUT/drive_c/Lumetra"
mkdir -p "$PROGRAM" "$OUT/drive_c/Windows" "$OUT/server"
printf '[General]\r\nIsProxy=f\r\n' > "$PROGRAM/Qel.ini"

# The synod web server's scripts, as their replies.
printf 'CONNECTED' > "$OUT/server/vantor_connect.php"
printf '%s\r\n' \
  '"200","7","Trinity Church","40 Elm Court","","Millbrook","PA","17301","(555) 010-2299","2","office@trinity.example.org","R-200"' \
  '"500","7","St. John Church","3 Church Road","PO Box 12","Fairhaven","OH","44302","(555) 010-5500","3","","R-500"' \
  > "$OUT/server/churchchanges.php"

demo_peer httpserver.py "$OUT/port" --root "$OUT/server" --log "$OUT/requests.log"
PORT="$PEER_PORT"

demo_config <<INI
[Drives]
C=$OUT/drive_c

[Folders]
Windows=C:\\Windows

[Servers]
Synod=127.0.0.1:$PORT
INI
export LUMETRA_NET_LOOPBACK_ONLY=1
echo "demo: synod web server on 127.0.0.1:$PORT serving $OUT/server"
echo "demo: working folder C:\\Lumetra = $PROGRAM"
ARGS=(tulbrex churchchanges.php 7 churches)
echo "demo: changefetch ${ARGS[*]}"
cd "$PROGRAM"

if demo_has_display; then
  echo "demo: the window shows the download; close it to end the demo."
  demo_run "$EXE" "${ARGS[@]}"
else
  SHOT="$OUT/changefetch-window.png"
  echo "grab $SHOT" > "$OUT/script.txt"
  export LUMETRA_SCRIPT="$OUT/script.txt"
  demo_offscreen
  echo "demo: no display; running changefetch unattended (offscreen)."
  demo_run timeout 120 "$EXE" "${ARGS[@]}"
fi
demo_end "transcript" 120
echo "demo: requests the synod web server answered:"
sed 's/^/  /' "$OUT/requests.log"
if [ ! -s "$PROGRAM/_chdown.txt" ]; then
  echo "demo: changefetch ended without writing $PROGRAM/_chdown.txt." >&2
  exit 1
fi
echo "demo: the changed churches for the host's import, C:\\Lumetra\\_chdown.txt ($PROGRAM/_chdown.txt):"
tr -d '\r' < "$PROGRAM/_chdown.txt" | sed 's/^/  /'
if [ -n "${SHOT:-}" ]; then
  if [ ! -s "$SHOT" ]; then
    echo "demo: changefetch ended but saved no picture of its window." >&2
    exit 1
  fi
  echo "demo: picture of the window: $SHOT"
fi
echo "demo: scratch folder (configuration, Qel.ini, transcript): $OUT"
