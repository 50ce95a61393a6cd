#!/usr/bin/env bash
# The site's feed as feed readers take it, for boards with hostile titles,
# names and dates: xmllint finds it well-formed and feedparser parses it
# without complaint, with an id of its own for every entry. Then a few
# rebuilds of one site at once under a reader that loops over what the
# index links (the full six runs, eight rounds on 200,000 files are
# tests/tools/concurrent_rebuilds.py's, run by hand: see bench/README.md).
# Builds nothing: it uses the default preset's build.
#   VORTEL_BUILD_DIR   the build to use (default: build-default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build-default}"

# The system's Python, where the Debian package puts feedparser, when the
# first python3 on the path is another.
python=python3
python3 -c 'import feedparser' 2>/dev/null || python=/usr/bin/python3
if ! command -v xmllint >/dev/null 2>&1 || ! "$python" -c 'import feedparser' 2>/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends libxml2-utils python3 python3-feedparser >/dev/null
  python=/usr/bin/python3
fi

feeds="$(mktemp -d)"
trap 'rm -rf "$feeds"' EXIT
vortel="$PWD/$build/vortel"
sample="$build/examples/sample"

# A title of Latin-1 and control bytes, over the sample board.
cp -R "$sample" "$feeds/sample"
(cd "$feeds/sample" && "$vortel" --quiet --site="$feeds/sample-site" --title=$'Caf\xe9 \x01\x1b BBS <&>' \
   --link-base=https://example.org/files/)
cp "$feeds/sample-site/new.xml" "$feeds/sample-title.xml"
# A collection of two boards: one feed across them, the same title.
mkdir -p "$feeds/collection-site"
cp -R "$sample" "$feeds/second"
"$vortel" --quiet --board="$feeds/sample" --board="$feeds/second" --site="$feeds/collection-site" \
  --title=$'Caf\xe9 \x01\x1b BBS <&>' --link-base=https://example.org/files/
cp "$feeds/collection-site/new.xml" "$feeds/collection.xml"
# Names with "/", NUL, dots and quotes, dates no calendar has, a name twice.
VORTEL_FEEDS="$feeds" "$build/tests/vortel_tests" \
  --gtest_filter='Site.TextIsValidAndIdsAgreeWhateverTheNames' >/dev/null
[ -f "$feeds/hostile-names.xml" ] || { echo "the hostile feed was not written" >&2; exit 1; }

for feed in "$feeds"/*.xml; do
  xmllint --noout "$feed"
done
xmllint --noout "$feeds"/sample-site/vortel-feed-*.xsl
"$python" tests/tools/check_feed.py "$feeds"/*.xml

"$build/bench/make_bench_board" "$feeds/rebuilt" 4 5000 balanced >/dev/null
"$python" tests/tools/concurrent_rebuilds.py "$vortel" "$feeds/rebuilt" "$feeds/rebuilt-site" 6 2
