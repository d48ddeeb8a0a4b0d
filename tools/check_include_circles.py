#!/usr/bin/env python3
"""Fails when source files include one another in a circle.

A source file depends on the source files whose headers it includes, directly or through other
headers. A circle (a.cpp includes b.hpp, and b.cpp includes a.hpp) means the two can only be
understood, and changed, together: the types one needs belong in a header of their own.
"""
import pathlib, re, sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes_of(path, base, cache):
    """The headers a file includes, directly and through the headers it includes."""
    if path in cache:
        return cache[path]
    cache[path] = set()  # a header that comes round again adds nothing new
    found = set()
    for m in INCLUDE.finditer(path.read_text(errors="replace")):
        name = m.group(1)
        target = base / name if name.startswith("vantle/") else path.parent / name
        if not target.exists() and name.startswith("vantle/"):
            target = ROOT / "include" / name
        if target.exists():
            found.add(target)
            found |= includes_of(target, base, cache)
    cache[path] = found
    return found


def units():
    """Source file -> the source files whose headers it includes (directly or through headers).

    A source file a.cpp "includes" b.cpp when it includes b.hpp. A circle among source files (a.cpp
    includes b.hpp, and b.cpp includes a.hpp) means the two can only be read, and changed,
    together. A private header with no source of its own (an executor's state shared by the files
    it is split into) is no unit: including it is including the units it includes.
    """
    base = ROOT / "src"
    cache = {}
    graph = {}
    for f in sorted(base.rglob("*.cpp")):
        unit = str(f.relative_to(base).with_suffix(""))
        graph[unit] = set()
        for header in includes_of(f, base, cache):
            source = header.with_suffix(".cpp")
            if source.exists() and source != f:
                graph[unit].add(str(source.relative_to(base).with_suffix("")))
    return graph


def circles(graph):
    """The strongly connected groups of more than one unit (Tarjan's algorithm, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in graph:
                    continue
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return found


def main():
    found = circles(units())
    for group in found:
        print("include circle: " + " -> ".join(group))
    print(f"include circles: {len(found)}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
