# The start and end every demo shares; sourced by demo/<program>.sh, which then sets up its own
# scratch station and script.
#   demo_start PROGRAM OUTDIR "$@"   checks the build folder argument, sets HERE (demo/), BUILD,
#                                    EXE and OUT (demo/OUTDIR, emptied, with OUT/config)
#   demo_config < platform.ini       writes the run's platform configuration (and an empty
#                                    engine.ini) and points the programs at it and at the transcript
#   demo_config_c                    the same for the usual station: drive C: is OUT/drive_c, with
#                                    the Windows folder C:\Windows
#   demo_has_display                 true when a window can show
#   demo_offscreen                   the offscreen platform for an unattended run
#   demo_at_exit COMMAND             runs COMMAND (through eval) when the demo ends, however it
#                                    ends; the last one added runs first
#   demo_peer SCRIPT PORTFILE ARGS...
#                                    starts the test peer tests/peers/SCRIPT with ARGS on a free
#                                    loopback port, written to PORTFILE and set in PEER_PORT; the
#                                    peers are stopped when the demo ends
#   demo_run COMMAND...              runs COMMAND, its exit code in rc
#   demo_end HEADING SECONDS         prints the transcript under HEADING, and ends the demo with the
#                                    program's exit code when it failed (124: not ended in SECONDS)
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

demo_start() {
  DEMO_PROGRAM="$1"
  local outdir="$2"
  shift 2
  if [ $# -lt 1 ]; then
    echo "usage: demo/$(basename "$0") BUILD_DIR" >&2
    exit 2
  fi
  BUILD="$(cd "$1" 2>/dev/null && pwd)" || { echo "demo: build folder '$1' not found" >&2; exit 1; }
  EXE="$BUILD/$DEMO_PROGRAM/$DEMO_PROGRAM"
  if [ ! -x "$EXE" ]; then
    echo "demo: $DEMO_PROGRAM has not been built yet ($EXE is missing); build it first (make build)." >&2
    exit 1
  fi
  OUT="$HERE/$outdir"
  rm -rf "$OUT"
  mkdir -p "$OUT/config"
}

demo_config() {
  cat > "$OUT/config/platform.ini"
  : > "$OUT/config/engine.ini"
  export LUMETRA_CONFIG_DIR="$OUT/config"
  export LUMETRA_TRANSCRIPT="$OUT/transcript.txt"
}

demo_config_c() {
  demo_config <<INI
[Drives]
C=$OUT/drive_c

[Folders]
Windows=C:\\Windows
INI
}

demo_has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
}

demo_offscreen() {
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 -p "$OUT/runtime"
    export XDG_RUNTIME_DIR="$OUT/runtime"
  fi
}

DEMO_AT_EXIT=()
demo_run_at_exit() {
  local i
  for ((i = ${#DEMO_AT_EXIT[@]} - 1; i >= 0; i--)); do eval "${DEMO_AT_EXIT[$i]}" || true; done
  DEMO_AT_EXIT=()
}

demo_at_exit() {
  DEMO_AT_EXIT+=("$1")
  trap demo_run_at_exit EXIT
  # An interrupted demo ends through its EXIT trap too.
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

demo_peer() {
  local script="$1" portfile="$2"
  shift 2
  /usr/bin/python3 "$HERE/../tests/peers/$script" "$@" --port-file "$portfile" >/dev/null 2>&1 &
  demo_at_exit "kill $! 2>/dev/null"
  for _ in $(seq 1 100); do
    [ -s "$portfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$portfile" ]; then
    echo "demo: the loopback peer $script did not start." >&2
    exit 1
  fi
  PEER_PORT="$(cat "$portfile")"
}

demo_run() {
  set +e
  "$@"
  rc=$?
  set -e
}

demo_end() {
  if [ -s "$OUT/transcript.txt" ]; then
    echo "demo: $1:"
    sed 's/^/  /' "$OUT/transcript.txt"
  fi
  if [ "$rc" -ne 0 ]; then
    [ "$rc" -eq 124 ] && echo "demo: $DEMO_PROGRAM did not end within $2 seconds." >&2
    echo "demo: $DEMO_PROGRAM ended with exit code $rc." >&2
    exit "$rc"
  fi
}
