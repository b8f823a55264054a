#!/usr/bin/env python3
"""Writes a hand-made character in the 4.x export layout: Pirun.json, Pirun.atlas (premultiplied
page, one region packed turned and one with its whitespace stripped) and Pirun.png.

Eleven bones (hips, torso, neck-less head, two-bone arms, legs, an IK target for the right arm),
a body mesh weighted between hips and torso, a head mesh on the head bone, region limbs, eyes
that blink, and the menu's three animations (PirunIdle, PirunKlik1, PirunKlik2).

    python3 make_pirun.py OUTDIR         # writes OUTDIR/spine/Pirun.{json,atlas,png}
    python3 make_pirun.py OUTDIR bye     # the same character as the farewell scene's spine/bye.*,
                                         # its idle named "Bye" (for a shot on a plain background)
"""
import json
import math
import os
import struct
import sys
import zlib

PAGE = 512

# --- pictures: each a function of (u, v) in 0..1 over its own pixels, giving (r, g, b, a)


def clamp(x):
    return max(0.0, min(1.0, x))


def ellipse(cx, cy, rx, ry, colour, edge=(0.2, 0.1, 0.3), line=0.06):
    def f(u, v):
        d = math.hypot((u - cx) / rx, (v - cy) / ry)
        if d > 1:
            return None
        return edge if d > 1 - line / min(rx, ry) * 0.5 else colour
    return f


def rounded(colour, r=0.3, edge=(0.2, 0.1, 0.3), line=0.08, stripe=None):
    def f(u, v):
        x, y = abs(u - 0.5) * 2, abs(v - 0.5) * 2  # 0 centre .. 1 edge
        qx, qy = max(x - (1 - r), 0) / r, max(y - (1 - r), 0) / r
        d = math.hypot(qx, qy) if (qx > 0 and qy > 0) else max(qx, qy, 0) if (qx > 0 or qy > 0) else 0
        if x > 1 or y > 1 or d > 1:
            return None
        if d > 1 - line / r * 0.5 or x > 1 - line * 0.5 or y > 1 - line * 0.5:
            return edge
        if stripe and int(v * stripe) % 2 == 0:
            return tuple(c * 0.88 for c in colour)
        return colour
    return f


def body(u, v):
    # A pear: wide at the bottom (v = 1 at the bottom of the picture), a belly patch.
    w = 0.36 + 0.12 * (1 - abs(v - 0.62) / 0.62)
    x = abs(u - 0.5)
    if x > w or v < 0.02 or v > 0.98:
        return None
    if x > w - 0.025 or v < 0.04 or v > 0.96:
        return (0.2, 0.1, 0.3)
    if math.hypot((u - 0.5) / 0.26, (v - 0.62) / 0.24) < 1:
        return (0.98, 0.86, 0.62)
    return (0.95, 0.55, 0.22)


def head(u, v):
    d = math.hypot(u - 0.5, v - 0.5) * 2
    if d > 1:
        return None
    if d > 0.95:
        return (0.2, 0.1, 0.3)
    # two ears' tufts and a blush
    if math.hypot(u - 0.28, v - 0.7) < 0.09 or math.hypot(u - 0.72, v - 0.7) < 0.09:
        return (0.98, 0.55, 0.55)
    return (0.97, 0.66, 0.3)


def eyes(closed):
    def f(u, v):
        for cx in (0.25, 0.75):
            d = math.hypot((u - cx) / 0.2, (v - 0.5) / 0.45)
            if closed:
                if abs(v - 0.55) < 0.08 and abs(u - cx) < 0.17:
                    return (0.15, 0.08, 0.2)
                continue
            if d < 1:
                if math.hypot((u - cx - 0.04) / 0.07, (v - 0.4) / 0.16) < 1:
                    return (1, 1, 1)
                return (0.15, 0.08, 0.2) if d < 0.7 else (1, 1, 1)
        return None
    return f


PICTURES = [
    # name, width, height, drawing, packed turned, whitespace kept around (left, bottom, right, top)
    ("body", 160, 200, body, False, (0, 0, 0, 0)),
    ("head", 150, 150, head, False, (0, 0, 0, 0)),
    ("eyes", 120, 40, eyes(False), False, (10, 6, 10, 6)),  # stripped when packed
    ("eyes-closed", 120, 40, eyes(True), False, (0, 0, 0, 0)),
    ("arm", 100, 40, rounded((0.95, 0.55, 0.22), r=0.45), True, (0, 0, 0, 0)),  # packed turned
    ("forearm", 90, 36, rounded((0.97, 0.66, 0.3), r=0.45), False, (0, 0, 0, 0)),
    ("leg", 180, 56, rounded((0.55, 0.3, 0.6), r=0.45, stripe=0), False, (0, 0, 0, 0)),
    ("hand", 48, 48, ellipse(0.5, 0.5, 0.48, 0.48, (0.98, 0.86, 0.62)), False, (0, 0, 0, 0)),
]


def pack():
    """Shelf packing, 2 px apart; returns name -> (x, y, packed w, packed h)."""
    x = y = 2
    shelf = 0
    places = {}
    for name, w, h, _, turned, (l, b, r, t) in PICTURES:
        pw, ph = w - l - r, h - b - t
        if turned:
            pw, ph = ph, pw
        if x + pw + 2 > PAGE:
            x, y, shelf = 2, y + shelf + 2, 0
        places[name] = (x, y, pw, ph)
        x += pw + 2
        shelf = max(shelf, ph)
    return places


def page_png(places):
    px = bytearray(PAGE * PAGE * 4)
    for name, w, h, draw, turned, (l, b, r, t) in PICTURES:
        x0, y0, pw, ph = places[name]
        for j in range(ph):
            for i in range(pw):
                # page pixel -> upright picture pixel (ux from the left, uy from the top)
                if turned:  # stored turned 90° clockwise: upright x runs down the page
                    ux, uy = j, h - 1 - i
                else:
                    ux, uy = i + l, j + t
                c = draw((ux + 0.5) / w, (uy + 0.5) / h)
                if c is None:
                    continue
                k = ((y0 + j) * PAGE + x0 + i) * 4
                px[k:k + 4] = bytes([round(255 * clamp(c[0])), round(255 * clamp(c[1])), round(255 * clamp(c[2])), 255])
    # a soft edge: one pass of half alpha around each opaque pixel, stored premultiplied
    out = bytearray(px)
    for yy in range(1, PAGE - 1):
        for xx in range(1, PAGE - 1):
            k = (yy * PAGE + xx) * 4
            if px[k + 3]:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                n = ((yy + dy) * PAGE + xx + dx) * 4
                if px[n + 3]:
                    out[k:k + 4] = bytes([px[n] // 2, px[n + 1] // 2, px[n + 2] // 2, 128])
                    break
    raw = b"".join(b"\0" + bytes(out[y * PAGE * 4:(y + 1) * PAGE * 4]) for y in range(PAGE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", PAGE, PAGE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def atlas_text(places, base):
    lines = [base + ".png", f"size: {PAGE}, {PAGE}", "filter: Linear, Linear", "pma: true"]
    for name, w, h, _, turned, (l, b, r, t) in PICTURES:
        x, y, pw, ph = places[name]
        uw, uh = (ph, pw) if turned else (pw, ph)
        lines.append(name)
        lines.append(f"  bounds: {x}, {y}, {uw}, {uh}")
        if (l, b, r, t) != (0, 0, 0, 0):
            lines.append(f"  offsets: {l}, {b}, {w}, {h}")
        if turned:
            lines.append("  rotate: 90")
    return "\n".join(lines) + "\n"


# --- the skeleton, setup pose in world units with the feet at y = 0

HIP, TORSO, HEAD = (0, 200), (0, 300), (0, 450)


def hip_local(x, y):  # the hips point up: local x is world up, local y world left
    return y - HIP[1], -(x - HIP[0])


def torso_local(x, y):
    return y - TORSO[1], -(x - TORSO[0])


def head_local(x, y):
    return y - HEAD[1], -(x - HEAD[0])


def r(v):
    return round(v, 3)


def body_mesh():
    # A 3 × 5 grid over the body picture; rows low on the hips, high on the torso, between: both.
    cols, rows = 3, 5
    uvs, verts, tris = [], [], []
    x0, x1, y0, y1 = -115, 115, 170, 470
    for j in range(rows):
        for i in range(cols):
            u, v = i / (cols - 1), j / (rows - 1)
            x, y = x0 + (x1 - x0) * u, y1 - (y1 - y0) * v  # v down the picture
            uvs += [r(u), r(v)]
            w_torso = clamp((y - 240) / 140)
            infl = []
            if w_torso < 1:
                infl.append((1, hip_local(x, y), 1 - w_torso))
            if w_torso > 0:
                infl.append((2, torso_local(x, y), w_torso))
            verts.append(len(infl))
            for bone, (lx, ly), w in infl:
                verts += [bone, r(lx), r(ly), r(w)]
    for j in range(rows - 1):
        for i in range(cols - 1):
            a = j * cols + i
            tris += [a, a + 1, a + cols, a + 1, a + cols + 1, a + cols]
    return {"type": "mesh", "uvs": uvs, "triangles": tris, "vertices": verts, "hull": 2 * (cols + rows) - 4,
            "width": 230, "height": 300}


def head_mesh():
    # A fan of sixteen points round the centre, on the head bone alone.
    cx, cy, rad = 0, 545, 115
    uvs, verts = [0.5, 0.5], list(head_local(cx, cy))
    n = 16
    for k in range(n):
        a = 2 * math.pi * k / n
        uvs += [r(0.5 + 0.5 * math.cos(a)), r(0.5 - 0.5 * math.sin(a))]
        verts += [r(v) for v in head_local(cx + rad * math.cos(a), cy + rad * math.sin(a))]
    tris = []
    for k in range(n):
        tris += [0, 1 + k, 1 + (k + 1) % n]
    return {"type": "mesh", "uvs": uvs, "triangles": tris, "vertices": verts, "hull": n, "width": 230, "height": 230}


def skeleton():
    bones = [
        {"name": "root"},
        {"name": "hips", "parent": "root", "x": HIP[0], "y": HIP[1], "rotation": 90, "length": 100},
        {"name": "torso", "parent": "hips", "x": 100, "length": 150},
        {"name": "head", "parent": "torso", "x": 150, "length": 150, "inherit": "noScale"},
        {"name": "armL", "parent": "torso", "x": 120, "y": 105, "rotation": 140, "length": 90},
        {"name": "forearmL", "parent": "armL", "x": 90, "rotation": 20, "length": 80},
        {"name": "armR", "parent": "torso", "x": 120, "y": -105, "rotation": -140, "length": 90},
        {"name": "forearmR", "parent": "armR", "x": 90, "rotation": -20, "length": 80},
        {"name": "handTarget", "parent": "root", "x": 190, "y": 200},
        {"name": "legL", "parent": "hips", "y": 55, "rotation": 180, "length": 190},
        {"name": "legR", "parent": "hips", "y": -55, "rotation": 180, "length": 190},
    ]
    slots = [
        {"name": "legL", "bone": "legL", "attachment": "leg"},
        {"name": "legR", "bone": "legR", "attachment": "leg"},
        {"name": "armL", "bone": "armL", "attachment": "arm", "color": "e8e8e8ff"},
        {"name": "forearmL", "bone": "forearmL", "attachment": "forearm", "color": "e8e8e8ff"},
        {"name": "handL", "bone": "forearmL", "attachment": "hand"},
        {"name": "body", "bone": "hips", "attachment": "body"},
        {"name": "head", "bone": "head", "attachment": "head"},
        {"name": "eyes", "bone": "head", "attachment": "eyes"},
        {"name": "armR", "bone": "armR", "attachment": "arm"},
        {"name": "forearmR", "bone": "forearmR", "attachment": "forearm"},
        {"name": "handR", "bone": "forearmR", "attachment": "hand"},
    ]
    limb = lambda length, width, height: {"x": length / 2, "width": width, "height": height}
    eyes_at = head_local(0, 570)
    skin = {
        "legL": {"leg": limb(180, 200, 60)},
        "legR": {"leg": limb(180, 200, 60)},
        "armL": {"arm": limb(90, 110, 46)},
        "armR": {"arm": limb(90, 110, 46)},
        "forearmL": {"forearm": limb(80, 96, 40)},
        "forearmR": {"forearm": limb(80, 96, 40)},
        "handL": {"hand": {"x": 84, "width": 52, "height": 52}},
        "handR": {"hand": {"x": 84, "width": 52, "height": 52}},
        "body": {"body": body_mesh()},
        "head": {"head": head_mesh()},
        "eyes": {"eyes": {"x": r(eyes_at[0]), "y": r(eyes_at[1]), "rotation": -90, "width": 130, "height": 44},
                 "eyes-closed": {"x": r(eyes_at[0]), "y": r(eyes_at[1]), "rotation": -90, "width": 130, "height": 44}},
    }
    ease = lambda t0, v0, t1, v1: [r(t0 + (t1 - t0) / 3), v0, r(t1 - (t1 - t0) / 3), v1]  # slow in, slow out
    idle = {
        "bones": {
            "torso": {"rotate": [{"value": 0, "curve": ease(0, 0, 0.8, 5)}, {"time": 0.8, "value": 5, "curve": ease(0.8, 5, 1.6, 0)},
                                 {"time": 1.6, "value": 0}]},
            "head": {"rotate": [{"value": 0, "curve": ease(0, 0, 0.8, -8)}, {"time": 0.8, "value": -8, "curve": ease(0.8, -8, 1.6, 0)},
                                {"time": 1.6, "value": 0}]},
            "hips": {"translate": [{"curve": ease(0, 0, 0.8, 0) + ease(0, 0, 0.8, -10)}, {"time": 0.8, "y": -10},
                                   {"time": 1.6}],
                     "scale": [{}, {"time": 0.8, "x": 0.96, "y": 1.04}, {"time": 1.6}]},
            "armL": {"rotate": [{}, {"time": 0.8, "value": -15}, {"time": 1.6}]},
            "handTarget": {"translate": [{}, {"time": 0.8, "x": -10, "y": 25}, {"time": 1.6}]},
        },
        "slots": {"eyes": {"attachment": [{"name": "eyes"}, {"time": 1.2, "name": "eyes-closed"}, {"time": 1.3, "name": "eyes"}]}},
        "events": [{"time": 0.8, "name": "breath"}],
    }
    klik1 = {  # a hop with the arms up
        "bones": {
            "root": {"translate": [{"curve": ease(0, 0, 0.5, 0) + ease(0, 0, 0.5, 70)}, {"time": 0.5, "y": 70,
                                    "curve": ease(0.5, 0, 1.0, 0) + ease(0.5, 70, 1.0, 0)}, {"time": 1.0}, {"time": 1.2}]},
            "hips": {"scale": [{}, {"time": 0.15, "x": 1.1, "y": 0.88}, {"time": 0.5, "x": 0.94, "y": 1.08},
                               {"time": 1.0, "x": 1.08, "y": 0.9}, {"time": 1.2}]},
            "armL": {"rotate": [{}, {"time": 0.4, "value": -110}, {"time": 1.0}]},
            "handTarget": {"translate": [{}, {"time": 0.4, "x": -40, "y": 380}, {"time": 1.0}]},
        },
        "ik": {"armR": [{"mix": 1, "softness": 0}, {"time": 0.4, "mix": 1, "softness": 20}, {"time": 1.0, "mix": 1}]},
        "slots": {"eyes": {"attachment": [{"time": 0.1, "name": "eyes-closed"}, {"time": 0.9, "name": "eyes"}]}},
    }
    klik2 = {  # a wave, stepped, and a blush on the body
        "bones": {
            "armL": {"rotate": [{}, {"time": 0.2, "value": -150, "curve": "stepped"}, {"time": 0.5, "value": -120},
                                {"time": 0.8, "value": -150}, {"time": 1.1, "value": -120}, {"time": 1.4}]},
            "forearmL": {"rotate": [{}, {"time": 0.5, "value": 40}, {"time": 0.8, "value": -10}, {"time": 1.1, "value": 40},
                                    {"time": 1.4}]},
            "head": {"shear": [{}, {"time": 0.7, "x": 6, "y": -6}, {"time": 1.4}]},
        },
        "slots": {"body": {"rgba": [{"color": "ffffffff"}, {"time": 0.7, "color": "ffc0c0ff"}, {"time": 1.4, "color": "ffffffff"}]}},
        "drawOrder": [{"time": 0.2, "offsets": [{"slot": "armL", "offset": 6}, {"slot": "forearmL", "offset": 6},
                                                {"slot": "handL", "offset": 6}]},
                      {"time": 1.3}],
    }
    return {
        "skeleton": {"hash": "hand-made", "spine": "4.2.22", "x": -200, "y": 0, "width": 400, "height": 660,
                     "images": "./images/", "audio": ""},
        "bones": bones,
        "slots": slots,
        "ik": [{"name": "armR", "bones": ["armR", "forearmR"], "target": "handTarget", "bendPositive": False}],
        "skins": [{"name": "default", "attachments": skin}],
        "events": {"breath": {}},
        "animations": {"PirunIdle": idle, "PirunKlik1": klik1, "PirunKlik2": klik2},
    }


def main():
    out = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)), "spine")
    base = sys.argv[2] if len(sys.argv) > 2 else "Pirun"
    os.makedirs(out, exist_ok=True)
    places = pack()
    doc = skeleton()
    if base == "bye":
        doc["animations"]["Bye"] = doc["animations"].pop("PirunIdle")
        doc["bones"][0]["y"] = -220  # the farewell scene stands it higher than its whole height
    with open(os.path.join(out, base + ".json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    with open(os.path.join(out, base + ".atlas"), "w") as f:
        f.write(atlas_text(places, base))
    with open(os.path.join(out, base + ".png"), "wb") as f:
        f.write(page_png(places))


if __name__ == "__main__":
    main()
