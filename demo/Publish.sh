#!/usr/bin/env bash
# Publishes the demo page set with Publish to a web host on loopback.
#   demo/Publish.sh BUILD_DIR
# The web host is played by the project's test peers: an FTP server (pyftpdlib) and an HTTP server
# answering the parameter script, both on loopback ports named in the run's own platform
# configuration. Everything lives in a scratch folder (demo/out/Publish/). The login dialogs are
# answered from a script; without a display the program runs offscreen, saves a picture of its
# window and ends; with one, the window stays until you close it.
source "$(dirname "$0")/lib.sh"
demo_start Publish out/Publish "$@"
if ! /usr/bin/python3 -c "import pyftpdlib" 2>/dev/null; then
  echo "demo: the FTP peer needs python3-pyftpdlib (make deps)." >&2
  exit 1
fi

mkdir -p "$OUT/drive_c/Work" "$OUT/host/home/public_html" "$OUT/host/http"
cp -R "$HERE/data/Publish" "$OUT/drive_c/Web"

# The web host: FTP user "church" with password "grace", and the parameter script.
printf 'Parameters saved\n' > "$OUT/host/http/UpLoadZip1.php"
: > "$OUT/host/faults"
demo_peer ftpserver.py "$OUT/host/ftp-port" --root "$OUT/host/home" --log "$OUT/host/ftp-commands.log" \
  --user church --password grace --faults "$OUT/host/faults"
FTP_PORT="$PEER_PORT"
demo_peer httpserver.py "$OUT/host/http-port" --root "$OUT/host/http" --log "$OUT/host/http-requests.log"
HTTP_PORT="$PEER_PORT"

demo_config <<INI
[Drives]
C=$OUT/drive_c

[Servers]
WebFtpPort=$FTP_PORT
WebHttpPort=$HTTP_PORT
INI
printf '[Server]\r\nWexo_Server=127.0.0.1\r\n' > "$OUT/drive_c/Work/webtop.ini"

export LUMETRA_NET_LOOPBACK_ONLY=1
SCRIPT="$OUT/script.txt"
SHOT="$OUT/Publish_Form.png"
printf 'text church\ntext grace\ngrab %s\n' "$SHOT" > "$SCRIPT"
if demo_has_display; then
  echo stay >> "$SCRIPT"
  echo "demo: publishing; close the Publish window to end the demo."
else
  demo_offscreen
  echo "demo: no display; running Publish unattended (offscreen)."
fi
export LUMETRA_SCRIPT="$SCRIPT"

echo "demo: page folder C:\\Web\\ = $OUT/drive_c/Web; web host 127.0.0.1 (FTP port $FTP_PORT, HTTP port $HTTP_PORT)"
cd "$OUT/drive_c/Work"
demo_run timeout 120 "$EXE" 'C:\Web\' 4711 'Worship times' 'Grace & peace to you' lm_background.gif 'Welcome to Grace!'

demo_end "dialogs (transcript)" 120
echo "demo: FTP commands the web host received:"
sed 's/^/  /' "$OUT/host/ftp-commands.log"
echo "demo: uploaded files (compared with the page folder):"
status=0
for f in index.html externpanel.js externmessage.js externfooter.js images/lm_background.gif images/lm_header.jpg; do
  remote="$OUT/host/home/public_html/$f"
  if cmp -s "$OUT/drive_c/Web/$f" "$remote"; then
    echo "  public_html/$f  $(stat -c %s "$remote") bytes, identical"
  else
    echo "  public_html/$f  MISSING OR DIFFERENT"
    status=1
  fi
done
echo "demo: parameter request the web host received:"
sed 's/^/  /' "$OUT/host/http-requests.log" 2>/dev/null || echo "  (none)"
echo "demo: webtop.ini after the run:"
sed 's/^/  /' "$OUT/drive_c/Work/webtop.ini"
[ -s "$SHOT" ] && echo "demo: picture of the window: $SHOT"
echo "demo: scratch folder (web host, configuration, transcript): $OUT"
exit "$status"
