#!/usr/bin/env bash
# The site's search against a plain scan: makes the three boards of
# make_search_boards, a site and a --json-lines listing of each, and runs
# the page's own search code in Node on each site's index files for the
# queries of site_search_truth_test.mjs; and the same for a collection of
# the three, whose search asks every board. Exit 77 (passed over) without Node.
#   search_truth.sh <vortel> <make_search_boards>
set -euo pipefail
vortel="$(realpath "$1")"
maker="$(realpath "$2")"
if ! command -v node >/dev/null 2>&1; then
  echo "node is not installed: the site's search is not checked against a scan" >&2
  exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$maker" "$work"
for board in doom common cp437; do
  (cd "$work/$board" && "$vortel" --site="$work/$board-site" >/dev/null 2>&1 \
     && "$vortel" --json-lines >"$work/$board.jsonl" 2>/dev/null)
done
# The three boards as one collection: its site, whose search asks each
# board's index in turn, and its one --json-lines stream.
mkdir -p "$work/all-site"
(cd "$work" && "$vortel" --board=doom --board=common --board=cp437 --site="$work/all-site" \
   >/dev/null 2>&1 \
   && "$vortel" --board=doom --board=common --board=cp437 --json-lines >"$work/all.jsonl" 2>/dev/null)
VORTEL_TRUTH="$work" node --test "$here/site_search_truth_test.mjs"
