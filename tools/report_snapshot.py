#!/usr/bin/env python3
"""Snapshot every report of the corpus and the real documents, to show a change leaves them alone.

  report_snapshot.py write OUT.json     validate every file (both modes) and store the results
  report_snapshot.py compare A.json B.json
                                        list the files whose JSON report, error or verdict differs

Each entry keeps the full report's JSON (or the error class and text) and the compliance-only
verdict. Files: ../shared/corpus (manifest profile) and ../shared/realdocs (profile from the XMP).
"""
import concurrent.futures, json, os, sys

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED = os.path.join(HERE, "..", "..", "shared")


def files():
    out = []
    man = os.path.join(SHARED, "corpus", "manifest.tsv")
    with open(man) as f:
        next(f)
        for line in f:
            rel, profile, _ = line.rstrip("\n").split("\t")
            out.append((os.path.join("corpus", rel), profile))
    real = os.path.join(SHARED, "realdocs")
    for name in sorted(os.listdir(real)):
        if name.endswith(".pdf"):
            out.append((os.path.join("realdocs", name), None))
    return out


def run(item):
    import vantle
    rel, profile = item
    path = rel  # relative to ../shared, so snapshots of different checkouts compare equal
    entry = {}
    try:
        entry["report"] = vantle.validate_pdf(path, profile=profile).to_json()
    except Exception as e:
        entry["report"] = f"{type(e).__name__}: {e}"
    try:
        r = vantle.is_pdf_compliant(path, profile=profile)
        entry["lazy"] = bool(getattr(r, "is_compliant", r))
    except Exception as e:
        entry["lazy"] = f"{type(e).__name__}: {e}"
    return rel, entry


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        out = os.path.abspath(sys.argv[2])
        os.chdir(SHARED)
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            result = dict(pool.map(run, files()))
        with open(out, "w") as f:
            json.dump(result, f, indent=0, sort_keys=True)
        modes = 0
        for rel, e in result.items():
            full = e["report"]
            if full.startswith("{"):
                full_ok = json.loads(full)["compliant"]
                if full_ok != e["lazy"]:
                    modes += 1
                    print(f"modes disagree: {rel}: full {full_ok}, lazy {e['lazy']}")
        print(f"{len(result)} files written; modes disagree on {modes}")
        return 1 if modes else 0
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        a, b = (json.load(open(p)) for p in sys.argv[2:])
        diff = 0
        for rel in sorted(set(a) | set(b)):
            if a.get(rel) != b.get(rel):
                diff += 1
                if diff <= 30:
                    print(f"differs: {rel}\n  before: {str(a.get(rel))[:400]}\n  after:  {str(b.get(rel))[:400]}")
        print(f"{diff} of {len(set(a) | set(b))} files differ")
        return 1 if diff else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
