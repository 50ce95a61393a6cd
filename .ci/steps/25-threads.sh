#!/usr/bin/env bash
# The tests whose runs list long areas in pieces on threads, under
# ThreadSanitizer (clang): the pieces must not race with the walk or with
# each other; and the table of temporaries a signal removes, changed on
# several threads at once. Only these tests: the rest run on one thread, and the death
# and bus-error tests are ThreadSanitizer's to get wrong (it delays signals).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-tsan
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DVORTEL_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" --target vortel_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
filter='*PieceWalkers*:*Pieces*:*InPieces*:RobustnessFaults.*:ArchiveMembers.*'
filter+=':SignalTemporaries.*:SiteThreads.*'
if ! "$build/tests/vortel_tests" --gtest_filter=DataFileTest.* >/dev/null 2>&1; then
  # Some kernels give addresses ThreadSanitizer does not expect; without
  # address randomisation it runs.
  exec setarch "$(uname -m)" -R "$build/tests/vortel_tests" --gtest_filter="$filter" --gtest_brief=1
fi
"$build/tests/vortel_tests" --gtest_filter="$filter" --gtest_brief=1
echo "-- the threads' tests passed under ThreadSanitizer"
