#!/usr/bin/env python3
"""Prints which of the engine's folders include which: one line a folder, the folders it
includes and how many include lines each. Files at the top of engine/ (register, services) are
the folder "engine". Usage: scripts/include_graph.py [ROOT]"""
import collections
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
engine = root / "engine"
include = re.compile(r'^\s*#\s*include\s+"engine/([^"]+)"')
edges = collections.defaultdict(collections.Counter)
folders = set()


def folder_of(relative):
    parts = pathlib.PurePosixPath(relative).parts
    return parts[0] if len(parts) > 1 else "engine"


for path in sorted(engine.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    source = folder_of(path.relative_to(engine).as_posix())
    folders.add(source)
    for line in path.read_text(errors="replace").splitlines():
        m = include.match(line)
        if m:
            target = folder_of(m.group(1))
            if target != source:
                edges[source][target] += 1

for source in sorted(folders):
    targets = ", ".join(f"{t} ({n})" for t, n in sorted(edges[source].items()))
    both = [t for t in edges[source] if source in edges[t]]
    line = f"{source} -> {targets or '(nothing)'}"
    if both:
        line += "   <-> " + ", ".join(sorted(both))
    print(line)
