#!/usr/bin/env python3
"""The command line over the conformance corpus folder with --jobs 1 and --jobs 2.

Prints the median wall time of each (whole process, startup included) and their ratio.

    python3 benchmarks/cli_jobs.py [--runs 3] [FOLDER]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT = os.path.join(ROOT, "..", "shared", "corpus")


def wall(folder: str, jobs: int) -> float:
    t0 = time.perf_counter()
    subprocess.run([sys.executable, "-m", "vantle", "--jobs", str(jobs), "--format", "jsonl", folder],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("folder", nargs="?", default=DEFAULT)
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    wall(a.folder, 2)  # warm the page cache
    one = statistics.median(wall(a.folder, 1) for _ in range(a.runs))
    two = statistics.median(wall(a.folder, 2) for _ in range(a.runs))
    print(f"--jobs 1: {one:.2f} s   --jobs 2: {two:.2f} s   speed-up {one / two:.2f}x")


if __name__ == "__main__":
    main()
