#!/usr/bin/env bash
# Release builds as users and packagers make them, with GCC and with Clang,
# warnings as errors, and the whole suite under each. Two cores.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=2

for pair in gcc:g++ clang:clang++; do
  build="build-release-${pair%%:*}"
  compiler="${pair#*:}"
  echo "-- Release build with $("$compiler" --version | head -n 1)"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
    -DVORTEL_WERROR=ON >/dev/null
  cmake --build "$build" -j"$jobs"
  ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 600
done
echo "-- Release builds passed"
