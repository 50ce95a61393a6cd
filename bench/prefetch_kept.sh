#!/usr/bin/env bash
# Checks that an optimised vortel still asks for the records ahead of its
# walks by date: every compiled walk by date must hold a prefetch
# instruction. A call whose body only prefetches has no effect a compiler
# must keep, so it can vanish from the binary with nothing else to show.
#
#   bench/prefetch_kept.sh VORTEL
set -euo pipefail
binary="${1:?usage: $0 VORTEL}"
# Each walk by date (one per caller), its cold parts aside, and the
# prefetches in it.
counts="$(objdump -d --no-show-raw-insn -C "$binary" |
  awk '/^[0-9a-f]+ <.*WalkByDate.*>:$/ { name = $0; walks[name] = 0; cold = (name ~ /cold\]?>:$/); next }
       /^$/ { name = ""; next }
       name != "" && !cold && /prefetch/ { walks[name]++ }
       END { for (w in walks) if (w !~ /cold\]?>:$/) print walks[w], w }')"
if [ -z "$counts" ]; then
  echo "prefetch_kept: no walk by date found in $binary (inlined everywhere?)" >&2
  exit 1
fi
echo "$counts" | sed 's/^/prefetch_kept: /'
if echo "$counts" | grep -q '^0 '; then
  echo "prefetch_kept: a walk by date has no prefetch instruction" >&2
  exit 1
fi
