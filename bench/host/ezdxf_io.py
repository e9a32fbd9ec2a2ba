#!/usr/bin/python3
"""ezdxf beside bench_host_io: reads a drawing and saves it again in one process.

Prints "load S PEAK_KB" after reading and "save S PEAK_KB" after saving (peak resident memory so
far), then "copy S PEAK_KB" for both together.
"""
import resource
import sys
import time

import ezdxf


def peak_kb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def main():
    src, dst = sys.argv[1], sys.argv[2]
    t0 = time.perf_counter()
    doc = ezdxf.readfile(src)
    t1 = time.perf_counter()
    print(f"load {t1 - t0:.4f} {peak_kb()}", flush=True)
    doc.saveas(dst)
    t2 = time.perf_counter()
    print(f"save {t2 - t1:.4f} {peak_kb()}", flush=True)
    print(f"copy {t2 - t0:.4f} {peak_kb()}", flush=True)


if __name__ == "__main__":
    main()
