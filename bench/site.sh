#!/usr/bin/env bash
# The site benchmark: a board of 1,000,000 files (one area, or --areas N
# of them), made into a site by vortel --site, fresh and then over the site
# it made (a rebuild), runs interleaved; the medians of each, and the disk
# the site takes after its rebuild against one fresh build's. With --base
# VORTEL (an earlier build of the program) its fresh build and rebuild are
# timed in the same rounds, for the ratio against today's.
#
#   bench/site.sh [--runs N] [--files N] [--areas N] [--base VORTEL]
#                 [--build-dir DIR] [--boards DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="$source_dir/build-bench"
boards="${TMPDIR:-/tmp}/vortel-bench"
runs=5
files=1000000
areas=1
base=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    --files) files="$2"; shift ;;
    --areas) areas="$2"; shift ;;
    --base) base="$(realpath "$2")"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --boards) boards="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--files N] [--areas N] [--base VORTEL] [--build-dir DIR] [--boards DIR]" >&2
       exit 2 ;;
  esac
  shift
done
build_dir="$(realpath -m "$build_dir")"
boards="$(realpath -m "$boards")"

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j4 --target vortel make_bench_board >/dev/null
vortel="$build_dir/vortel"
board="$boards/site-$areas-$files"
if [ ! -f "$board/FILEDIR.SL2" ]; then
  rm -rf "$board"
  "$build_dir/bench/make_bench_board" "$board" "$areas" "$((files / areas))" balanced >/dev/null
fi
sites="$(mktemp -d "$boards/sites.XXXXXX")"
trap 'rm -rf "$sites"' EXIT

seconds() {  # site-folder program: one run's wall time
  local start end
  start=$(date +%s%N)
  (cd "$board" && "$2" --quiet --site="$1")
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

: >"$sites/times"
for ((i = 0; i < runs; i++)); do
  rm -rf "$sites/new" "$sites/base"
  echo "new fresh $(seconds "$sites/new" "$vortel")" >>"$sites/times"
  echo "new rebuild $(seconds "$sites/new" "$vortel")" >>"$sites/times"
  if [ -n "$base" ]; then
    echo "base fresh $(seconds "$sites/base" "$base")" >>"$sites/times"
    echo "base rebuild $(seconds "$sites/base" "$base")" >>"$sites/times"
  fi
done
rebuilt=$(du -sk "$sites/new" | cut -f1)
rm -rf "$sites/one"
seconds "$sites/one" "$vortel" >/dev/null
one=$(du -sk "$sites/one" | cut -f1)

printf '%-32s %10s\n' case median_s
for label in "new fresh" "new rebuild" "base fresh" "base rebuild"; do
  if grep -q "^$label " "$sites/times"; then
    printf '%-32s %10s\n' "$label" "$(grep "^$label " "$sites/times" | cut -d' ' -f3 | median)"
  fi
done
printf 'disk after a rebuild: %d KiB; one fresh build: %d KiB; ratio %s\n' "$rebuilt" "$one" \
  "$(echo "scale=3; $rebuilt / $one" | bc)"
