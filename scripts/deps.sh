#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: does nothing when every package is already present.
set -euo pipefail
# Package lists: scripts/packages/*.txt, one package per line ("#" starts a comment). Each part of
# the project keeps its own list, so adding a package touches one small file.
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PKGS=()
for list in "$HERE"/packages/*.txt; do
  while read -r line; do
    line="${line%%#*}"
    for p in $line; do PKGS+=("$p"); done
  done < "$list"
done
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_wait() {
  # wait for another apt/dpkg to release its locks
  for _ in $(seq 1 300); do
    if ! fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock >/dev/null 2>&1; then
      return 0
    fi
    sleep 1
  done
}
apt_wait
$SUDO apt-get -o DPkg::Lock::Timeout=300 update -q
apt_wait
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
