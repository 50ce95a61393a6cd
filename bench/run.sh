#!/usr/bin/env bash
# The listing benchmark. Builds the tools (RelWithDebInfo) and boards with the
# fixture writer, then for each case runs vortel with its listing to
# /dev/null and, in turn with it, the I/O floor: cat of every catalogue file
# of the board and of a file as large as the listing. Prints the median of
# each, their ratio, vortel's peak resident memory (mapped catalogue pages
# included) and its peak private memory (RssAnon, sampled). It fails only
# when it cannot run.
#
# With --archives it times only the boards read from a ZIP (--board), each
# against bsdtar's extraction of the same catalogues to /dev/null; the
# full run times them last.
#
# With --compare it times nothing: it lists the boards of the walks a long
# area is cut into pieces by with --threads=1 (one walk) and with the
# default and two threads, as text, JSON, JSON lines and HTML (and by date
# on the largest board with scattered dates), and fails unless each listing
# is the one walk's byte for byte, apart from the dated lines, and the audit
# of a board whose files are on disk beside as many orphans; then the same
# boards but the largest as one collection (--boards), its JSON lines, JSON,
# audit and text listings under --out-dir, with one thread and with several;
# and the single board's site, every file of it, by name and on the largest
# board with scattered dates by date.
#
# The site of the 1,000,000- and 10,000,000-file boards is timed against its
# write floor: cat of every catalogue and a copy of the site it made with cp
# (site_floor).
#
# --threads N gives vortel --threads=N on every timed run; --cases REGEX
# runs only the cases whose label matches; --scaling runs the documents and
# the walks by name and by date on boards of 10,000 to 10,000,000 files and
# on 1,000 areas of 10,000 instead of the usual cases. For two processors,
# run the whole script under taskset -c X,Y (the floor is pinned too).
#
#   bench/run.sh [--smoke] [--compare] [--archives] [--scaling] [--runs N] [--threads N]
#                [--cases REGEX] [--build-dir DIR] [--boards DIR]
#   bench/run.sh --search [...]: the site's search, bench/search.sh
#   bench/run.sh --collections [...]: many boards in one run, bench/collections.sh
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="$source_dir/build-bench"
boards="${TMPDIR:-/tmp}/vortel-bench"
runs=11
scale=full
compare=no
scaling=no
threads_arg=()
cases=""
archives_only=no
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) scale=smoke; runs=3 ;;
    --compare) compare=yes ;;
    --scaling) scaling=yes ;;
    --archives) archives_only=yes ;;
    --search) shift; exec "$(dirname "$0")/search.sh" "$@" ;;
    --collections) shift; exec "$(dirname "$0")/collections.sh" "$@" ;;
    --runs) runs="$2"; shift ;;
    --threads) threads_arg=(--threads="$2"); shift ;;
    --cases) cases="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --boards) boards="$2"; shift ;;
    *) echo "usage: $0 [--smoke] [--compare] [--archives] [--scaling] [--runs N] [--threads N] [--cases REGEX] [--build-dir DIR] [--boards DIR]" >&2; exit 2 ;;
  esac
  shift
done

# Each case runs in its board's folder: the folders given are made absolute.
build_dir="$(realpath -m "$build_dir")"
boards="$(realpath -m "$boards")"

if [ "$scale" = full ]; then
  big=1000000; tenth=100000; huge=10000000; areas=100; per_area=10000; many_areas=100000
else
  # Areas long enough to be listed in pieces (from 8,192 records).
  big=20000; tenth=500; huge=50000; areas=10; per_area=10000; many_areas=2000
fi

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target vortel make_bench_board timed_run >/dev/null
vortel="$build_dir/vortel"
maker="$build_dir/bench/make_bench_board"
timer="$build_dir/bench/timed_run"

mkdir -p "$boards/$scale"
# Boards are kept between runs; a board is written again when its stamp
# (the generator's size and the board's parameters) changes.
# "present" makes every file of a one-area board on disk too, empty and in
# lower case, as on a board copied to this host; "audited" makes each one
# as long as the catalogue says (sparse), and as many files again that no
# catalogue lists, for --audit.
board() {  # name areas files shape [scattered|present|audited]
  local dir="$boards/$scale/$1" stamp
  stamp="$(stat -c %s "$maker") $2 $3 $4 ${5:-}"
  if [ ! -f "$dir/.stamp" ] || [ "$(cat "$dir/.stamp")" != "$stamp" ]; then
    rm -rf "$dir"
    if [ "${5:-}" = present ]; then
      "$maker" "$dir" "$2" "$3" "$4"
      (cd "$dir/AREAS" && seq 1 "$3" | awk '{printf "f%07d.zip\n", $1 % 10000000}' | xargs touch)
    elif [ "${5:-}" = audited ]; then
      "$maker" "$dir" "$2" "$3" "$4"
      python3 - "$dir/AREAS" "$3" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(1, count + 1):
    # The bench board's sizes: ((i * 7919) % 400000 + 1) units of 128 bytes.
    with open(os.path.join(folder, "f%07d.zip" % (i % 10000000)), "wb") as f:
        f.truncate(((i * 7919) % 400000 + 1) * 128)
    open(os.path.join(folder, "orphan%07d.dat" % i), "wb").close()
PY
    else
      "$maker" "$dir" "$2" "$3" "$4" ${5:+"$5"}
    fi
    echo "$stamp" > "$dir/.stamp"
  fi
  echo "$dir"
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# The listing of a board with these arguments, its dated lines left out.
undated() {  # dir vortel-arguments...
  local dir="$1"; shift
  (cd "$dir" && ${pin[@]+"${pin[@]}"} "$vortel" "$@" 2>/dev/null) |
    sed -e '1{/Compiled on /d}' -e '1s/, "generated": "[^"]*"//' -e '/^  "generated": /d' \
      -e '/^<title>/d' -e '/<p class="compiled">/d'
}
if [ "$compare" = yes ]; then
  failed=0
  collected=()
  # Two processors list in pieces their own way (one thread beside the
  # run's, which makes pieces too): the default is run pinned to two.
  two_cpus="$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')"
  kinds=(default 2)
  if command -v taskset >/dev/null && [[ "$two_cpus" == *,* ]]; then kinds+=(pinned); fi
  pin=()
  every=("" "/D" "/ER" "=NEEDLE" "--json" "--json /D" "--json-lines" "--json-lines /D" "--html"
    "--html /D")
  for board_kind in "one balanced" "left left" "right right" "scattered balanced scattered" \
    "areas balanced" "hugescattered balanced scattered"; do
    read -r name shape extra <<<"$board_kind"
    option_sets=("${every[@]}")
    if [ "$name" = areas ]; then dir="$(board areas "$areas" "$per_area" balanced)"
    elif [ "$name" = hugescattered ]; then
      # The largest board by date, its chain jumping all over the file.
      dir="$(board hugescattered 1 "$huge" balanced scattered)"
      option_sets=("/D" "--json /D" "--json-lines /D" "--html /D")
    else dir="$(board "$name" 1 "$big" "$shape" ${extra:+"$extra"})"; fi
    for options in "${option_sets[@]}"; do
      # shellcheck disable=SC2086
      one="$(undated "$dir" --threads=1 $options | md5sum)"
      for threads in "${kinds[@]}"; do
        want=(); pin=()
        case "$threads" in
          default) ;;
          pinned) pin=(taskset -c "$two_cpus") ;;
          *) want=(--threads="$threads") ;;
        esac
        # shellcheck disable=SC2086
        got="$(undated "$dir" ${want[@]+"${want[@]}"} $options | md5sum)"
        pin=()
        if [ "$got" != "$one" ]; then
          echo "DIFFERS: board $name, options '$options', threads $threads" >&2
          failed=1
        fi
      done
      echo "board $name, options '$options': the same listing as one walk's (${kinds[*]})"
    done
    [ "$name" = hugescattered ] || collected+=("$dir")
  done
  # The audit of a board whose files are all on disk, beside as many that
  # no catalogue lists: looked up, sized and sorted on threads. It ends
  # with 10 for its findings: the bytes are what count.
  dir="$(board audited 1 "$big" balanced audited)"
  for options in "--audit" "--audit --json"; do
    # shellcheck disable=SC2086
    one="$({ undated "$dir" --threads=1 $options || true; } | md5sum)"
    for threads in "${kinds[@]}"; do
      want=(); pin=()
      case "$threads" in
        default) ;;
        pinned) pin=(taskset -c "$two_cpus") ;;
        *) want=(--threads="$threads") ;;
      esac
      # shellcheck disable=SC2086
      got="$({ undated "$dir" ${want[@]+"${want[@]}"} $options || true; } | md5sum)"
      pin=()
      if [ "$got" != "$one" ]; then
        echo "DIFFERS: board audited, options '$options', threads $threads" >&2
        failed=1
      fi
    done
    echo "board audited, options '$options': the same report as one thread's (${kinds[*]})"
  done
  # The single board's site, every file of it, by name and on the largest
  # board by date.
  site_files() {  # out-dir board-dir vortel-arguments...
    local out="$1" dir="$2"; shift 2
    rm -rf "$out"
    (cd "$dir" && ${pin[@]+"${pin[@]}"} "$vortel" --quiet "$@" --site="$out" 2>/dev/null)
    (cd "$out" && find . -type f | LC_ALL=C sort | while read -r file; do
      echo "== $file"
      sed -e '/<p class="compiled">/d' -e '/^<title>/d' -e '/<updated>/d' "$file"
    done)
  }
  for site_case in "one" "hugescattered /D"; do
    read -r name options <<<"$site_case"
    if [ "$name" = one ]; then dir="$(board one 1 "$big" balanced)"
    else dir="$(board hugescattered 1 "$huge" balanced scattered)"; fi
    out="$boards/$scale/site-out"
    pin=()
    # shellcheck disable=SC2086
    one="$(site_files "$out" "$dir" --threads=1 $options | md5sum)"
    for threads in "${kinds[@]}"; do
      want=(); pin=()
      case "$threads" in
        default) ;;
        pinned) pin=(taskset -c "$two_cpus") ;;
        *) want=(--threads="$threads") ;;
      esac
      # shellcheck disable=SC2086
      got="$(site_files "$out" "$dir" ${want[@]+"${want[@]}"} $options | md5sum)"
      pin=()
      if [ "$got" != "$one" ]; then
        echo "DIFFERS: the site of board $name, options '$options', threads $threads" >&2
        failed=1
      fi
    done
    rm -rf "$out"
    echo "the site of board $name, options '$options': every file the same as one walk's (${kinds[*]})"
  done
  # The same boards as one collection: its one stream, and its text listings
  # under --out-dir, are the same with one thread as with several.
  list="$boards/$scale/collection.list"
  printf '%s\n' "${collected[@]}" > "$list"
  collection() {  # out-dir vortel-arguments...
    local out="$1"; shift
    rm -rf "$out" && mkdir -p "$out"
    # The audit ends with 10 for its findings: the bytes are what count.
    { "$vortel" --quiet --boards="$list" "$@" 2>/dev/null || true; } |
      sed -e 's/"generated": "[^"]*"//'
    if compgen -G "$out/*.TXT" >/dev/null; then sed -e '/Compiled on /d' "$out"/*.TXT; fi
    if [ -f "$out/index.html" ]; then
      sed -e '/<p class="compiled">/d' -e '/<updated>20[0-9-]*T[0-9:]*+/d' "$out/index.html" "$out/new.xml"
    fi
  }
  for options in "--json-lines" "--json" "--audit" "/E --out-dir=OUT" "--site=OUT"; do
    out="$boards/$scale/collection-out"
    # shellcheck disable=SC2086
    one="$(collection "$out" --threads=1 ${options/OUT/$out} | md5sum)"
    for threads in default 2 5; do
      want=(); [ "$threads" = default ] || want=(--threads="$threads")
      # shellcheck disable=SC2086
      got="$(collection "$out" "${want[@]}" ${options/OUT/$out} | md5sum)"
      if [ "$got" != "$one" ]; then
        echo "DIFFERS: the collection, options '$options', threads $threads" >&2
        failed=1
      fi
    done
    echo "the collection, options '$options': the same with 1, 2, 5 and the default threads"
  done
  exit "$failed"
fi

printf '%-52s %10s %10s %7s %9s %12s\n' case vortel_s floor_s ratio rss_MiB private_MiB
# The floor is cat of every catalogue and of the listing; with floor_folders
# set (folders of the board), also one unsorted read of each of them.
floor_folders=""
expected_exit=0  # besides 0: --audit's 10 for a board with findings
run_case() {  # label board-dir vortel-arguments...
  local label="$1" dir="$2"; shift 2
  last_median=""
  if [ -n "$cases" ] && ! [[ "$label" =~ $cases ]]; then return 0; fi
  set -- "$@" ${threads_arg[@]+"${threads_arg[@]}"}
  local out="$boards/$scale/listing.out" list="$boards/$scale/files.list"
  # The listing once, for its size and to warm the cache; the floor reads
  # the catalogues and this file.
  local rc=0
  (cd "$dir" && "$vortel" "$@" >"$out" 2>/dev/null) || rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -ne "$expected_exit" ]; then echo "vortel failed on $label" >&2; exit 1; fi
  (cd "$dir" && find "$PWD" -name '*.SL2' -print0 && printf '%s\0' "$out") >"$list"
  local v="" f="" m="" p="" i line
  for ((i = 0; i < runs; i++)); do
    # The timer ends with vortel's exit code.
    line="$(cd "$dir" && "$timer" sh -c 'exec "$0" "$@" >/dev/null 2>&1' "$vortel" "$@")" ||
      [ $? -eq "$expected_exit" ]
    read -r seconds rss private <<<"$line"
    v+="$seconds"$'\n'; m+="$rss"$'\n'; p+="$private"$'\n'
    if [ -n "$floor_folders" ]; then
      line="$("$timer" sh -c 'xargs -0 -a "$0" cat >/dev/null && cd "$1" && exec ls -f $2 >/dev/null' \
        "$list" "$dir" "$floor_folders")"
    else
      line="$("$timer" sh -c 'exec xargs -0 -a "$0" cat >/dev/null' "$list")"
    fi
    f+="${line%% *}"$'\n'
  done
  local vm fm mm pm
  vm="$(printf '%s' "$v" | median)"; fm="$(printf '%s' "$f" | median)"
  mm="$(printf '%s' "$m" | sort -g | tail -1)"; pm="$(printf '%s' "$p" | sort -g | tail -1)"
  awk -v l="$label" -v a="$vm" -v b="$fm" -v k="$mm" -v q="$pm" \
    'BEGIN {printf "%-52s %10.3f %10.3f %7.2f %9.1f %12.1f\n", l, a, b, a / b, k / 1024, q / 1024}'
  last_median="$vm"
}

# A board read from a ZIP of its folder (the catalogues deflated), timed in
# turn with the floor: bsdtar extracting the same catalogues to /dev/null,
# the work libarchive does for the run.
run_archive_case() {  # label board-dir vortel-arguments...
  local label="$1" dir="$2"; shift 2
  if [ -n "$cases" ] && ! [[ "$label" =~ $cases ]]; then return 0; fi
  local zip="$dir.zip"
  if [ ! -f "$zip" ] || [ "$zip" -ot "$dir/.stamp" ]; then
    rm -f "$zip"
    (cd "$dir" && bsdtar --format zip -cf "$zip" --exclude .stamp ./*)
  fi
  local members=()
  mapfile -t members < <(bsdtar -tf "$zip" | grep -i '\.sl2$')
  "$vortel" --board="$zip" "$@" >/dev/null 2>&1 || { echo "vortel failed on $label" >&2; exit 1; }
  local v="" f="" m="" p="" i line
  for ((i = 0; i < runs; i++)); do
    line="$("$timer" sh -c 'exec "$0" "$@" >/dev/null 2>&1' "$vortel" --board="$zip" "$@")"
    read -r seconds rss private <<<"$line"
    v+="$seconds"$'\n'; m+="$rss"$'\n'; p+="$private"$'\n'
    line="$("$timer" sh -c 'exec bsdtar -xOf "$0" "$@" >/dev/null' "$zip" "${members[@]}")"
    f+="${line%% *}"$'\n'
  done
  local vm fm mm pm
  vm="$(printf '%s' "$v" | median)"; fm="$(printf '%s' "$f" | median)"
  mm="$(printf '%s' "$m" | sort -g | tail -1)"; pm="$(printf '%s' "$p" | sort -g | tail -1)"
  awk -v l="$label" -v a="$vm" -v b="$fm" -v k="$mm" -v q="$pm" \
    'BEGIN {printf "%-52s %10.3f %10.3f %7.2f %9.1f %12.1f\n", l, a, b, a / b, k / 1024, q / 1024}'
}
# The write floor of a site: cat of every catalogue, then a copy of the
# site with cp, its folders first, then each folder's files 2,000 at a
# time, each group's copies removed before the next, unclocked, so that
# the copy of a 10,000,000-file site never needs its room twice over.
# Seconds.
site_floor() {  # catalogue-list site copy
  bash -c '
    set -e
    list="$1" site="$2" copy="$3"
    rm -rf "$copy"
    clocked=0
    clock() { local s=$EPOCHREALTIME; "$@"; clocked=$(echo "$clocked + $EPOCHREALTIME - $s" | bc); }
    clock sh -c "xargs -0 -a \"\$0\" cat >/dev/null" "$list"
    cd "$site"
    mapfile -d "" folders < <(find . -mindepth 1 -type d -print0)
    clock mkdir "$copy"
    if [ ${#folders[@]} -gt 0 ]; then clock sh -c "cd \"\$0\" && mkdir -p \"\$@\"" "$copy" "${folders[@]}"; fi
    for folder in . "${folders[@]}"; do
      cd "$site/$folder"
      mapfile -d "" files < <(find . -maxdepth 1 -type f -printf "%P\0")
      for ((i = 0; i < ${#files[@]}; i += 2000)); do
        clock cp -t "$copy/$folder" "${files[@]:i:2000}"
        (cd "$copy/$folder" && rm -f "${files[@]:i:2000}")
      done
    done
    rm -rf "$copy"
    echo "$clocked"
  ' site_floor "$@"
}

# A site made into a fresh folder, timed in turn with its floor (site_floor).
run_site_case() {  # label files board-dir vortel-arguments...
  local label="$1" count="$2" dir="$3"; shift 3
  last_median=""
  if [ -n "$cases" ] && ! [[ "$label" =~ $cases ]]; then return 0; fi
  # A site takes about 770 bytes a file, and the floor's copy up to 2,000
  # pages more: a disk without that room is left as it is.
  local need free
  need=$((count / 1024 * 800 + 2 * 1024 * 1024))
  free="$(df -Pk "$boards" | awk 'NR == 2 {print $4}')"
  if [ "$free" -lt "$need" ]; then
    printf '%-52s skipped: %d KiB free in %s, %d needed\n' "$label" "$free" "$boards" "$need"
    return 0
  fi
  set -- "$@" ${threads_arg[@]+"${threads_arg[@]}"}
  local site="$boards/$scale/site.out" copy="$boards/$scale/site.copy" list="$boards/$scale/files.list"
  rm -rf "$site" "$copy"
  (cd "$dir" && "$vortel" --quiet "$@" --site="$site" >/dev/null 2>&1) ||
    { echo "vortel failed on $label" >&2; exit 1; }
  (cd "$dir" && find "$PWD" -name '*.SL2' -print0) >"$list"
  local v="" f="" m="" p="" i line
  for ((i = 0; i < runs; i++)); do
    rm -rf "$site"
    line="$(cd "$dir" && "$timer" sh -c 'exec "$0" --quiet "$@" >/dev/null 2>&1' "$vortel" "$@" \
      --site="$site")"
    read -r seconds rss private <<<"$line"
    v+="$seconds"$'\n'; m+="$rss"$'\n'; p+="$private"$'\n'
    f+="$(site_floor "$list" "$site" "$copy")"$'\n'
  done
  rm -rf "$site" "$copy"
  local vm fm mm pm
  vm="$(printf '%s' "$v" | median)"; fm="$(printf '%s' "$f" | median)"
  mm="$(printf '%s' "$m" | sort -g | tail -1)"; pm="$(printf '%s' "$p" | sort -g | tail -1)"
  awk -v l="$label" -v a="$vm" -v b="$fm" -v k="$mm" -v q="$pm" \
    'BEGIN {printf "%-52s %10.3f %10.3f %7.2f %9.1f %12.1f\n", l, a, b, a / b, k / 1024, q / 1024}'
  last_median="$vm"
}

archive_cases() {
  run_archive_case "$big files, in a ZIP (floor: bsdtar -xO)" "$(board one 1 "$big" balanced)"
  run_archive_case "$areas areas x $per_area files, in a ZIP (floor: bsdtar -xO)" \
    "$(board areas "$areas" "$per_area" balanced)"
}

echo "cores: $(nproc)${threads_arg[*]:+, vortel ${threads_arg[*]}}, load: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$archives_only" = yes ]; then
  archive_cases
  exit 0
fi
if [ "$scaling" = yes ]; then
  # The same cases on each size of board: the cost should grow with the
  # floor.
  if [ "$scale" = full ]; then sizes="10000 100000 1000000 10000000"; else sizes="1000 10000"; fi
  for size in $sizes; do
    # The usual cases' boards where they are of this size.
    case "$size" in
      "$big") name=one; scattered=scattered ;;
      "$tenth") name=tenth; scattered="scattered$size" ;;
      "$huge") name=huge; scattered=hugescattered ;;
      *) name="one$size"; scattered="scattered$size" ;;
    esac
    dir="$(board "$name" 1 "$size" balanced)"
    run_case "$size files, by name" "$dir"
    run_case "$size files, /D" "$dir" /D
    run_case "$size files, /D, dates scattered" "$(board "$scattered" 1 "$size" balanced scattered)" /D
    run_case "$size files, --json" "$dir" --json
    run_case "$size files, --json-lines" "$dir" --json-lines
    run_case "$size files, --html" "$dir" --html
  done
  dir="$(board thousand 1000 "$per_area" balanced)"
  run_case "1000 areas x $per_area files, by name" "$dir"
  run_case "1000 areas x $per_area files, /D" "$dir" /D
  run_case "1000 areas x $per_area files, --json" "$dir" --json
  run_case "1000 areas x $per_area files, --json-lines" "$dir" --json-lines
  run_case "1000 areas x $per_area files, --html" "$dir" --html
  exit 0
fi
one="$(board one 1 "$big" balanced)"
run_case "$big files, by name" "$one"
big_median="$last_median"
run_case "$big files, /D" "$one" /D
run_case "$big files, /D, dates scattered" "$(board scattered 1 "$big" balanced scattered)" /D
run_case "$big files, /E" "$one" /E
run_case "$big files, /ER" "$one" /ER
run_case "$big files, =NEEDLE (1%)" "$one" =NEEDLE
run_case "$tenth files, by name (scale)" "$(board tenth 1 "$tenth" balanced)"
tenth_median="$last_median"
run_case "$areas areas x $per_area files" "$(board areas "$areas" "$per_area" balanced)"
run_case "$big files, left chain" "$(board left 1 "$big" left)"
run_case "$big files, right chain" "$(board right 1 "$big" right)"
run_case "$many_areas areas x 1 file" "$(board many "$many_areas" 1 balanced)"
run_case "$big files, --json, none on disk" "$one" --json
run_case "$big files, --json-lines, none on disk" "$one" --json-lines
run_case "$big files, --html, none on disk" "$one" --html
present="$(board present 1 "$big" balanced present)"
run_case "$big files, --json, all on disk in lower case" "$present" --json
run_case "$big files, --html, all on disk in lower case" "$present" --html
audited="$(board audited 1 "$big" balanced audited)"
floor_folders=AREAS expected_exit=10
run_case "$big files + $big orphans, --audit" "$audited" --audit
floor_folders="" expected_exit=0
run_site_case "$big files, --site (floor: cat and cp)" "$big" "$one"
run_site_case "$huge files, --site (floor: cat and cp)" "$huge" "$(board huge 1 "$huge" balanced)"
run_case "$huge files, by name (growth)" "$(board huge 1 "$huge" balanced)"
huge_median="$last_median"
run_case "$huge files, /D, dates scattered" "$(board hugescattered 1 "$huge" balanced scattered)" /D
archive_cases
if [ -z "$big_median" ] || [ -z "$tenth_median" ] || [ -z "$huge_median" ]; then exit 0; fi
# How cost grows: the same walk over ten times the records.
awk -v a="$big_median" -v b="$tenth_median" -v n="$big" -v m="$tenth" \
  'BEGIN {printf "growth: %d files took %.2f times as long as %d (linear: at most 11)\n", n, a / b, m}'
awk -v a="$huge_median" -v b="$big_median" -v n="$huge" -v m="$big" \
  'BEGIN {printf "growth: %d files took %.2f times as long as %d (linear: at most 11)\n", n, a / b, m}'
