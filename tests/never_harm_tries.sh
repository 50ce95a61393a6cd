#!/usr/bin/env bash
# The hostile tries a new user might make, against a copy of a board: each
# prints its exit code and the console's last line, and fails the script
# when either is not what it should be. Through all of them the board's
# files keep their checksums, a listing that is not put in place leaves
# the last one byte for byte, and no temporary file is left behind.
#   tests/never_harm_tries.sh build/vortel build/examples/sample
# ctest runs it as NeverHarm.HostileTries. As root, where a small tmpfs can
# be mounted, a full disk is tried too.
set -u
vortel=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp -r "$2"/. "$work/board"
cd "$work/board"
ln -s FILEDIR.SL2 LINK.SL2
ln FILEDIR.SL2 HARD.SL2
long=$(printf 'L%.0s' $(seq 245))
ln files/GAMES.SL2 "$long"
ln -s "$long" LONG.TXT
printf 'The listing of yesterday\r\n' >FILES.TXT
printf 'GAMES\r\n' >GAMES.LST
printf 'Not a listing\r\n' >X.TXT
longx=$(printf 'X%.0s' $(seq 245))
ln X.TXT "$longx"
ln -s "$longx" LONGX.TXT

# The catalogues, the header, the list files and every upload.
board_files() {
  find . -type f \( -name '*.SL2' -o -name '*.HDR' -o -name '*.LST' -o -name 'X.TXT' -o -path './files/*' \) |
    sort | xargs md5sum
}
board_sums=$(board_files)
old_listing=$(md5sum FILES.TXT)
failures=0

# check WHAT CODE LINE: the last try's exit code and the start of the
# console's last line (without its line end) against what they should be.
check() {
  local what=$1 want_code=$2 want_line=$3 code last
  code=$(cat "$work/.code")
  last=$(tail -n 1 "$work/.err" | tr -d '\r')
  # A run-time error's report is followed by its line in words.
  case $want_line in
    "Runtime error "*) last=$(tail -n 2 "$work/.err" | head -n 1 | tr -d '\r') ;;
  esac
  local verdict=ok
  if [ "$code" != "$want_code" ] || [ "${last#"$want_line"}" = "$last" -a -n "$want_line" ]; then
    verdict=UNEXPECTED
    failures=$((failures + 1))
  fi
  printf '%-64s exit %-3s %-10s %s\n' "$what" "$code" "$verdict" "$(printf '%s' "$last" | cat -v)"
}

# try WHAT CODE LINE COMMAND...: runs the command with standard input
# from /dev/null.
try() {
  local what=$1 code=$2 line=$3
  shift 3
  "$@" >"$work/.out" 2>"$work/.err" </dev/null
  echo $? >"$work/.code"
  check "$what" "$code" "$line"
}

# shtry WHAT CODE LINE SCRIPT: the script run by sh, with $0 the program.
shtry() {
  local what=$1 code=$2 line=$3
  sh -c "$4" "$vortel" >"$work/.out" 2>"$work/.err" </dev/null
  echo $? >"$work/.code"
  check "$what" "$code" "$line"
}

clash() { echo "vortel: the listing would overwrite $1, which this run reads"; }
kept="vortel: the listing file FILES.TXT was left as it was"

try "*FILEDIR.SL2" 1 "$(clash FILEDIR.SL2)" "$vortel" '*FILEDIR.SL2'
try "*./FILEDIR.SL2" 1 "$(clash FILEDIR.SL2)" "$vortel" '*./FILEDIR.SL2'
try "*files/../FILEDIR.SL2" 1 "$(clash FILEDIR.SL2)" "$vortel" '*files/../FILEDIR.SL2'
try "a symbolic link to FILEDIR.SL2" 1 "$(clash FILEDIR.SL2)" "$vortel" '*LINK.SL2'
try "a hard link to FILEDIR.SL2" 1 "$(clash FILEDIR.SL2)" "$vortel" '*HARD.SL2'
try "a catalogue" 1 "$(clash files/GAMES.SL2)" "$vortel" '*files/GAMES.SL2'
try "a catalogue, its area not selected" 1 "$(clash files/GAMES.SL2)" "$vortel" +COMMS '*files/GAMES.SL2'
try "a catalogue, its area left out" 1 "$(clash files/GAMES.SL2)" "$vortel" -GAMES '*files/GAMES.SL2'
try "a catalogue, its area not in the list file" 1 "$(clash files/GAMES.SL2)" "$vortel" '+@AREAS.LST' '*files/GAMES.SL2'
try "a catalogue above every access level" 1 "$(clash files/sysop/SYSOP.SL2)" "$vortel" '*files/sysop/SYSOP.SL2'
try "a catalogue above the access level asked for" 1 "$(clash files/UPLOADS.SL2)" "$vortel" 15 '*files/UPLOADS.SL2'
try "a catalogue named in another letter case" 1 "$(clash files/GAMES.SL2)" "$vortel" '*FILES/games.sl2'
mv files/GAMES.SL2 files/games.sl2
try "a catalogue kept in lower case" 1 "$(clash files/GAMES.SL2)" "$vortel" '*files/GAMES.SL2'
found=$(find files -maxdepth 1 -iname games.sl2 | wc -l)
mv files/games.sl2 files/GAMES.SL2
[ "$found" = 1 ] || { echo "A SECOND GAMES.SL2 WAS MADE"; failures=$((failures + 1)); }
upload() { echo "vortel: the listing would overwrite $1, an upload the board's catalogues list"; }
try "an upload" 1 "$(upload files/DOOM19S.ZIP)" "$vortel" '*files/DOOM19S.ZIP'
try "an upload named in lower case" 1 "$(upload files/DOOM19S.ZIP)" "$vortel" '*files/doom19s.zip'
try "an upload named the DOS way" 1 "$(upload files/DOOM19S.ZIP)" "$vortel" '*FILES\doom19s.zip'
try "an upload by a way round" 1 "$(upload files/DOOM19S.ZIP)" "$vortel" '*./files/../files/Doom19s.Zip'
ln -s files/DOOM19S.ZIP UPLINK.ZIP
try "a symbolic link to an upload" 1 "$(upload files/DOOM19S.ZIP)" "$vortel" '*UPLINK.ZIP'
rm UPLINK.ZIP
try "an upload of an area above every access level" 1 "$(upload files/sysop/NIGHTLY.ZIP)" \
  "$vortel" '*files/sysop/nightly.zip'
try "an upload of an area not selected" 1 "$(upload files/util/ARJ241A.EXE)" \
  "$vortel" +GAMES '*files/util/ARJ241A.EXE'
try "the JSON document over an upload" 1 "$(upload files/DOOM19S.ZIP)" "$vortel" '*files/DOOM19S.ZIP' --json
mv files/TW2002.ZIP "$work/TW2002.ZIP"
try "the place of a missing upload" 1 "$(upload files/TW2002.ZIP)" "$vortel" '*files/tw2002.zip'
[ -z "$(find files -maxdepth 1 -iname tw2002.zip)" ] || { echo "AN UPLOAD WAS MADE"; failures=$((failures + 1)); }
mv "$work/TW2002.ZIP" files/TW2002.ZIP
try "FILES.TXT in an area's folder, which no catalogue lists" 0 "" "$vortel" '*files/FILES.TXT'
grep -q 'Compiled on' files/FILES.TXT || { echo "NO LISTING IN THE AREA'S FOLDER"; failures=$((failures + 1)); }
rm files/FILES.TXT
try "the header file" 1 "$(clash VORTEL.HDR)" "$vortel" '*VORTEL.HDR'
narrowed() { echo "vortel: --audit compares every file the catalogues list, whatever its date or description; leave out $1"; }
try "an audit of the last week" 1 "$(narrowed /DW)" "$vortel" --audit /DW
try "an audit since three days ago" 1 "$(narrowed --since)" "$vortel" --audit --since=3
try "an audit of a search" 1 "$(narrowed =FOSSIL)" "$vortel" --audit =FOSSIL
try "an audit of a week and a search" 1 "$(narrowed '/DW and --search')" "$vortel" --audit /DW --search=x
try "an audit by date, every file" 0 "" "$vortel" --audit /D
try "a title forgotten before --site" 0 \
  "vortel: --title took \"--site=x9\" as its title; write --title=--site=x9 if that is meant" \
  "$vortel" --title --site=x9 --quiet
[ ! -e x9 ] || { echo "A SITE WAS MADE"; failures=$((failures + 1)); }
try "a folder forgotten after --site" 0 \
  "vortel: --site took \"--json\" as its folder; write --site=--json if that is meant" \
  "$vortel" --site --json --quiet
rm -rf -- ./--json
try "a list file" 1 "$(clash GAMES.LST)" "$vortel" '*GAMES.LST' '+@GAMES.LST'
try "a link to a 245-character name for a catalogue" 1 "$(clash files/GAMES.SL2)" "$vortel" '*LONG.TXT'
shtry "the header from standard input" 1 "$(clash 'standard input')" 'exec "$0" "*X.TXT" "!" <X.TXT'
shtry "a list from standard input" 1 "$(clash 'standard input')" 'exec "$0" "*X.TXT" "+@-" <X.TXT'
shtry "a link to a 245-character name, the header from standard input" 1 "$(clash 'standard input')" \
  'exec "$0" "*LONGX.TXT" "!" <X.TXT'
shtry "standard output appended to FILEDIR.SL2" 1 "$(clash FILEDIR.SL2)" 'exec "$0" >>FILEDIR.SL2'
shtry "--areas on a catalogue opened for writing" 1 "$(clash files/GAMES.SL2)" 'exec "$0" --areas 1<>files/GAMES.SL2'
try "a site" 0 "" "$vortel" --site=site
try "a site page read as its header" 1 "$(clash site/index.html)" "$vortel" --site=site '!site/index.html'
mkdir broken && echo "my own page" >broken/index.html
try "a site over an index it did not make" 5 \
  "vortel: broken/index.html is not a page of a vortel site, so it was left alone" "$vortel" --site=broken
[ "$(cat broken/index.html)" = "my own page" ] || { echo "SOMEONE ELSE'S INDEX WAS CHANGED"; failures=$((failures + 1)); }
rm broken/index.html
try "the same site once that index is gone" 0 "" "$vortel" --site=broken
shtry "--help on a full disk" 101 "Runtime error 101 writing the help." 'exec "$0" --help >/dev/full'
shtry "--version with standard output closed" 101 "Runtime error 101 writing the version." 'exec "$0" --version >&-'
shtry "standard output on a full disk" 101 "Runtime error 101 " 'exec "$0" >/dev/full'
shtry "standard output closed" 6 "Runtime error 6 opening standard output." 'exec "$0" >&-'
shtry "the reader gone, SIGPIPE ignored" 0 "vortel exit " 'trap "" PIPE; ("$0" /E; echo "vortel exit $?" >&2) | head -c 1 >/dev/null'
shtry "standard input closed, header from it" 0 "" 'exec "$0" "!" "*OUT.TXT" <&-'
if [ -z "${VORTEL_SANITIZED:-}" ]; then
  shtry "--html under ulimit -v 20000" 0 "" 'ulimit -v 20000; exec "$0" --html "*OUT.HTML"'
fi

# A folder that takes no new file: the listing is written in place, and
# only once it is known to be no file the run reads. Root is not kept out
# of a folder, so root tries this as nobody.
mkdir ro && cp X.TXT ro/IN.TXT && chmod 666 ro/IN.TXT && ln files/GAMES.SL2 ro/CAT.SL2 && chmod 555 ro
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # A copy nobody may run, wherever the build is.
  cp "$vortel" "$work/vortel" && chmod 755 "$work/vortel"
fi
if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} != 0 ]; then
  runner='"$0"'
  [ ${#as_user[@]} != 0 ] && runner="${as_user[*]} $work/vortel"
  x_sum=$(md5sum ro/IN.TXT)
  shtry "in place, the header from standard input" 1 "$(clash 'standard input')" \
    "exec $runner '*ro/IN.TXT' '!' <ro/IN.TXT"
  shtry "in place, a list from standard input" 1 "$(clash 'standard input')" \
    "exec $runner '*ro/IN.TXT' '+@-' <ro/IN.TXT"
  shtry "in place, a catalogue" 1 "$(clash files/GAMES.SL2)" "exec $runner '*ro/CAT.SL2'"
  [ "$(md5sum ro/IN.TXT)" = "$x_sum" ] || { echo "IN.TXT WAS EMPTIED"; failures=$((failures + 1)); }
  shtry "in place, a listing" 0 "" "exec $runner '*ro/IN.TXT'"
  grep -q 'Compiled on' ro/IN.TXT || { echo "NO LISTING IN PLACE"; failures=$((failures + 1)); }
  # A folder that can be passed through and not read: its files are
  # unknown to the audit, never missing, and the console says why.
  chmod 311 files/util
  shtry "the audit of a folder it cannot read" 10 "vortel: cannot read the folder " "exec $runner --audit"
  if ! grep -q "^unknown	UTILS	ARJ241A.EXE	its folder could not be read$" "$work/.out" ||
     grep -q "^missing" "$work/.out"; then
    echo "AN UNREAD FOLDER'S FILES WERE NOT UNKNOWN"
    failures=$((failures + 1))
  fi
  chmod 755 files/util
else
  printf '%-64s %s\n' "in place" "(skipped: root, and no setpriv to try as nobody)"
fi
chmod 755 ro
rm ro/CAT.SL2

# Runs that stop: the last whole listing stays.
listing_kept() {
  if [ "$(md5sum FILES.TXT)" != "$old_listing" ]; then
    echo "THE LAST LISTING WAS LOST"
    failures=$((failures + 1))
  fi
}
shtry "FILES.TXT past the file size limit" 101 "$kept" 'ulimit -f 4; exec "$0" /E "*FILES.TXT"'
listing_kept
cp -r . "$work/damaged"
head -c 600 files/GAMES.SL2 >"$work/damaged/files/GAMES.SL2"
cd "$work/damaged"
shtry "FILES.TXT from a damaged catalogue" 100 "$kept" 'exec "$0" "*FILES.TXT"'
rm files/GAMES.SL2
shtry "FILES.TXT with a catalogue missing" 1 "$kept" 'exec "$0" "*FILES.TXT"'
listing_kept
try "the place of a missing catalogue, its area not listed" 1 "$(clash files/GAMES.SL2)" \
  "$vortel" +COMMS '*files/games.sl2'
[ -z "$(find files -iname games.sl2)" ] || { echo "A CATALOGUE WAS MADE"; failures=$((failures + 1)); }
cd "$work/board"
if [ "$(id -u)" = 0 ] && mkdir "$work/full" && mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  cp FILES.TXT "$work/full/FILES.TXT"
  cat /dev/zero >"$work/full/filler" 2>/dev/null
  shtry "FILES.TXT on a full disk" 101 "vortel: the listing file $work/full/FILES.TXT was left as it was" "exec \"\$0\" /E '*$work/full/FILES.TXT'"
  [ "$(cd "$work/full" && md5sum FILES.TXT)" = "$old_listing" ] || { echo "THE LAST LISTING WAS LOST"; failures=$((failures + 1)); }
  [ "$(ls -A "$work/full" | wc -l)" = 2 ] || { echo "A TEMPORARY FILE WAS LEFT"; failures=$((failures + 1)); }
  umount "$work/full"
else
  printf '%-64s %s\n' "FILES.TXT on a full disk" "(skipped: no tmpfs can be mounted here)"
fi

# A run killed while its listing is written, the header held open on a
# pipe: each signal that ends it removes the temporary file first.
set -m  # so that the run does not start with SIGINT and SIGQUIT ignored
for signal in HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF XCPU PIPE; do
  rm -f "$work/hold" && mkfifo "$work/hold"
  sleep 60 >"$work/hold" &
  holder=$!
  "$vortel" '!' '*FILES.TXT' <"$work/hold" >/dev/null 2>&1 &
  run=$!
  for _ in $(seq 1000); do
    [ -n "$(find . -maxdepth 1 -name '.FILES.TXT.vortel-*')" ] && break
    sleep 0.01
  done
  kill -s "$signal" "$run"
  { wait "$run"; } 2>/dev/null
  code=$?
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  want=$((128 + $(kill -l "$signal")))
  verdict=ok
  if [ "$code" != "$want" ] || [ -n "$(find . -maxdepth 1 -name '.FILES.TXT.vortel-*')" ] ||
     [ "$(md5sum FILES.TXT)" != "$old_listing" ]; then
    verdict=UNEXPECTED
    failures=$((failures + 1))
  fi
  printf '%-64s exit %-3s %s\n' "killed by SIG$signal while listing" "$code" "$verdict"
done
set +m
rm -f core core.*

try "a good run into FILES.TXT" 0 "" "$vortel" '*FILES.TXT'
left=$(find . "$work/damaged" -name '.*.vortel-*' | wc -l)
printf '%-64s %s\n' "temporary files left" "$left"
[ "$left" = 0 ] || failures=$((failures + 1))

if [ "$(board_files)" = "$board_sums" ]; then
  echo "board files keep their checksums"
else
  echo "A BOARD FILE CHANGED"
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] || { echo "$failures unexpected result(s)"; exit 1; }
