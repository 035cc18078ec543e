#!/usr/bin/env python3
"""Writes content/models.json: the game's low-poly models, built from boxes, cylinders, cones,
balls and wedges. Run it after changing a model here; the game reads only the JSON.

Axes: +x right, +y up, +z forward. A model's origin is where its object stands: the centre of
its collider for bodies (barrels, cars, the goose), the ground for scenery (trees, lamps).
"""
import json
import math
import os

MATERIALS = {
    "grass": "#86b35a",
    "grass_dark": "#6f9d4a",
    "asphalt": "#5d5a63",
    "road_line": "#e9dcb8",
    "kerb": "#d8d2c4",
    "wall_cream": "#f0dcb2",
    "wall_peach": "#e9b38a",
    "wall_terracotta": "#d98a5f",
    "wall_sage": "#b9c99a",
    "roof_red": "#b4513c",
    "roof_slate": "#5f6b7a",
    "window": "#4d6f8f",
    "door": "#7a4b30",
    "barrel_wood": "#a5632f",
    "barrel_band": "#4b4646",
    "crate_wood": "#caa060",
    "crate_edge": "#8f6838",
    "container_yellow": "#f3c130",
    "container_rib": "#d29a1d",
    "car_red": "#d8453a",
    "car_blue": "#3f7fc6",
    "car_glass": "#2f3e50",
    "tyre": "#2a2828",
    "headlight": {"color": "#fff0b8", "glow": 1.0},
    "goose_white": "#f7f4ec",
    "goose_wing": "#e9e4d8",
    "goose_orange": "#f29a2e",
    "goose_eye": "#1c1c1c",
    "trunk": "#7b5333",
    "leaves": "#4f9b48",
    "leaves_light": "#6fb352",
    "lamp_pole": "#4a505a",
    "lamp_light": {"color": "#ffe7a0", "glow": 1.0},
    "blast_outer": {"color": "#ff9338", "glow": 0.7},
    "blast_core": {"color": "#fff2b3", "glow": 1.0},
    "smoke": "#8a817b",
    # What a car or container looks like after its first counted hit: dented and scorched.
    "car_red_dented": "#8e2f27",
    "car_blue_dented": "#2a5283",
    "container_yellow_dented": "#a88422",
    "flame_outer": {"color": "#ff6a1a", "glow": 1.0},
    "flame_inner": {"color": "#ffd24a", "glow": 1.0},
    "ring": {"color": "#3cc3ea", "glow": 0.55},
    "zone": {"color": "#7fd35c", "glow": 0.45},
    "warning": {"color": "#ff3b30", "glow": 0.6},
    "wall_stone": "#b7ada0",
    "water": {"color": "#7cc8f2", "glow": 0.35},
}


def box(size, pos=(0, 0, 0), rot=(0, 0, 0), slot=0):
    return {"shape": "box", "size": list(size), "position": list(pos), "rotation": list(rot),
            "slot": slot}


def cyl(size, pos=(0, 0, 0), rot=(0, 0, 0), slot=0, sides=10, top=1.0):
    s = {"shape": "cylinder", "size": list(size), "position": list(pos), "rotation": list(rot),
         "slot": slot, "sides": sides}
    if top != 1.0:
        s["top"] = top
    return s


def cone(size, pos=(0, 0, 0), rot=(0, 0, 0), slot=0, sides=8):
    return {"shape": "cone", "size": list(size), "position": list(pos), "rotation": list(rot),
            "slot": slot, "sides": sides}


def ball(size, pos=(0, 0, 0), rot=(0, 0, 0), slot=0, sides=8):
    return {"shape": "sphere", "size": list(size), "position": list(pos), "rotation": list(rot),
            "slot": slot, "sides": sides}


def wedge(size, pos=(0, 0, 0), rot=(0, 0, 0), slot=0):
    return {"shape": "wedge", "size": list(size), "position": list(pos), "rotation": list(rot),
            "slot": slot}


def model(slots, *parts):
    return {"slots": slots, "parts": list(parts)}


def part(name, shapes, pivot=None, parent=None):
    p = {"name": name, "shapes": shapes}
    if pivot is not None:
        p["pivot"] = list(pivot)
    if parent is not None:
        p["parent"] = parent
    return p


def r(v):
    return round(v, 4)


def goose():
    # Collider 1.0 x 1.2 x 1.6 centred on the origin: feet at y = -0.6, beak towards +z.
    body = [
        ball((0.82, 0.6, 1.2), (0, -0.02, -0.05), (-6, 0, 0), sides=12),
        ball((0.6, 0.46, 0.62), (0, -0.08, 0.3), sides=10),  # breast
        cone((0.42, 0.5, 0.26), (0, 0.08, -0.68), (-115, 0, 0), sides=6),  # tail
    ]
    neck = [cyl((0.26, 0.62, 0.26), (0, 0.42, 0.4), (14, 0, 0), sides=8, top=0.8)]
    head = [
        ball((0.32, 0.3, 0.42), (0, 0.78, 0.5), sides=10),
        cone((0.17, 0.32, 0.13), (0, 0.74, 0.8), (90, 0, 0), slot=1, sides=6),
        ball((0.07, 0.08, 0.07), (0.14, 0.83, 0.56), slot=2, sides=6),
        ball((0.07, 0.08, 0.07), (-0.14, 0.83, 0.56), slot=2, sides=6),
    ]

    def wing(side):
        # Folded along the body, the tip reaching past the tail.
        return [
            ball((0.14, 0.36, 0.92), (side * 0.38, 0.06, -0.12), (-8, 0, side * -10), slot=3,
                 sides=10),
            cone((0.12, 0.42, 0.22), (side * 0.3, 0.16, -0.68), (-100, 0, 0), slot=3, sides=5),
        ]

    def leg(side):
        return [
            cyl((0.08, 0.34, 0.08), (side * 0.18, -0.44, 0.04), slot=1, sides=6),
            wedge((0.24, 0.05, 0.3), (side * 0.18, -0.585, 0.14), (0, 0, 0), slot=1),
        ]

    m = model(["goose_white", "goose_orange", "goose_eye", "goose_wing"],
                 part("body", body),
                 part("neck", neck, pivot=(0, 0.15, 0.36)),
                 part("head", head, pivot=(0, 0.7, 0.46), parent="neck"),
                 part("wingL", wing(-1), pivot=(-0.36, 0.14, 0.25)),
                 part("wingR", wing(1), pivot=(0.36, 0.14, 0.25)),
                 part("legL", leg(-1), pivot=(-0.18, -0.28, 0.04)),
                 part("legR", leg(1), pivot=(0.18, -0.28, 0.04)))

    def swing(amount, offset=0.0):
        # A leg swinging forward and back about its hip once per clip.
        return [[r(t / 8), [r(amount * math.sin(2 * math.pi * (t / 8 + offset))), 0, 0]]
                for t in range(9)]

    def flap(amount, side, times=2):
        keys = []
        for t in range(9):
            a = amount * 0.5 * (1 - math.cos(2 * math.pi * times * t / 8))
            keys.append([r(t / 8), [0, 0, r(side * a)]])
        return keys

    m["clips"] = {
        # The controller's names: walking, running (the second walk), eating, flapping.
        "Walk": {"legL": swing(28), "legR": swing(28, 0.5),
                 "neck": [[0, [4, 0, 0]], [0.25, [-4, 0, 0]], [0.5, [4, 0, 0]], [0.75, [-4, 0, 0]],
                          [1, [4, 0, 0]]]},
        "Walk (1)": {"legL": swing(42), "legR": swing(42, 0.5),
                     "neck": [[0, [22, 0, 0]], [1, [22, 0, 0]]],
                     "wingL": flap(-25, 1, 2), "wingR": flap(25, 1, 2)},
        "IdleEat": {"neck": [[0, [0, 0, 0]], [0.3, [75, 0, 0]], [0.7, [75, 0, 0]], [1, [0, 0, 0]]],
                    "head": [[0, [0, 0, 0]], [0.3, [20, 0, 0]], [0.7, [20, 0, 0]], [1, [0, 0, 0]]]},
        "IdleFlapWings": {"wingL": flap(-70, 1), "wingR": flap(70, 1),
                          "neck": [[0, [-10, 0, 0]], [1, [-10, 0, 0]]]},
    }
    return m


def barrel():
    # Capsule 0.9 wide, 1.2 tall, centred.
    shapes = [cyl((0.86, 1.16, 0.86), sides=12),
              cyl((0.82, 0.1, 0.82), (0, 0.6, 0), sides=12, slot=1)]
    for y in (-0.38, 0.38):
        shapes.append(cyl((0.9, 0.09, 0.9), (0, y, 0), sides=12, slot=1))
    return model(["barrel_wood", "barrel_band"], part("body", shapes))


def crate():
    s = 0.8
    shapes = [box((s * 0.96, s * 0.96, s * 0.96))]
    e = 0.07
    for x in (-1, 1):
        for z in (-1, 1):
            shapes.append(box((e * 1.4, s, e * 1.4), (x * (s / 2 - e / 2), 0, z * (s / 2 - e / 2)),
                              slot=1))
    for y in (-1, 1):
        for x in (-1, 1):
            shapes.append(box((e * 1.4, e * 1.4, s), (x * (s / 2 - e / 2), y * (s / 2 - e / 2), 0),
                              slot=1))
        for z in (-1, 1):
            shapes.append(box((s, e * 1.4, e * 1.4), (0, y * (s / 2 - e / 2), z * (s / 2 - e / 2)),
                              slot=1))
    shapes.append(box((s * 0.98, e, s * 0.98 * 1.35), (0, 0, 0), (0, 0, 0), slot=1))
    shapes[-1] = box((e, s * 1.25, e * 1.2), (s / 2 - 0.01, 0, 0), (45, 0, 0), slot=1)
    shapes.append(box((e, s * 1.25, e * 1.2), (-s / 2 + 0.01, 0, 0), (45, 0, 0), slot=1))
    return model(["crate_wood", "crate_edge"], part("body", shapes))


def container():
    # Collider 2.5 x 2.5 x 6, centred.
    shapes = [box((2.4, 2.4, 5.9))]
    for i in range(9):
        z = -2.6 + i * 0.65
        for x in (-1.22, 1.22):
            shapes.append(box((0.08, 2.3, 0.18), (x, 0, z), slot=1))
    shapes.append(box((2.5, 0.12, 6.0), (0, 1.2, 0), slot=1))
    shapes.append(box((2.5, 0.12, 6.0), (0, -1.2, 0), slot=1))
    for x in (-0.45, 0.45):
        shapes.append(box((0.06, 2.2, 0.08), (x, 0, 2.96), slot=1))
    return model(["container_yellow", "container_rib"], part("body", shapes))


def car(large):
    # Collider 2.0 x 1.5 x 4.0 centred: wheels touch y = -0.75.
    w, l = (1.9, 3.9) if large else (1.7, 3.3)
    body_h = 0.6 if large else 0.55
    y0 = -0.75 + 0.3
    shapes = [box((w, body_h, l), (0, y0 + body_h / 2, 0))]
    cab_l = l * (0.62 if large else 0.55)
    cab_h = 0.55 if large else 0.5
    cab_z = -0.1 * l if large else -0.05 * l
    cab_y = y0 + body_h + cab_h / 2
    shapes.append(box((w * 0.92, cab_h, cab_l), (0, cab_y, cab_z), slot=0))
    shapes.append(box((w * 0.94, cab_h * 0.7, cab_l * 0.9), (0, cab_y + 0.02, cab_z), slot=1))
    shapes.append(box((w * 0.86, cab_h * 0.72, cab_l * 1.02), (0, cab_y + 0.02, cab_z), slot=1))
    for x in (-1, 1):
        for z in (-1, 1):
            shapes.append(cyl((0.62, 0.28, 0.62), (x * (w / 2 - 0.12), -0.44, z * l * 0.3),
                              (0, 0, 90), slot=2, sides=10))
    for x in (-1, 1):
        shapes.append(box((0.34, 0.16, 0.06), (x * (w / 2 - 0.3), y0 + body_h * 0.65, l / 2), slot=3))
        shapes.append(box((0.3, 0.14, 0.06), (x * (w / 2 - 0.3), y0 + body_h * 0.65, -l / 2),
                          slot=3))
    shapes.append(box((w * 1.02, 0.14, 0.12), (0, y0 + 0.08, l / 2), slot=2))
    shapes.append(box((w * 1.02, 0.14, 0.12), (0, y0 + 0.08, -l / 2), slot=2))
    return model(["car_red" if large else "car_blue", "car_glass", "tyre", "headlight"],
                 part("body", shapes))


def building(style):
    # A unit cell (x, z from -0.5 to 0.5; y from -0.5 to 0.5, the object's centre); the renderer's
    # scale makes it the building's size. Windows sit in rows on every side.
    shapes = [box((1, 1, 1))]
    rows, cols = 3, 3
    for rr in range(rows):
        y = -0.5 + (rr + 0.65) / (rows + 0.3)
        for c in range(cols):
            t = -0.5 + (c + 0.5) / cols
            if rr == 0 and c == 1:
                shapes.append(box((0.16, 0.22, 0.02), (t, -0.39, 0.5), slot=2))
                shapes.append(box((0.02, 0.22, 0.16), (0.5, -0.39, t), slot=2))
                continue
            shapes.append(box((0.14, 0.13, 0.02), (t, y, 0.5), slot=1))
            shapes.append(box((0.14, 0.13, 0.02), (t, y, -0.5), slot=1))
            shapes.append(box((0.02, 0.13, 0.14), (0.5, y, t), slot=1))
            shapes.append(box((0.02, 0.13, 0.14), (-0.5, y, t), slot=1))
    if style == "roof":
        shapes.append(wedge((1.06, 0.3, 1.06), (0, 0.65, 0), slot=3))
    else:
        shapes.append(box((1.04, 0.04, 1.04), (0, 0.52, 0), slot=3))
        shapes.append(box((0.2, 0.08, 0.2), (0.2, 0.58, -0.15), slot=3))
    return model(["wall_cream", "window", "door", "roof_red" if style == "roof" else "roof_slate"],
                 part("body", shapes))


def ground():
    # Grass to the walls, 190 m square, its top at y = 0.
    return model(["grass", "grass_dark"], part("body", [box((190, 0.2, 190), (0, -0.1, 0))]))


def road():
    # A 1 m length of an 8 m road along z (scale z for the length), just above the grass: a
    # centre line and two edge lines.
    shapes = [box((8, 0.04, 1), (0, 0.02, 0)),
              box((0.18, 0.01, 1), (0, 0.045, 0), slot=1),
              box((0.12, 0.01, 1), (3.7, 0.045, 0), slot=2),
              box((0.12, 0.01, 1), (-3.7, 0.045, 0), slot=2)]
    return model(["asphalt", "road_line", "kerb"], part("body", shapes))


def wall():
    return model(["wall_stone"], part("body", [box((1, 1, 1))]))


def tree():
    shapes = [cyl((0.35, 2.0, 0.35), (0, 1.0, 0), sides=6),
              cone((2.4, 2.4, 2.4), (0, 2.8, 0), slot=1, sides=7),
              cone((1.9, 2.0, 1.9), (0, 3.9, 0), slot=2, sides=7),
              cone((1.3, 1.6, 1.3), (0, 4.9, 0), slot=1, sides=7)]
    return model(["trunk", "leaves", "leaves_light"], part("body", shapes))


def lamp():
    shapes = [cyl((0.3, 0.3, 0.3), (0, 0.15, 0), sides=6),
              cyl((0.14, 4.2, 0.14), (0, 2.2, 0), sides=6),
              box((0.1, 0.1, 1.0), (0, 4.25, 0.45)),
              box((0.4, 0.14, 0.5), (0, 4.2, 0.9)),
              box((0.32, 0.06, 0.4), (0, 4.11, 0.9), slot=1)]
    return model(["lamp_pole", "lamp_light"], part("body", shapes))


def explosion():
    # A burst about 5 m across around the origin: a hot core, spikes of flame, smoke puffs on top.
    k = 1.7
    shapes = [ball((1.6 * k, 1.5 * k, 1.6 * k), (0, 0.2 * k, 0), slot=1, sides=8),
              ball((2.4 * k, 2.0 * k, 2.4 * k), (0, 0.3 * k, 0), slot=0, sides=7)]
    for i in range(8):
        a = i * 45 + 20
        tilt = 50 if i % 2 else 70
        shapes.append(cone((0.7 * k, 1.9 * k, 0.7 * k),
                           (0.9 * k * math.cos(math.radians(a)), 0.6 * k,
                            0.9 * k * math.sin(math.radians(a))),
                           (tilt * math.sin(math.radians(a)), 0, -tilt * math.cos(math.radians(a))),
                           slot=0, sides=5))
    for i in range(4):
        a = i * 90 + 30
        shapes.append(ball((0.8 * k, 0.7 * k, 0.8 * k),
                           (0.8 * k * math.cos(math.radians(a)), 1.55 * k,
                            0.8 * k * math.sin(math.radians(a))), slot=2, sides=6))
    shapes.append(ball((1.1 * k, 0.9 * k, 1.1 * k), (0, 1.75 * k, 0), slot=2, sides=7))
    return model(["blast_outer", "blast_core", "smoke"], part("body", shapes))


def fire():
    shapes = [cone((1.2, 1.8, 1.2), (0, 0.9, 0), slot=0, sides=6),
              cone((0.7, 1.2, 0.7), (0, 0.6, 0), slot=1, sides=6)]
    for i in range(5):
        a = math.radians(i * 72 + 15)
        shapes.append(cone((0.55, 1.1, 0.55), (0.5 * math.cos(a), 0.55, 0.5 * math.sin(a)),
                           (12 * math.sin(a), 0, -12 * math.cos(a)), slot=0, sides=5))
    shapes.append(box((1.4, 0.12, 0.25), (0, 0.06, 0), (0, 30, 0), slot=2))
    shapes.append(box((1.4, 0.12, 0.25), (0, 0.06, 0), (0, -30, 0), slot=2))
    return model(["flame_outer", "flame_inner", "trunk"], part("body", shapes))


def ring():
    # A standing hoop 3 m across, its centre 1.8 m up, facing along z.
    shapes = []
    n = 14
    for i in range(n):
        a = 2 * math.pi * i / n
        shapes.append(box((0.25, 2 * math.pi * 1.5 / n + 0.05, 0.25),
                          (r(1.5 * math.cos(a)), r(1.8 + 1.5 * math.sin(a)), 0),
                          (0, 0, r(math.degrees(a))), slot=0))
    return model(["ring"], part("body", shapes))


def zone():
    # A flat disc 4 m across on the ground with a rim of posts.
    shapes = [cyl((4.0, 0.05, 4.0), (0, 0.03, 0), sides=16)]
    for i in range(8):
        a = 2 * math.pi * i / 8
        shapes.append(cyl((0.15, 0.8, 0.15), (r(2 * math.cos(a)), 0.4, r(2 * math.sin(a))), sides=5))
    return model(["zone"], part("body", shapes))


def water_drop():
    # One drop of a spray, 12 cm across: particle systems draw one per particle.
    return model(["water"], part("body", [ball((0.12, 0.14, 0.12), sides=4)]))


def main():
    models = {
        "goose": goose(),
        "barrel": barrel(),
        "crate": crate(),
        "container": container(),
        "car_large": car(True),
        "car_small": car(False),
        "building_roof": building("roof"),
        "building_flat": building("flat"),
        "ground": ground(),
        "road": road(),
        "wall": wall(),
        "tree": tree(),
        "lamp_post": lamp(),
        "explosion": explosion(),
        "fire": fire(),
        "checkpoint_ring": ring(),
        "zone_marker": zone(),
        "water_drop": water_drop(),
    }
    doc = {
        "//": "Made by scripts/make_models.py; edit the script, not this file.",
        "materials": {k: (v if isinstance(v, dict) else v) for k, v in MATERIALS.items()},
        "models": models,
    }
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "content", "models.json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
