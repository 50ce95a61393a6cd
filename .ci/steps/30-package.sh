#!/usr/bin/env bash
# The install rules and the Debian package: `cmake --install --strip` lays
# out the program, its manual page, the bash completion, the copyright file
# and the changelog; `cpack -G DEB` packages them; lintian must have nothing
# to say about the package; and it installs, runs and uninstalls with dpkg.
# Packages the program preset's build (build/, made here as the README
# makes it), whose asserts are off, unless VORTEL_BUILD_DIR names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build}"
[ -n "${VORTEL_BUILD_DIR:-}" ] || cmake --workflow --preset program >/dev/null
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

if ! command -v lintian >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends lintian >/dev/null
fi

cmake --install "$build" --prefix "$stage/usr" --strip >/dev/null
test -x "$stage/usr/bin/vortel"
test -f "$stage/usr/share/man/man1/vortel.1.gz"
test -f "$stage/usr/share/bash-completion/completions/vortel"
test -f "$stage/usr/share/doc/vortel/copyright"
test -f "$stage/usr/share/doc/vortel/changelog.gz"
# Stripped: no symbol table left.
if command -v readelf >/dev/null 2>&1 && readelf -S "$stage/usr/bin/vortel" | grep -q '\.symtab'; then
  echo "the installed program is not stripped" >&2
  exit 1
fi
# One version number: the program's, the manual page's and the package's.
version="$("$stage/usr/bin/vortel" --version | sed 's/^vortel //')"
zcat "$stage/usr/share/man/man1/vortel.1.gz" | grep -q "^\.TH VORTEL 1 .*\"vortel $version\"" || {
  echo "the manual page does not carry version $version" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$stage/package" >/dev/null)
deb="$(ls "$stage"/package/vortel_*.deb)"
dpkg-deb --info "$deb" | sed -n 's/^ *\(Package\|Version\|Depends\|Maintainer\):/  &/p'
test "$(dpkg-deb -f "$deb" Version)" = "$version"
dpkg-deb --contents "$deb" | grep -q './usr/share/man/man1/vortel.1.gz'

echo "-- lintian"
findings="$(lintian -I "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
if [ -n "$findings" ]; then
  echo "$findings" >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb" >/dev/null
  status=0
  /usr/bin/vortel --version || status=$?
  man -w vortel >/dev/null 2>&1 || test -f /usr/share/man/man1/vortel.1.gz || status=1
  dpkg -r vortel >/dev/null
  exit "$status"
else
  echo "not root: the package was built and checked but not installed"
fi
