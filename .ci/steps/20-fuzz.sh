#!/usr/bin/env bash
# Fuzz smoke: builds the fuzz targets with clang's libFuzzer under
# ASan+UBSan, replays the seeds and the kept regression inputs, then fuzzes
# each target for a minute. A crash, a leak, a hang or a broken promise
# fails the step and leaves its input in build-fuzz/artifacts/<target>/;
# keep it under fuzz/regressions/<target>/ once it is fixed.
# The same targets are built with g++ as plain replay programs, so the kept
# inputs also run without clang. About six minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${VORTEL_FUZZ_SECONDS:-60}
build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)

echo "-- libFuzzer build (clang)"
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure)

echo "-- replay build (g++)"
# Only that it builds and replays: the sanitizers ran in the clang build.
cmake -S fuzz -B "$build/gcc-replay" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug \
  -DVORTEL_FUZZ_SANITIZE=OFF >/dev/null
cmake --build "$build/gcc-replay" -j"$jobs"
(cd "$build/gcc-replay" && ctest --output-on-failure)

declare -A max_len=([board]=16384 [command_line]=512 [text]=1024 [archive]=131072)
for target in board command_line text archive; do
  echo "-- fuzzing $target for ${seconds}s"
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$build/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  # New inputs go to the first folder; the kept regressions are read only.
  kept=()
  [ -d "fuzz/regressions/$target" ] && kept=("fuzz/regressions/$target")
  "$build/${target}_fuzzer" "$corpus" "${kept[@]}" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" 2>"$build/fuzz-$target.log" || {
      tail -n 60 "$build/fuzz-$target.log"
      echo "fuzz target $target failed; its input is in $artifacts" >&2
      exit 1
    }
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$build/fuzz-$target.log"
done
echo "-- fuzz smoke passed"
