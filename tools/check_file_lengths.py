#!/usr/bin/env python3
"""Fails when a source file of the project is over 1,000 lines: past that a file holds more than
one job, and the part a reader looks for is hard to find. Generated and data files are not source."""
import pathlib, subprocess, sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIMIT = 1000
SOURCE = (".cpp", ".hpp", ".h", ".inc", ".py", ".sh")


def main():
    listed = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True)
    if listed.returncode == 0:
        files = [ROOT / name for name in listed.stdout.splitlines()]
    else:  # not a checkout: every file under the source folders
        files = [p for d in ("src", "include", "python", "tests", "tools", "fuzz", "benchmarks", "scripts")
                 for p in (ROOT / d).rglob("*")]
    long = []
    for path in files:
        if path.suffix not in SOURCE or not path.is_file():
            continue
        lines = path.read_bytes().count(b"\n")
        if lines > LIMIT:
            long.append((lines, path.relative_to(ROOT)))
    for lines, path in sorted(long, reverse=True):
        print(f"{path}: {lines} lines (limit {LIMIT})")
    print(f"files over {LIMIT} lines: {len(long)}")
    return 1 if long else 0


if __name__ == "__main__":
    sys.exit(main())
