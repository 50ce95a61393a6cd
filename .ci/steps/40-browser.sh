#!/usr/bin/env bash
# The HTML listing in a real browser: headless Chromium loads the sample
# board's page and a page of hostile board texts, and the test in
# tests/browser checks tables, sorting, links, phone width, print and
# escaping. Builds nothing: it uses the default preset's build.
#   VORTEL_BUILD_DIR        the build to use (default: build)
#   VORTEL_KEEP_SCREENSHOT  where to keep the sample page's screenshot
#                           (default: a temporary folder; the one in docs/
#                           is refreshed with VORTEL_KEEP_SCREENSHOT=docs/sample-board.png)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build}"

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

# A fixed moment, so the page and its screenshot do not change from day to day.
fixed=()
if command -v faketime >/dev/null 2>&1; then fixed=(faketime '2026-12-22 21:05:00'); fi
(cd "$sample" && "${fixed[@]}" "$OLDPWD/$build/vortel" --html) >"$pages/sample.html"
VORTEL_BROWSER_PAGES="$pages" "$build/tests/vortel_tests" \
  --gtest_filter='WebHtml.HostileBoardTextsAreEscaped' >/dev/null
[ -f "$pages/hostile.html" ] || { echo "the hostile page was not written" >&2; exit 1; }

VORTEL_SAMPLE_HTML="$pages/sample.html" \
VORTEL_HOSTILE_HTML="$pages/hostile.html" \
VORTEL_SCREENSHOT="${VORTEL_KEEP_SCREENSHOT:-$pages/sample-board.png}" \
  timeout 300 node --test tests/browser/listing_page_test.mjs
