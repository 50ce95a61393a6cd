#!/usr/bin/env bash
# The hostile tries a new user might make, run by hand against a copy of a
# board: each prints its exit code and the console's last line, and the
# board's files must keep their checksums through all of them.
#   tests/never_harm_tries.sh build/vortel build/examples/sample
set -u
vortel=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2"/. "$work"
cd "$work"
ln -s FILEDIR.SL2 LINK.SL2
ln FILEDIR.SL2 HARD.SL2
board_sums=$(find . -type f \( -name '*.SL2' -o -name '*.HDR' -o -name '*.LST' \) | sort | xargs md5sum)

try() {
  local what=$1
  shift
  "$@" >"$work/.out" 2>"$work/.err" </dev/null
  local code=$?
  printf '%-44s exit %-3s %s\n' "$what" "$code" "$(tail -n 1 "$work/.err" | tr -d '\r' | cat -v)"
}

try "*FILEDIR.SL2" "$vortel" '*FILEDIR.SL2'
try "*./FILEDIR.SL2" "$vortel" '*./FILEDIR.SL2'
try "*files/../FILEDIR.SL2" "$vortel" '*files/../FILEDIR.SL2'
try "a symbolic link to FILEDIR.SL2" "$vortel" '*LINK.SL2'
try "a hard link to FILEDIR.SL2" "$vortel" '*HARD.SL2'
try "a catalogue" "$vortel" '*files/GAMES.SL2'
try "the header file" "$vortel" '*VORTEL.HDR'
try "a list file" "$vortel" '*AREAS.LST' '+@AREAS.LST'
try "standard output appended to FILEDIR.SL2" sh -c 'exec "$0" >>FILEDIR.SL2' "$vortel"
try "standard output on a full disk" sh -c 'exec "$0" >/dev/full' "$vortel"
try "standard output closed" sh -c 'exec "$0" >&-' "$vortel"
try "the reader gone, SIGPIPE ignored" sh -c 'trap "" PIPE; ("$0" /E; echo "vortel exit $?" >&2) | head -c 1 >/dev/null' "$vortel"
try "standard input closed, header from it" sh -c 'exec "$0" "!" "*OUT.TXT" <&-' "$vortel"
try "--html under ulimit -v 20000" sh -c 'ulimit -v 20000; exec "$0" --html "*OUT.HTML"' "$vortel"
try "a good run into FILES.TXT" "$vortel" '*FILES.TXT'
printf '%-44s %s\n' "temporary files left" "$(find . -name '.*.vortel-*' | wc -l)"

if [ "$(find . -type f \( -name '*.SL2' -o -name '*.HDR' -o -name '*.LST' \) | sort | xargs md5sum)" = "$board_sums" ]; then
  echo "board files keep their checksums"
else
  echo "A BOARD FILE CHANGED"
  exit 1
fi
