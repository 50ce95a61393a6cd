#!/usr/bin/env bash
# The install rules and the Debian package: `cmake --install` lays out the
# program and its manual page, `cpack -G DEB` packages them, and the package
# installs, runs and uninstalls with dpkg.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build}"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
test -x "$stage/usr/bin/vortel"
test -f "$stage/usr/share/man/man1/vortel.1"
"$stage/usr/bin/vortel" --version

(cd "$build" && cpack -G DEB -B "$stage/package" >/dev/null)
deb="$(ls "$stage"/package/vortel_*.deb)"
dpkg-deb --info "$deb" | sed -n 's/^ *\(Package\|Version\|Depends\):/  &/p'
dpkg-deb --contents "$deb" | grep -q './usr/share/man/man1/vortel.1'

if [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb" >/dev/null
  status=0
  /usr/bin/vortel --version || status=$?
  man -w vortel >/dev/null 2>&1 || test -f /usr/share/man/man1/vortel.1 || status=1
  dpkg -r vortel >/dev/null
  exit "$status"
else
  echo "not root: the package was built and checked but not installed"
fi
