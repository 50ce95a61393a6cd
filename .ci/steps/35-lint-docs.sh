#!/usr/bin/env bash
# Linters of what a reader sees: the manual page must leave mandoc's lint
# and groff's warnings with nothing to say, and every page of a site made
# from the sample board must pass html5lib's strict parser (which refuses
# what browsers would quietly mend, such as "--" inside a comment).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The system's Python, where the Debian package puts html5lib, when the
# first python3 on the path is another.
python=python3
python3 -c 'import html5lib' 2>/dev/null || python=/usr/bin/python3
if ! command -v mandoc >/dev/null 2>&1 || ! command -v groff >/dev/null 2>&1 ||
   ! "$python" -c 'import html5lib' 2>/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends mandoc groff-base python3 python3-html5lib >/dev/null
  python=/usr/bin/python3
fi

cmake --build "$build" --target vortel board_sample >/dev/null
page="$build/vortel.1"
said="$(mandoc -T lint "$page" 2>&1 || true)"
said+="$(groff -ww -z -Tascii -man "$page" 2>&1 || true)"
if [ -n "$said" ]; then
  printf '%s\n' "$said" >&2
  echo "the manual page is not lint-clean" >&2
  exit 1
fi

cp -r "$build/examples/sample" "$work/board"
vortel="$(realpath "$build/vortel")"
(cd "$work/board" && "$vortel" --quiet --site=site && "$vortel" --quiet --html '*LIST.HTM')
# A collection's index, with its search across boards, among the pages.
cp -r "$build/examples/sample" "$work/other"
mkdir "$work/board/all"
"$vortel" --quiet --board="$work/board" --board="$work/other" --site="$work/board/all"
"$python" - "$work/board" <<'PY'
import pathlib, sys
import html5lib

pages = sorted(pathlib.Path(sys.argv[1]).rglob("*.htm*"))
if not pages:
    sys.exit("no pages to check")
failed = 0
for page in pages:
    try:
        html5lib.HTMLParser(strict=True).parse(page.read_bytes())
    except html5lib.html5parser.ParseError as error:
        print(f"{page}: {error}", file=sys.stderr)
        failed += 1
print(f"{len(pages)} pages, {failed} refused by html5lib's strict parser")
sys.exit(1 if failed else 0)
PY
echo "manual page and pages lint-clean"
