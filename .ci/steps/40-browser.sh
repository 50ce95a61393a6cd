#!/usr/bin/env bash
# The HTML listing and the site in a real browser: headless Chromium loads
# the sample board's page and site, a page and a site of hostile board texts,
# and the site of a board of 1,000,000 files made here, and the tests in
# tests/browser check tables, sorting, links, load time and weight, phone
# width, print and escaping. Builds nothing: it uses the default preset's build.
#   VORTEL_BUILD_DIR        the build to use (default: build-default)
#   VORTEL_KEEP_SCREENSHOT  where to keep the sample page's screenshot
#                           (default: a temporary folder; the one in docs/
#                           is refreshed with VORTEL_KEEP_SCREENSHOT=docs/sample-board.png)
#   VORTEL_KEEP_SITE_SHOTS  a folder for the site's screenshots (docs/ refreshes those there)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build-default}"

if ! command -v chromium >/dev/null 2>&1 && ! command -v chromium-browser >/dev/null 2>&1 \
   && [ -z "${CHROMIUM:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends chromium fonts-dejavu-core >/dev/null
fi
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
# The browser is Debian's; nothing may fetch another.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)

sample="$build/examples/sample"
[ -f "$sample/FILEDIR.SL2" ] || { echo "no sample board in $sample" >&2; exit 1; }
pages="$(mktemp -d)"
trap 'rm -rf "$pages"' EXIT
vortel="$PWD/$build/vortel"
link_base="https://example.org/files/"

# A fixed moment, so the pages and their screenshots do not change from day to day.
fixed=()
# libfaketime itself, preloaded: the faketime wrapper's own semaphore
# sometimes fails on a busy machine ("sem_open: File exists").
for lib in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
           /usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  if [ -f "$lib" ]; then
    fixed=(env LD_PRELOAD="$lib" FAKETIME='@2026-12-22 21:05:00')
    break
  fi
done
(cd "$sample" && "${fixed[@]}" "$vortel" --html) >"$pages/sample.html"
# Every file of the sample board is on disk; the site is made from a copy
# with one taken away, so that its pages show a file that is not.
cp -R "$sample" "$pages/sample-board"
rm "$pages/sample-board/files/HSLINK12.ZIP"
(cd "$pages/sample-board" && "${fixed[@]}" "$vortel" --site="$pages/sample-site" --link-base="$link_base" \
   --title="The Lost Logic BBS")
VORTEL_BROWSER_PAGES="$pages" "$build/tests/vortel_tests" \
  --gtest_filter='WebHtml.HostileBoardTextsAreEscaped' >/dev/null
[ -f "$pages/hostile.html" ] || { echo "the hostile page was not written" >&2; exit 1; }

# A board of 1,000,000 files in one area, made by the benchmark's maker.
"$build/bench/make_bench_board" "$pages/big" 1 1000000 balanced >/dev/null
(cd "$pages/big" && "$vortel" --site="$pages/big-site" --link-base="$link_base")

# The site's search against a plain scan of --json-lines, on its three boards.
bash tests/browser/search_truth.sh "$vortel" "$build/tests/make_search_boards"

VORTEL_SAMPLE_HTML="$pages/sample.html" \
VORTEL_HOSTILE_HTML="$pages/hostile.html" \
VORTEL_SCREENSHOT="${VORTEL_KEEP_SCREENSHOT:-$pages/sample-board.png}" \
VORTEL_SITE_SAMPLE="$pages/sample-site" \
VORTEL_SITE_BIG="$pages/big-site" \
VORTEL_SITE_HOSTILE="$pages/hostile-site" \
VORTEL_SITE_SHOTS="${VORTEL_KEEP_SITE_SHOTS:-$pages}" \
VORTEL_LINK_BASE="$link_base" \
VORTEL_SAMPLE_BOARD="$PWD/$sample" \
VORTEL_BIN="$vortel" \
  timeout 600 node --test --test-concurrency=1 tests/browser/listing_page_test.mjs tests/browser/site_test.mjs \
    tests/browser/site_search_test.mjs
