#!/usr/bin/env bash
# The benchmark at a few thousand files, so that it keeps running; its
# figures are printed, not judged.
set -euo pipefail
cd "$(dirname "$0")/../.."
boards="$(mktemp -d)"
trap 'rm -rf "$boards"' EXIT
bench/run.sh --smoke --boards "$boards"
