#!/usr/bin/env python3
"""Fails when a folder of src/vantle includes a layer that its CMake declaration does not name.

Each folder is a library declared in CMakeLists.txt as `vantle_layer(name deps...)`; a file of that
folder may include headers of its own folder and of the layers it lists, nothing else. The public
header include/vantle/vantle.hpp belongs to the validation layer.
"""
import pathlib, re, sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def declared_layers():
    text = (ROOT / "CMakeLists.txt").read_text()
    layers = {}
    for m in re.finditer(r"vantle_layer\(([^)]*)\)", text):
        words = m.group(1).split()
        if not words or words[0].startswith("$") or words[0] == "name":
            continue
        layers[words[0]] = {w[len("vantle_"):] for w in words[1:] if w.startswith("vantle_")}
    return layers


def main():
    layers = declared_layers()
    problems = []
    include = re.compile(r'^\s*#\s*include\s+"vantle/([a-z_]+)(/|\.hpp")', re.M)
    for folder in sorted(p for p in (ROOT / "src" / "vantle").iterdir() if p.is_dir()):
        name = folder.name
        if name not in layers:
            problems.append(f"src/vantle/{name}/ is not declared with vantle_layer")
            continue
        allowed = layers[name] | {name}
        for f in sorted(folder.rglob("*")):
            if f.suffix not in (".cpp", ".hpp", ".inc", ".h"):
                continue
            for m in include.finditer(f.read_text(errors="replace")):
                target = "validation" if m.group(1) == "vantle" else m.group(1)
                if target not in allowed:
                    problems.append(f"{f.relative_to(ROOT)} includes the {target} layer, which {name} does not declare")
    for p in problems:
        print(p)
    print(f"layers: {len(layers)} declared, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
