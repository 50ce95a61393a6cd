#!/usr/bin/env bash
# The benchmark at a few thousand files, so that it keeps running; its
# figures are printed, not judged. Then the boards are listed with one
# thread and with several, and the listings must be the same byte for byte,
# and the optimised walks by date must still prefetch.
set -euo pipefail
cd "$(dirname "$0")/../.."
boards="$(mktemp -d)"
trap 'rm -rf "$boards"' EXIT
bench/run.sh --smoke --boards "$boards"
bench/run.sh --smoke --compare --boards "$boards"
bench/prefetch_kept.sh build-bench/vortel
