#!/usr/bin/env bash
# The outline engine against GEOS on the generated districts, one line per
# district: ms per time over the 17 half-hourly times of the winter solstice,
# ours (wall clock and CPU) and GEOS's unary_union of the same shadow
# quadrilaterals and plans, and the ratio of our wall clock to GEOS's.
# Usage: bench/engine/engine_peer.sh [BUILD_DIR]   (a build with outline_quads)
# Needs /usr/bin/python3 with python3-shapely (scripts/deps).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-8s %7s %12s %12s %12s %7s\n' district edges "ours ms" "ours cpu" "GEOS ms" ratio
for spec in "2 1" "10 3" "21 6" "40 30"; do
  set -- $spec
  ours=$("$build/bin/outline_quads" "$1" "$2" "$work")
  peer=$(/usr/bin/python3 "$here/peer_union.py" "$work/quads.txt")
  edges=$(sed -n 's/^edges \([0-9]*\).*/\1/p' <<<"$ours")
  wall=$(sed -n 's/.*outline ms per time \([0-9.]*\).*/\1/p' <<<"$ours")
  cpu=$(sed -n 's/.*both threads \([0-9.]*\)).*/\1/p' <<<"$ours")
  geos=$(sed -n 's/.*union ms per time \([0-9.]*\).*/\1/p' <<<"$peer")
  printf '%-8s %7s %12s %12s %12s %7.3f\n' "${1}x${1}" "$edges" "$wall" "$cpu" "$geos" "$(echo "$wall / $geos" | bc -l)"
done
