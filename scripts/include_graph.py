#!/usr/bin/env python3
"""Prints which of the engine's folders include which, and checks that they form a tree.

One line a folder: the folders it includes and how many include lines each, and any folder it
includes both ways. Files at the top of engine/ (register, services) are the folder "engine".

The folders stand in one order, lowest first (ORDER below), and a folder may include only
itself and folders below it, so a newcomer can read the engine from the bottom up and a change
low down never has to know what sits above it. Every include line that reaches up, and every
folder missing from the order, is printed, and the script then exits 1.

Usage: scripts/include_graph.py [ROOT]"""
import collections
import pathlib
import re
import sys

# Lowest first. Why each stands where it does:
#   base       log, vector maths, the engine's own transcendentals, float text, game time:
#              plain values every folder uses, needing nothing of the engine.
#   json       reading JSON documents with the path of each value, for prefs and content alike.
#   platform   the seam to the machine: files, the data folder, persistence, launching, events.
#   prefs      the stored key-value preferences, written through the platform.
#   input      devices, the bindings of keys and axes to buttons, input contexts.
#   core       objects, components, scenes, the frame loop, delayed calls, events; the engine
#              holds the platform, the input and the prefs, so those stand below it.
#   anim, audio, physics, motion, particles, sdk
#              systems built on core; particles collide through physics.
#   ui         canvases, layout, widgets, the pointer and the painter.
#   controls   the on-screen controls (pointer widgets) and the route from devices to them.
#   vehicle    the driving package, fed by the on-screen controls, and its steering choice.
#   content    scene files and media checks: they name the types of every folder below.
#   render     drawing the scene and the canvases, and the window.
#   engine     the type registry and the services of a run: may include every folder.
ORDER = [
    "base", "json", "platform", "prefs", "input", "core", "anim", "audio", "physics", "motion",
    "particles", "sdk", "ui", "controls", "vehicle", "content", "render", "engine",
]

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
engine = root / "engine"
include = re.compile(r'^\s*#\s*include\s+"engine/([^"]+)"')
edges = collections.defaultdict(collections.Counter)
folders = set()
upward = []


def folder_of(relative):
    parts = pathlib.PurePosixPath(relative).parts
    return parts[0] if len(parts) > 1 else "engine"


rank = {name: i for i, name in enumerate(ORDER)}
for path in sorted(engine.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    relative = path.relative_to(engine).as_posix()
    source = folder_of(relative)
    folders.add(source)
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        target = folder_of(m.group(1))
        if target == source:
            continue
        edges[source][target] += 1
        if source in rank and target in rank and rank[target] > rank[source]:
            upward.append(f"engine/{relative}:{number}: {source} includes {target}, above it")

for source in sorted(folders, key=lambda f: (rank.get(f, len(ORDER)), f)):
    targets = ", ".join(f"{t} ({n})" for t, n in sorted(edges[source].items()))
    both = [t for t in edges[source] if source in edges[t]]
    line = f"{source} -> {targets or '(nothing)'}"
    if both:
        line += "   <-> " + ", ".join(sorted(both))
    print(line)

missing = sorted(folders - set(rank))
for name in missing:
    print(f"engine/{name} is not in the folder order (ORDER in scripts/include_graph.py)")
for line in upward:
    print(line)
if missing or upward:
    print(f"include graph: {len(upward)} include(s) reaching up, {len(missing)} folder(s) unplaced")
    sys.exit(1)
print(f"include graph: {len(folders)} folders, each including only folders below it")
