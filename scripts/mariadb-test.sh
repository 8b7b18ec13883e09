#!/usr/bin/env bash
# A throwaway MariaDB server for tests and benchmarks, on loopback only.
#   mariadb-test.sh start DIR   creates DIR/data, starts the server, creates a TCP user with
#                               every privilege, writes DIR/conn.ini (Host, Port, Socket, User,
#                               Password, Pid)
#   mariadb-test.sh stop DIR    stops the server started in DIR (by its pid) and removes DIR/data
# Each test program or benchmark makes the databases it needs (platform/testkit/mariadb.h).
# The ctest fixture `mariadb` runs it with DIR = LUM_MARIADB_DIR (cmake/LumTests.cmake).
# Runs as root (the server runs as root with socket authentication for root).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
stop_server() {
  if [ -f "$dir/mariadbd.pid" ]; then
    pid=$(cat "$dir/mariadbd.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -CONT "$pid" 2>/dev/null || true   # a test may have left it frozen
      kill "$pid"
      for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
    rm -f "$dir/mariadbd.pid"
  fi
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  stop_server
  rm -rf "$dir/data" "$dir/conn.ini"
  mkdir -p "$dir/data"
  mariadb-install-db --no-defaults --force --user=root --datadir="$dir/data" \
    --skip-test-db --auth-root-authentication-method=socket >"$dir/install.log" 2>&1
  sock="$dir/mysqld.sock"
  port=$(free_port)
  mariadbd --no-defaults --user=root --datadir="$dir/data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$dir/data/mariadbd.pid" \
    --log-error="$dir/server.log" --innodb-buffer-pool-size=64M >/dev/null 2>&1 &
  echo $! >"$dir/mariadbd.pid"
  ok=0
  for _ in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then ok=1; break; fi
    if ! kill -0 "$(cat "$dir/mariadbd.pid")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ $ok -ne 1 ]; then
    echo "mariadb did not start; see $dir/server.log" >&2
    cat "$dir/server.log" >&2 || true
    stop_server
    exit 1
  fi
  user=lumtest
  pass="lum-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  mariadb --no-defaults --socket="$sock" -uroot <<SQL
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$pass';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1';
FLUSH PRIVILEGES;
SQL
  cat >"$dir/conn.ini" <<INI
[Server]
Host=127.0.0.1
Port=$port
Socket=$sock
User=$user
Password=$pass
Pid=$(cat "$dir/mariadbd.pid")
INI
  echo "mariadb running on 127.0.0.1:$port (pid $(cat "$dir/mariadbd.pid"))"
  ;;
stop)
  [ -d "$dir" ] || exit 0
  dir=$(cd "$dir" && pwd)
  stop_server
  rm -rf "$dir/data" "$dir/conn.ini" "$dir/mysqld.sock"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
