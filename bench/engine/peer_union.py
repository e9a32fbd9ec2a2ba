#!/usr/bin/python3
"""Unions the shadows written by outline_quads with GEOS (Debian's
python3-shapely): per time, unary_union of every edge's shadow quadrilateral
and the building plans. Prints the time per time step and in all, wall clock and CPU."""
import sys
import time

from shapely.geometry import Polygon
from shapely.ops import unary_union


def read(path):
    times = []
    with open(path) as f:
        for line in f:
            word, *nums = line.split()
            if word == "time":
                times.append((float(nums[0]), []))
                continue
            v = [float(n) for n in nums]
            times[-1][1].append(list(zip(v[0::2], v[1::2])))
    return times


def main():
    times = read(sys.argv[1])
    total = cpu = 0.0
    parts = 0
    for t, rings in times:
        shapes = []
        for ring in rings:
            p = Polygon(ring)
            if not p.is_valid:
                p = p.buffer(0)  # a quadrilateral whose shadow side crosses its footprint
            if not p.is_empty and p.area > 0:
                shapes.append(p)
        start, cpu0 = time.perf_counter(), time.process_time()
        u = unary_union(shapes)
        total += time.perf_counter() - start
        cpu += time.process_time() - cpu0
        parts += len(getattr(u, "geoms", [u]))
    n = len(times)
    print(f"geos times {n} polygons {parts} union ms per time {1000 * total / n:.2f} "
          f"(cpu {1000 * cpu / n:.2f}) total ms {1000 * total:.1f} (cpu {1000 * cpu:.1f})")


if __name__ == "__main__":
    main()
