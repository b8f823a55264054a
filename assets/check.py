#!/usr/bin/python3
"""Checks a generated asset kit against its manifest.

    check.py --manifest assets/manifest.json --dir BUILD/assets            every entry written and readable
    check.py --manifest assets/manifest.json --dir BUILD/assets --repeat   a fresh generation gives the same bytes

Reads the outputs with their own small parsers (plist, atlas, Ogg pages) rather than the generator's
writers, so a fault in a writer shows here.
"""

import argparse
import json
import os
import plistlib
import re
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402  (its manifest reader, so both agree on the format)


class Problems:
    def __init__(self):
        self.items = []
        self.checked = 0

    def add(self, where, text):
        self.items.append(f"{where}: {text}")


def _pair(text, pattern):
    m = re.fullmatch(pattern, text or "")
    return tuple(int(v) for v in m.groups()) if m else None


def image_size(path):
    with Image.open(path) as im:
        im.load()
        return im.size


def check_pack(p, root, pack, frames):
    where = f"tpack/{pack}"
    plist_path = os.path.join(root, "tpack", pack + ".plist")
    try:
        with open(plist_path, "rb") as f:
            doc = plistlib.load(f, fmt=plistlib.FMT_XML)
    except Exception as e:  # any parse failure is the finding
        p.add(where + ".plist", f"not a readable XML property list ({e})")
        return
    meta = doc.get("metadata", {})
    if meta.get("format") != 2:
        p.add(where, f"metadata format is {meta.get('format')!r}, not 2")
    tex = meta.get("textureFileName")
    if tex != pack + ".png" or meta.get("realTextureFileName") != tex:
        p.add(where, f"texture file named {tex!r}")
    sheet = os.path.join(root, "tpack", pack + ".png")
    try:
        W, H = image_size(sheet)
        img = Image.open(sheet).convert("RGBA")
    except Exception as e:
        p.add(where + ".png", f"sheet not readable ({e})")
        return
    if _pair(meta.get("size"), r"\{(\d+),(\d+)\}") != (W, H):
        p.add(where, f"metadata size {meta.get('size')!r} but the sheet is {W}x{H}")
    got = doc.get("frames", {})
    for name in sorted(set(frames) - set(got)):
        p.add(where, f"frame {name} missing")
    for name in sorted(set(got) - set(frames)):
        p.add(where, f"frame {name} is not in the manifest")
    rects = []
    for name, (w, h, _) in frames.items():
        f = got.get(name)
        if f is None:
            continue
        r = _pair(f.get("frame"), r"\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}")
        if r is None or r[2:] != (w, h):
            p.add(where, f"{name}: frame {f.get('frame')!r}, manifest says {w}x{h}")
            continue
        if f.get("rotated") is not False or f.get("offset") != "{0,0}" or \
           f.get("sourceSize") != "{%d,%d}" % (w, h) or f.get("sourceColorRect") != "{{0,0},{%d,%d}}" % (w, h):
            p.add(where, f"{name}: rotated/offset/sourceSize/sourceColorRect not those of an untrimmed frame")
        x, y = r[0], r[1]
        if x + w > W or y + h > H:
            p.add(where, f"{name}: {r} lies outside the {W}x{H} sheet")
            continue
        if img.getpixel((x + w // 2, y + h // 2))[3] == 0:
            p.add(where, f"{name}: nothing drawn at the frame's centre")
        for other, (ox, oy, ow, oh) in rects:
            if x < ox + ow and ox < x + w and y < oy + oh and oy < y + h:
                p.add(where, f"{name} overlaps {other} on the sheet")
        rects.append((name, (x, y, w, h)))
    p.checked += 1


def check_picture(p, root, name, value):
    w, h, _ = value
    try:
        size = image_size(os.path.join(root, name))
    except Exception as e:
        p.add(name, f"not readable ({e})")
        return
    if size != (w, h):
        p.add(name, f"is {size[0]}x{size[1]}, manifest says {w}x{h}")
    p.checked += 1


def parse_atlas(text):
    """Pages of a text atlas: [{name, size, regions: {name: (x, y, w, h)}}], either field spelling."""
    pages, page, region = [], None, None
    for raw in text.splitlines():
        line = raw.strip()
        if not line:
            page = region = None
            continue
        if ":" in line:
            key, value = (s.strip() for s in line.split(":", 1))
            nums = [int(v) for v in value.split(",")] if re.fullmatch(r"[-\d, ]+", value) else None
            target = region if region is not None else page
            if target is None:
                raise ValueError(f"field before a page: {line}")
            if key == "bounds" and nums and len(nums) == 4:
                target["xy"], target["size"] = nums[:2], nums[2:]
            elif key in ("xy", "size") and nums and len(nums) == 2:
                target[key] = nums
            continue
        if page is None:
            page = {"name": line, "regions": {}}
            pages.append(page)
        else:
            region = {}
            page["regions"][line] = region
    for page in pages:
        for name, r in page["regions"].items():
            if "xy" not in r or "size" not in r:
                raise ValueError(f"region {name} has no position and size")
            page["regions"][name] = tuple(r["xy"] + r["size"])
    return pages


def _key_times(node):
    if isinstance(node, list):
        for k in node:
            if isinstance(k, dict):
                yield float(k.get("time", 0))
                yield from _key_times({kk: vv for kk, vv in k.items() if kk != "time"})
    elif isinstance(node, dict):
        for v in node.values():
            yield from _key_times(v)


def check_skeleton(p, root, name, sk):
    try:
        with open(os.path.join(root, name + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
    except Exception as e:
        p.add(name + ".json", f"not valid JSON ({e})")
        return
    s = doc.get("skeleton", {})
    for field in ("hash", "spine", "x", "y", "width", "height", "images"):
        if field not in s:
            p.add(name + ".json", f"skeleton.{field} missing")
    bx, by, bw, bh = sk["bounds"]
    if [s.get("x"), s.get("y"), s.get("width"), s.get("height")] != [bx, by, bw, bh]:
        p.add(name + ".json", f"bounds {[s.get('x'), s.get('y'), s.get('width'), s.get('height')]}, manifest says {sk['bounds']}")
    bones = doc.get("bones", [])
    if not bones or bones[0].get("name") != "root" or [bones[0].get("x"), bones[0].get("y")] != list(sk["root"]):
        p.add(name + ".json", "the first bone is not root at its setup position")
    skins = doc.get("skins")
    default = next((s for s in skins if s.get("name") == "default"), None) if isinstance(skins, list) else None
    if default is None:
        p.add(name + ".json", "no default skin in the skins array")
        return
    atts = default.get("attachments", {})
    slots = {s.get("name"): s for s in doc.get("slots", [])}
    if list(slots) != list(sk["slots"]):
        p.add(name + ".json", f"slots {list(slots)}, manifest says {list(sk['slots'])}")
    for slot, setup in sk["slots"].items():
        if slot in slots and slots[slot].get("attachment") != setup:
            p.add(name + ".json", f"slot {slot} starts with {slots[slot].get('attachment')!r}, not {setup!r}")
    for att, a in sk["attachments"].items():
        got = atts.get(a["slot"], {}).get(att)
        if got is None or [got.get("width"), got.get("height")] != a["size"]:
            p.add(name + ".json", f"attachment {a['slot']}/{att} missing or not {a['size']}")
    anims = doc.get("animations", {})
    if set(anims) != set(sk["animations"]):
        p.add(name + ".json", f"animations {sorted(anims)}, manifest says {sorted(sk['animations'])}")
    for anim, d in sk["animations"].items():
        times = list(_key_times(anims.get(anim, {})))
        if not times or abs(max(times) - d) > 1e-6:
            p.add(name + ".json", f"{anim}: last key at {max(times) if times else None}, duration is {d}")

    try:
        with open(os.path.join(root, name + ".atlas"), encoding="utf-8") as f:
            pages = parse_atlas(f.read())
    except Exception as e:
        p.add(name + ".atlas", f"not readable ({e})")
        return
    if len(pages) != 1:
        p.add(name + ".atlas", f"{len(pages)} pages, expected 1")
        return
    page = pages[0]
    folder = os.path.dirname(os.path.join(root, name))
    try:
        W, H = image_size(os.path.join(folder, page["name"]))
    except Exception as e:
        p.add(name + ".atlas", f"page {page['name']} not readable ({e})")
        return
    if set(page["regions"]) != set(sk["attachments"]):
        p.add(name + ".atlas", f"regions {sorted(page['regions'])} are not the attachments {sorted(sk['attachments'])}")
    for att, (x, y, w, h) in page["regions"].items():
        a = sk["attachments"].get(att)
        if a and [w, h] != a["size"]:
            p.add(name + ".atlas", f"{att} is {w}x{h}, manifest says {a['size']}")
        if x + w > W or y + h > H:
            p.add(name + ".atlas", f"{att} lies outside the {W}x{H} page")
    p.checked += 1


def ogg_duration(data):
    """Seconds of a single-stream Ogg Vorbis file, from its identification header and last granule."""
    pos, rate, granule = 0, None, None
    while pos < len(data):
        if data[pos:pos + 4] != b"OggS":
            raise ValueError(f"no page at byte {pos}")
        granule = struct.unpack_from("<q", data, pos + 6)[0]
        nseg = data[pos + 26]
        lacing = data[pos + 27:pos + 27 + nseg]
        body = pos + 27 + nseg
        if rate is None:
            if data[body:body + 7] != b"\x01vorbis":
                raise ValueError("first packet is not a Vorbis identification header")
            rate = struct.unpack_from("<I", data, body + 12)[0]
        pos = body + sum(lacing)
    if not rate or granule is None or granule < 0:
        raise ValueError("no sample rate or final granule")
    return granule / rate


def check_sound(p, root, name, value):
    path = os.path.join(root, name + ".ogg")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        p.add(name + ".ogg", str(e))
        return
    if not data.startswith(b"OggS"):
        p.add(name + ".ogg", "does not start with OggS")
        return
    try:
        seconds = ogg_duration(data)
    except ValueError as e:
        p.add(name + ".ogg", str(e))
        return
    if abs(seconds - value[1]) > 0.002:
        p.add(name + ".ogg", f"lasts {seconds:.3f} s, manifest says {value[1]}")
    p.checked += 1


def check_font(p, root, dest, src):
    try:
        with open(os.path.join(root, dest), "rb") as f:
            head = f.read(4)
    except OSError as e:
        p.add(dest, str(e))
        return
    if head not in (b"\x00\x01\x00\x00", b"true", b"OTTO"):
        p.add(dest, "not a TrueType/OpenType font")
    p.checked += 1


def expected_files(manifest):
    files = set()
    for pack in manifest["packs"]:
        files |= {f"tpack/{pack}.plist", f"tpack/{pack}.png"}
    files |= set(manifest["pictures"])
    for name in manifest["skeletons"]:
        files |= {name + ".json", name + ".atlas", name + ".png"}
    files |= {n + ".ogg" for n in manifest["sounds"]}
    files |= set(manifest["fonts"])
    return files


# The kit folder is also CMake's binary folder of assets/, so CMake's own files live there too.
NOT_KIT = {generate.CACHE_NAME, generate.STAMP_NAME, "CTestTestfile.cmake", "cmake_install.cmake", "Makefile"}


def kit_files(root):
    out = set()
    for folder, dirs, names in os.walk(root):
        if folder == root and "CMakeFiles" in dirs:
            dirs.remove("CMakeFiles")
        for n in names:
            rel = os.path.relpath(os.path.join(folder, n), root).replace(os.sep, "/")
            if rel not in NOT_KIT:
                out.add(rel)
    return out


def check_kit(manifest, root):
    p = Problems()
    for pack, frames in manifest["packs"].items():
        check_pack(p, root, pack, frames)
    for name, value in manifest["pictures"].items():
        check_picture(p, root, name, value)
    for name, sk in manifest["skeletons"].items():
        check_skeleton(p, root, name, sk)
    for name, value in manifest["sounds"].items():
        check_sound(p, root, name, value)
    for dest, src in manifest["fonts"].items():
        check_font(p, root, dest, src)
    for stray in sorted(kit_files(root) - expected_files(manifest)):
        p.add(stray, "in the kit but not in the manifest")
    return p


def check_repeat(manifest_path, root):
    p = Problems()
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(os.path.dirname(os.path.abspath(__file__)), "generate.py")
        run = subprocess.run([sys.executable, gen, "--manifest", manifest_path, "--out", tmp, "--no-cache"],
                             capture_output=True, text=True)
        if run.returncode != 0:
            p.add("generate.py", run.stderr.strip())
            return p
        fresh, built = kit_files(tmp), kit_files(root)
        for rel in sorted(fresh ^ built):
            p.add(rel, "only in " + ("the fresh run" if rel in fresh else "the build's kit"))
        for rel in sorted(fresh & built):
            with open(os.path.join(tmp, rel), "rb") as a, open(os.path.join(root, rel), "rb") as b:
                if a.read() != b.read():
                    p.add(rel, "differs between two generations")
            p.checked += 1
    return p


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--dir", required=True)
    ap.add_argument("--repeat", action="store_true")
    args = ap.parse_args(argv)
    try:
        manifest = generate.load_manifest(args.manifest)
    except generate.ManifestError as e:
        print(f"assets: manifest: {e}")
        return 1
    p = check_repeat(args.manifest, args.dir) if args.repeat else check_kit(manifest, args.dir)
    for item in p.items:
        print("assets: " + item)
    what = "files compared" if args.repeat else "entries checked"
    print(f"assets: {p.checked} {what}, {len(p.items)} problems")
    return 1 if p.items else 0


if __name__ == "__main__":
    sys.exit(main())
