#!/usr/bin/env bash
# The site's search on the benchmark's 1,000,000-file board: makes the board
# and its site with the build given, then measures each query of
# bench/search_bench.mjs in headless Chromium (Debian's chromium, Node and
# the tests' playwright-core), on loopback and at a 100 ms round trip and
# 10 Mbit/s. Prints the table that bench/README.md and docs/site-search.md
# show, and the site's build time, memory and index size.
#   bench/search.sh [--build-dir DIR] [--boards DIR] [--runs N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="$source_dir/build-bench"
boards="${TMPDIR:-/tmp}/vortel-bench"
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir="$2"; shift ;;
    --boards) boards="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    *) echo "usage: $0 [--build-dir DIR] [--boards DIR] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done
build_dir="$(realpath -m "$build_dir")"
boards="$(realpath -m "$boards")"
if [ ! -x "$build_dir/vortel" ] || [ ! -x "$build_dir/bench/make_bench_board" ]; then
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTEL_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j4 --target vortel make_bench_board >/dev/null
fi
(cd "$source_dir/tests/browser" && [ -d node_modules ] || PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
board="$boards/search-1m"
site="$boards/search-1m-site"
[ -f "$board/FILEDIR.SL2" ] || "$build_dir/bench/make_bench_board" "$board" 1 1000000 balanced >/dev/null
rm -rf "$site"
(cd "$board" && /usr/bin/time -f "site: %e s, peak resident %M KB" "$build_dir/vortel" --site="$site" 2>&1 >/dev/null | grep '^site:')
echo "index: $(du -cb "$site"/build-*/search* | tail -1 | cut -f1) bytes in $(ls "$site"/build-*/ | grep -c '^search') files"
node "$here/search_bench.mjs" "$site" "$runs"
