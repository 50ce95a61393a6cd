#!/usr/bin/env bash
# Formatting: every C++ file that a commit has touched since the whole tree
# was formatted must be as clang-format leaves it (.clang-format). Only the
# touched files, so that another release's clang-format, which may lay out
# a few constructs differently, asks nothing of files nobody changed.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang-format >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang-format >/dev/null
fi

# The commit that formatted the whole tree; without history (a shallow or
# exported copy), every file is checked.
since=$(git log --format=%H --grep='^Format every C++ file' -n 1 2>/dev/null || true)
if [ -n "$since" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$since" -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "-- format: no C++ file changed since the tree was formatted"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "the files above are not as .clang-format lays them out; run clang-format -i on them" >&2
  exit 1
fi
echo "-- format: ${#files[@]} changed file(s) as .clang-format lays them out"
