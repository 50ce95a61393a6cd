#!/usr/bin/env bash
# Static analysis: clang-tidy over the product's sources (src/) with the
# checks of .clang-tidy, using the default build's compile_commands.json.
# Any finding fails the step. About ten seconds on two cores.
#   VORTEL_BUILD_DIR   the configured build to take the commands from (default: build-default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VORTEL_BUILD_DIR:-build-default}"

runner=""
for candidate in run-clang-tidy run-clang-tidy-14; do
  if command -v "$candidate" >/dev/null 2>&1; then runner="$candidate"; break; fi
done
if [ -z "$runner" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang-tidy >/dev/null
  runner=run-clang-tidy
fi
[ -f "$build/compile_commands.json" ] || cmake --preset default >/dev/null

jobs=$(nproc 2>/dev/null || echo 2)
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The file argument is a pattern over the compile commands: src/ alone, so
# the tests and tools are not held to the product's checks.
if ! "$runner" -p "$build" -j "$jobs" -quiet "$PWD/src/" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sort -u >&2 || cat "$log" >&2
  echo "clang-tidy found the above in src/" >&2
  exit 1
fi
echo "clang-tidy: no findings in src/"
