#!/usr/bin/env bash
# The collection benchmark (bench/run.sh --collections): one run of 1,000
# boards of 1,000 files (folders, then ZIPs) and of 10,000 boards of 100
# files, against a single board of 1,000,000 files, as text (--out-dir),
# JSON lines and a site. Runs interleaved; prints each case's median wall
# time, its ratio to the single board's of the same output, and its peak
# resident and private memory (bench/timed_run).
#
#   bench/collections.sh [--runs N] [--threads N] [--build-dir DIR] [--boards DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="$source_dir/build-bench"
boards="${TMPDIR:-/tmp}/vortel-bench"
runs=3
threads=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    --threads) threads=(--threads="$2"); shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --boards) boards="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--threads N] [--build-dir DIR] [--boards DIR]" >&2; exit 2 ;;
  esac
  shift
done
build_dir="$(realpath -m "$build_dir")"
boards="$(realpath -m "$boards")/collections"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vortel make_bench_board timed_run >/dev/null
vortel="$build_dir/vortel"
maker="$build_dir/bench/make_bench_board"
timer="$build_dir/bench/timed_run"

# Boards are kept between runs, remade when the generator changes.
mkdir -p "$boards"
stamp="$(stat -c %s "$maker")"
if [ ! -f "$boards/.stamp" ] || [ "$(cat "$boards/.stamp")" != "$stamp" ]; then
  rm -rf "$boards" && mkdir -p "$boards"
  "$maker" "$boards/single" 1 1000000 balanced >/dev/null
  for i in $(seq 1 1000); do
    "$maker" "$boards/k1000/b$i" 1 1000 balanced >/dev/null
    mkdir -p "$boards/z1000"
    (cd "$boards/k1000/b$i" && bsdtar --format zip -cf "$boards/z1000/b$i.zip" FILEDIR.SL2 AREAS)
  done
  for i in $(seq 1 10000); do "$maker" "$boards/k10000/b$i" 1 100 balanced >/dev/null; done
  echo "$stamp" > "$boards/.stamp"
fi
find "$boards/k1000" -mindepth 1 -maxdepth 1 | sort > "$boards/folders1000.lst"
find "$boards/z1000" -name '*.zip' | sort > "$boards/zips1000.lst"
find "$boards/k10000" -mindepth 1 -maxdepth 1 | sort > "$boards/folders10000.lst"

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# One timed run: "<seconds> <rss-kib> <private-kib>".
timed() {  # output-kind boards...
  local kind="$1" what="$2" out="$boards/out"
  local source=(--boards="$boards/$what.lst")
  [ "$what" = single ] && source=(--board="$boards/single")
  rm -rf "$out" && mkdir -p "$out"
  case "$kind" in
    text)
      if [ "$what" = single ]; then set -- "*$out/SINGLE.TXT"; else set -- --out-dir="$out"; fi ;;
    json-lines) set -- --json-lines ;;
    site) set -- --site="$out" ;;
  esac
  "$timer" sh -c 'exec "$0" "$@" >/dev/null 2>&1' "$vortel" --quiet ${threads[@]+"${threads[@]}"} \
    "${source[@]}" "$@" || [ $? -eq 0 ]
}

cases=("text single" "text folders1000" "text zips1000" "text folders10000"
  "json-lines single" "json-lines folders1000" "json-lines zips1000" "json-lines folders10000"
  "site single" "site folders1000" "site zips1000" "site folders10000")
declare -A times rss private
for ((r = 0; r < runs; r++)); do
  for c in "${cases[@]}"; do
    read -r kind what <<<"$c"
    read -r s m p <<<"$(timed "$kind" "$what")"
    times[$c]+="$s "; rss[$c]+="$m "; private[$c]+="$p "
  done
done
printf '%-26s %9s %9s %9s %12s\n' case seconds x_single rss_MiB private_MiB
for c in "${cases[@]}"; do
  read -r kind what <<<"$c"
  t="$(tr ' ' '\n' <<<"${times[$c]}" | grep . | median)"
  base="$(tr ' ' '\n' <<<"${times[$kind single]}" | grep . | median)"
  m="$(tr ' ' '\n' <<<"${rss[$c]}" | grep . | sort -g | tail -1)"
  p="$(tr ' ' '\n' <<<"${private[$c]}" | grep . | sort -g | tail -1)"
  printf '%-26s %9.2f %9.2f %9.1f %12.1f\n' "$c" "$t" "$(awk -v a="$t" -v b="$base" 'BEGIN {print a / b}')" \
    "$(awk -v k="$m" 'BEGIN {print k / 1024}')" "$(awk -v k="$p" 'BEGIN {print k / 1024}')"
done
