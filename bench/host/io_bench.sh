#!/bin/bash
# Load, save and copy speed and peak memory of the drawing host beside ezdxf, on a generated
# site plan of about 20 MB (R2018, 90 000 entities) and on the sample drawing.
#   bench/host/io_bench.sh [BUILD_DIR] [RUNS]
# Each operation runs in a process of its own (peak memory); the best of RUNS runs is shown.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
RUNS="${2:-3}"
TOOL="${BENCH_HOST_IO:-$BUILD/bin/bench_host_io}"
WORK="${TMPDIR:-/tmp}/shado-io-bench"
mkdir -p "$WORK"
LARGE="$WORK/site-plan-90k.dxf"
[ -s "$LARGE" ] || "$TOOL" generate "$LARGE" 90000 >/dev/null
SAMPLE="$ROOT/examples/apartment.dxf"

best() {  # best of RUNS: prints "seconds peak_kb cpu_seconds"
  local op=$1 in=$2 s=999999 kb=0 cpu=0
  for _ in $(seq "$RUNS"); do
    read -r _ t _ k c < <("$TOOL" "$op" "$in" "$WORK/out.dxf")
    if awk -v a="$t" -v b="$s" 'BEGIN{exit !(a<b)}'; then s=$t; kb=$k; cpu=$c; fi
  done
  echo "$s $kb $cpu"
}

printf '%-14s %-5s %8s %8s %8s %9s %8s %9s %8s %10s\n' drawing op "host s" "MB/s" "cpu s" "cpu MB/s" "peak MB" "ezdxf s" "peak MB" "ezdxf/host"
for f in "$LARGE" "$SAMPLE"; do
  name=$(basename "$f")
  mb=$(awk -v b="$(stat -c %s "$f")" 'BEGIN{printf "%.3f", b/1e6}')
  declare -A ez=()
  while read -r op t k; do ez[$op]="$t $k"; done < <(/usr/bin/python3 "$ROOT/bench/host/ezdxf_io.py" "$f" "$WORK/ezdxf-out.dxf")
  for op in load save copy; do
    read -r s kb cpu <<<"$(best "$op" "$f")"
    read -r es ekb <<<"${ez[$op]}"
    awk -v n="${name:0:14}" -v op="$op" -v s="$s" -v kb="$kb" -v c="$cpu" -v es="$es" -v ekb="$ekb" -v mb="$mb" \
      'BEGIN{printf "%-14s %-5s %8.4f %8.1f %8.4f %9.1f %8.1f %9.3f %8.1f %9.1fx\n", n, op, s, mb/s, c, (c>0?mb/c:0), kb/1024, es, ekb/1024, es/s}'
  done
done
echo "($RUNS runs each; input $(stat -c %s "$LARGE") bytes for the large drawing)"
