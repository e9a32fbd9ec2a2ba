#!/usr/bin/env bash
# The whole hourly job on a generated district against GEOS unioning the same
# shadows. Usage: bench/engine/hourly_peer.sh [BUILD_DIR] [G] [CYLINDERS]
#   BUILD_DIR  a build with shado-cli and outline_quads (default: build)
#   G          boxes per side of the district (default 12)
# Needs /usr/bin/python3 with python3-ezdxf and python3-shapely (scripts/deps).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
g="${2:-12}"
cyl="${3:-3}"
work="$(mktemp -d)"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

"$build/bin/outline_quads" "$g" "$cyl" "$work"

# The district as a drawing: boxes as closed polylines and cylinders as circles,
# each with its height as thickness, on the layer "建物".
/usr/bin/python3 - "$work" <<'PY'
import sys
import ezdxf
work = sys.argv[1]
doc = ezdxf.new("R2000")
msp = doc.modelspace()
with open(f"{work}/district.txt") as f:
    for line in f:
        kind, *v = line.split()
        v = [float(x) for x in v]
        if kind == "box":
            x, y, w, d, h = v
            msp.add_lwpolyline([(x, y), (x + w, y), (x + w, y + d), (x, y + d)], close=True,
                               dxfattribs={"layer": "建物", "thickness": h})
        else:
            cx, cy, r, h = v
            msp.add_circle((cx, cy), r, dxfattribs={"layer": "建物", "thickness": h})
doc.saveas(f"{work}/district.dxf")
PY

start=$(date +%s.%N)
"$build/bin/shado-cli" hourly "$work/district.dxf" -o "$work/out.dxf" --select all --step 0.5 >/dev/null
end=$(date +%s.%N)
job=$(echo "$end - $start" | bc -l)
printf 'shado-cli hourly, 17 times: total ms %.1f, ms per time %.2f\n' "$(echo "$job * 1000" | bc -l)" \
  "$(echo "$job * 1000 / 17" | bc -l)"
/usr/bin/python3 "$here/peer_union.py" "$work/quads.txt"
