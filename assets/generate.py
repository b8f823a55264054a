#!/usr/bin/python3
"""Writes the placeholder asset kit described by manifest.json (format and how to add assets:
assets/README.md).

    generate.py --manifest assets/manifest.json --out BUILD/assets [--stamp FILE] [--no-cache]

Same manifest and same Debian packages give the same bytes. Each output unit (a pack, a picture,
a skeleton, a sound, a font) is rebuilt only when its manifest entry or this file changed; files of
entries that left the manifest are deleted, so a kit never passes with a picture the manifest lost.
"""

import argparse
import base64
import colorsys
import concurrent.futures
import glob
import hashlib
import io
import json
import math
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import wave

from PIL import Image, ImageDraw, ImageFont

LABEL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SPINE_VERSION = "3.8.99"
SAMPLE_RATE = 22050
PAD = 2
MAX_SIDE = 4096
STYLES = ("rect", "round", "ellipse", "dim", "glow")
CACHE_NAME = ".kwassets-cache.json"
STAMP_NAME = ".kwassets.stamp"


class ManifestError(Exception):
    pass


# ---------------------------------------------------------------- manifest

def _size(where, value):
    if not isinstance(value, list) or len(value) not in (2, 3):
        raise ManifestError(f"{where}: expected [w, h] or [w, h, style]")
    w, h = value[0], value[1]
    style = value[2] if len(value) == 3 else None
    for v in (w, h):
        if not isinstance(v, int) or isinstance(v, bool) or not 1 <= v <= MAX_SIDE:
            raise ManifestError(f"{where}: sizes are whole numbers from 1 to {MAX_SIDE}")
    if style is not None and style not in STYLES:
        raise ManifestError(f"{where}: unknown style {style!r} (one of {', '.join(STYLES)})")
    return w, h, style


def _entries(section):
    return [(k, v) for k, v in section.items() if not k.startswith("_")]


def _seconds(where, value):
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not 0 < value <= 600:
        raise ManifestError(f"{where}: a duration in seconds above 0")
    return float(value)


SECTIONS = ("packs", "pictures", "skeletons", "sounds", "fonts")


def _read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            raw = json.load(f)
    except (OSError, ValueError) as e:
        raise ManifestError(f"{path}: {e}")
    if not isinstance(raw, dict):
        raise ManifestError(f"{path}: expected one JSON object")
    for key in raw:
        if not key.startswith("_") and key not in SECTIONS:
            raise ManifestError(f"{path}: unknown section {key!r}")
    return raw


def manifest_files(path):
    """The manifest and its fragments: every manifest.d/*.json beside it, in name order, so
    that each scene can list its assets in a file of its own."""
    frag_dir = os.path.join(os.path.dirname(os.path.abspath(path)), "manifest.d")
    frags = sorted(glob.glob(os.path.join(frag_dir, "*.json"))) if os.path.isdir(frag_dir) else []
    return [path] + frags


def _merge(files):
    """One raw manifest from several files. A pack may take frames from several files; any
    other name may be listed once only."""
    merged = {s: {} for s in SECTIONS}
    where = {s: {} for s in SECTIONS}
    for path in files:
        raw = _read_json(path)
        for section in SECTIONS:
            for name, value in raw.get(section, {}).items():
                if name.startswith("_"):
                    continue
                if section == "packs":
                    pack = merged["packs"].setdefault(name, {"frames": {}})
                    for frame, size in value.get("frames", {}).items():
                        if frame in pack["frames"] and not frame.startswith("_"):
                            raise ManifestError(f"{path}: packs.{name}.frames.{frame} is already listed")
                        pack["frames"][frame] = size
                    continue
                if name in merged[section]:
                    raise ManifestError(f"{path}: {section}.{name} is already listed in {where[section][name]}")
                merged[section][name] = value
                where[section][name] = os.path.basename(path)
    return merged


def load_manifest(path):
    """The manifest, checked and brought into one shape (plain lists and dicts, JSON-able)."""
    raw = _merge(manifest_files(path))

    out = {"packs": {}, "pictures": {}, "skeletons": {}, "sounds": {}, "fonts": {}}
    frame_owner = {}
    for pack, body in _entries(raw.get("packs", {})):
        frames = {}
        for frame, value in _entries(body.get("frames", {})):
            where = f"packs.{pack}.frames.{frame}"
            if frame in frame_owner:
                raise ManifestError(f"{where}: frame name already used in pack {frame_owner[frame]}")
            frame_owner[frame] = pack
            w, h, style = _size(where, value)
            frames[frame] = [w, h, style or default_style(frame)]
        if not frames:
            raise ManifestError(f"packs.{pack}: a pack needs at least one frame")
        out["packs"][pack] = frames

    for pic, value in _entries(raw.get("pictures", {})):
        if not pic.endswith((".png", ".jpg")):
            raise ManifestError(f"pictures.{pic}: pictures end in .png or .jpg")
        w, h, style = _size(f"pictures.{pic}", value)
        out["pictures"][pic] = [w, h, style or default_style(pic)]

    for name, sk in _entries(raw.get("skeletons", {})):
        out["skeletons"][name] = _skeleton(name, sk)

    for name, value in _entries(raw.get("sounds", {})):
        where = f"sounds.{name}"
        if name.endswith(".ogg"):
            raise ManifestError(f"{where}: name sounds without .ogg, as the game asks for them")
        if isinstance(value, dict):
            kind = value.get("kind", "effect")
            if kind not in ("effect", "music"):
                raise ManifestError(f"{where}: kind is effect or music")
            out["sounds"][name] = [kind, _seconds(where, value.get("duration"))]
        else:
            out["sounds"][name] = ["effect", _seconds(where, value)]

    for dest, src in _entries(raw.get("fonts", {})):
        if not isinstance(src, str):
            raise ManifestError(f"fonts.{dest}: the source font file's path")
        out["fonts"][dest] = src
    return out


def _skeleton(name, sk):
    where = f"skeletons.{name}"
    b = sk.get("bounds")
    if not (isinstance(b, list) and len(b) == 4 and all(isinstance(v, (int, float)) for v in b)
            and b[2] > 0 and b[3] > 0):
        raise ManifestError(f"{where}.bounds: [x, y, width, height]")
    root = sk.get("root", [0, 0])
    slots = sk.get("slots")
    if not isinstance(slots, dict) or not slots:
        raise ManifestError(f"{where}.slots: slot name -> setup attachment (or null), in draw order")
    atts = {}
    for att, a in _entries(sk.get("attachments", {})):
        if a.get("slot") not in slots:
            raise ManifestError(f"{where}.attachments.{att}: slot {a.get('slot')!r} is not in slots")
        w, h, _ = _size(f"{where}.attachments.{att}.size", a.get("size"))
        at = a.get("at", [b[0] + b[2] / 2, b[1] + b[3] / 2])
        atts[att] = {"slot": a["slot"], "size": [w, h], "at": at}
    for slot, setup in slots.items():
        if setup is not None and atts.get(setup, {}).get("slot") != slot:
            raise ManifestError(f"{where}.slots.{slot}: setup attachment {setup!r} is not an attachment of it")
    anims = {}
    for anim, value in _entries(sk.get("animations", {})):
        d = value.get("duration") if isinstance(value, dict) else value
        anims[anim] = _seconds(f"{where}.animations.{anim}", d)
    if not anims:
        raise ManifestError(f"{where}.animations: at least one animation")
    return {"bounds": b, "root": root, "slots": slots, "attachments": atts, "animations": anims}


def default_style(name):
    return "rect" if name.endswith(".jpg") else "round"


# ---------------------------------------------------------------- pictures

def digest(name):
    return hashlib.sha1(name.encode("utf-8")).digest()


# A name that says a colour gets it ("ButtonGreen1" is green), in English or Indonesian.
NAMED_COLOURS = {
    "red": (212, 52, 48), "merah": (212, 52, 48),
    "green": (58, 166, 72), "hijau": (58, 166, 72),
    "blue": (48, 104, 214), "biru": (48, 104, 214),
    "yellow": (238, 200, 42), "kuning": (238, 200, 42),
    "orange": (240, 138, 32), "oranye": (240, 138, 32),
    "purple": (136, 72, 190), "ungu": (136, 72, 190),
    "pink": (238, 118, 178),
    "brown": (136, 88, 50), "coklat": (136, 88, 50),
    "white": (236, 236, 236), "putih": (236, 236, 236),
    "black": (44, 44, 44), "hitam": (44, 44, 44),
    "grey": (128, 128, 128), "gray": (128, 128, 128), "abu": (128, 128, 128),
}

# An ingredient and the request for it ("Bahan3.png", ".../Request3.png") share a colour and a
# glyph, so a tester sees a match at a glance.
MATCHED = re.compile(r"(?:.*/)?(?:Bahan|Request)(\d+)\.png")


def matched_number(name):
    m = MATCHED.fullmatch(name)
    return int(m.group(1)) if m else None


def _words(name):
    stem = name.rpartition("/")[2].rsplit(".", 1)[0]
    return [w.lower() for w in re.findall(r"[A-Z]?[a-z]+", stem)]


def colour_of(name):
    n = matched_number(name)
    if n is not None:
        return _hashed_colour(f"ingredient {n}")
    for w in _words(name):
        if w in NAMED_COLOURS:
            return NAMED_COLOURS[w]
    return _hashed_colour(name)


def _hashed_colour(name):
    d = digest(name)
    hue = int.from_bytes(d[0:2], "big") / 65536.0
    sat = 0.45 + d[2] / 255.0 * 0.35
    val = 0.70 + d[3] / 255.0 * 0.25
    r, g, b = colorsys.hsv_to_rgb(hue, sat, val)
    return (round(r * 255), round(g * 255), round(b * 255))


class Fonts:
    def __init__(self, path):
        self.path = path
        self.cache = {}

    def get(self, size):
        if size not in self.cache:
            self.cache[size] = ImageFont.truetype(self.path, size)
        return self.cache[size]

    def fit(self, text, maxw, maxh, cap):
        """Largest size up to cap at which text fits the box, or None below a readable size."""
        size = min(cap, int(maxh / 1.2))
        while size >= 7:
            length = self.get(size).getlength(text)
            if length <= maxw:
                return size
            size = min(size - 1, int(size * maxw / length))
        return None


def _corner_label(fonts, name, inner_w):
    """The picture's name, small, so that the game's own texts drawn over it stay readable."""
    stem = name.rpartition("/")[2].rsplit(".", 1)[0]
    size = fonts.fit(stem, inner_w, 14, 11)
    while size is None and len(stem) > 4:
        stem = stem[:-2] + "…" if not stem.endswith("…") else stem[:-3] + "…"
        size = fonts.fit(stem, inner_w, 14, 11)
    return stem, size or 7


def draw_picture(fonts, name, w, h, style):
    """The placeholder of one named picture: a colour of its own, a border, its name."""
    if style == "glow":
        # A soft white dot: particles tint and blend it.
        ramp = Image.radial_gradient("L").resize((w, h), Image.BILINEAR)
        alpha = ramp.point(lambda v: max(0, 255 - v * 255 // 128))
        img = Image.new("RGBA", (w, h), (255, 255, 255, 0))
        img.putalpha(alpha)
        return img
    if style == "dim":
        img = Image.new("RGBA", (w, h), (0, 0, 0, 150))
        d = ImageDraw.Draw(img)
        d.text((8, 6), name, font=fonts.get(12), fill=(255, 255, 255, 200))
        return img

    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    fill = colour_of(name) + (255,)
    edge = tuple(v * 55 // 100 for v in fill[:3]) + (255,)
    bw = max(1, min(6, min(w, h) // 40))
    box = [0, 0, w - 1, h - 1]
    if style == "rect":
        d.rectangle(box, fill=fill, outline=edge, width=bw)
        inner_w, inner_h = w - 2 * bw - 4, h - 2 * bw - 4
    elif style == "round":
        d.rounded_rectangle(box, radius=max(2, min(w, h) // 6), fill=fill, outline=edge, width=bw)
        inner_w, inner_h = w - 2 * bw - 6, h - 2 * bw - 4
    else:
        d.ellipse(box, fill=fill, outline=edge, width=bw)
        inner_w, inner_h = w * 0.72, h * 0.72

    n = matched_number(name)
    if n is not None:
        # The glyph: the number, large in the middle.
        big = max(8, int(min(w, h) * 0.42))
        d.text((w / 2, h / 2), str(n), font=fonts.get(big), fill=(255, 255, 255, 255), anchor="mm",
               stroke_width=2, stroke_fill=(0, 0, 0, 255))

    text, size = _corner_label(fonts, name, max(1, inner_w))
    if style == "ellipse":
        # An oval has no corners: the name sits low in the middle, inside the outline.
        at, anchor = (w / 2, h - max(h * 0.12, bw + size)), "ms"
    else:
        at, anchor = (bw + 3, bw + 2), "la"
    d.text(at, text, font=fonts.get(size), fill=(255, 255, 255, 255), anchor=anchor,
           stroke_width=1, stroke_fill=(0, 0, 0, 255))
    return img


def encode_png(img):
    buf = io.BytesIO()
    img.save(buf, format="PNG", compress_level=3)
    return buf.getvalue()


def encode_picture(img, name):
    if name.endswith(".jpg"):
        buf = io.BytesIO()
        img.convert("RGB").save(buf, format="JPEG", quality=90)
        return buf.getvalue()
    return encode_png(img)


def shelf_pack(items):
    """Places (name, w, h) items on a sheet in shelves, tallest first; returns (W, H, {name: (x, y)})."""
    order = sorted(items, key=lambda it: (-it[2], -it[1], it[0]))
    widest = max(it[1] for it in items) + 2 * PAD
    area = sum((it[1] + PAD) * (it[2] + PAD) for it in items)
    width = max(widest, 1 << max(6, math.ceil(math.log2(math.sqrt(area)))))
    best = None
    # Try a few widths and keep the squarest sheet: a long strip is a poor texture.
    while True:
        placed = _shelves(order, width)
        if best is None or (max(placed[0], placed[1]), placed[0] * placed[1]) < (max(best[0], best[1]), best[0] * best[1]):
            best = placed
        if width >= MAX_SIDE or placed[1] <= width:
            return best
        width = min(MAX_SIDE, width * 2)


def _shelves(order, width):
    places, x, y, shelf = {}, PAD, PAD, 0
    for name, w, h in order:
        if x + w + PAD > width:
            x, y, shelf = PAD, y + shelf + PAD, 0
        places[name] = (x, y)
        x += w + PAD
        shelf = max(shelf, h)
    return width, y + shelf + PAD, places


def build_sheet(fonts, items):
    """items: (name, w, h, style). Returns (W, H, places, PNG bytes)."""
    W, H, places = shelf_pack([(n, w, h) for n, w, h, _ in items])
    sheet = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    for name, w, h, style in items:
        sheet.paste(draw_picture(fonts, name, w, h, style), places[name])
    return W, H, places, encode_png(sheet)


# ---------------------------------------------------------------- units

def unit_pack(fonts, name, frames):
    items = [(f, v[0], v[1], v[2]) for f, v in frames.items()]
    W, H, places, png = build_sheet(fonts, items)
    texture = name.rsplit("/", 1)[-1] + ".png"
    plist = {
        "frames": {
            f: {
                "frame": "{{%d,%d},{%d,%d}}" % (places[f] + (w, h)),
                "offset": "{0,0}",
                "rotated": False,
                "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
                "sourceSize": "{%d,%d}" % (w, h),
            }
            for f, w, h, _ in items
        },
        "metadata": {
            "format": 2,
            "realTextureFileName": texture,
            "size": "{%d,%d}" % (W, H),
            "textureFileName": texture,
        },
    }
    data = plistlib.dumps(plist, fmt=plistlib.FMT_XML, sort_keys=True)
    return [(f"tpack/{name}.plist", data), (f"tpack/{name}.png", png)]


def unit_picture(fonts, name, value):
    w, h, style = value
    return [(name, encode_picture(draw_picture(fonts, name, w, h, style), name))]


def _round(v):
    r = round(float(v), 4)
    return int(r) if r == int(r) else r


def skeleton_document(name, sk):
    bx, by, bw, bh = sk["bounds"]
    root = {"name": "root", "x": _round(sk["root"][0]), "y": _round(sk["root"][1])}
    slots = []
    for slot, setup in sk["slots"].items():
        s = {"name": slot, "bone": "root"}
        if setup is not None:
            s["attachment"] = setup
        slots.append(s)
    skin = {slot: {} for slot in sk["slots"]}
    for att, a in sk["attachments"].items():
        skin[a["slot"]][att] = {"x": _round(a["at"][0]), "y": _round(a["at"][1]),
                                "width": a["size"][0], "height": a["size"][1]}
    animations = {}
    for anim, d in sk["animations"].items():
        half = _round(d / 2)
        # The root keys its length but stays still: a character's box, which taps and the game's
        # hit tests go by, is then the same in every frame of every animation, as the kit's
        # traces were made with.
        angle = 0
        lift = 0
        timelines = {"bones": {"root": {
            "rotate": [{"time": 0, "angle": 0}, {"time": half, "angle": angle}, {"time": _round(d), "angle": 0}],
            "translate": [{"time": 0, "x": 0, "y": 0}, {"time": half, "x": 0, "y": lift},
                          {"time": _round(d), "x": 0, "y": 0}],
        }}}
        # A blink on every slot that has a second picture, so attachment keys are exercised too.
        swaps = {}
        for slot, setup in sk["slots"].items():
            others = [n for n, a in sk["attachments"].items() if a["slot"] == slot and n != setup]
            if others:
                swaps[slot] = {"attachment": [{"time": 0, "name": setup},
                                              {"time": _round(d * 0.6), "name": others[0]},
                                              {"time": _round(d * 0.8), "name": setup}]}
        if swaps:
            timelines["slots"] = swaps
        animations[anim] = timelines
    doc = {
        "skeleton": {"hash": "", "spine": SPINE_VERSION, "x": _round(bx), "y": _round(by),
                     "width": _round(bw), "height": _round(bh), "images": "./images/", "audio": ""},
        "bones": [root],
        "slots": slots,
        "skins": [{"name": "default", "attachments": skin}],
        "animations": animations,
    }
    body = json.dumps(doc, sort_keys=True).encode("utf-8")
    doc["skeleton"]["hash"] = base64.b64encode(hashlib.sha1(body).digest()).decode("ascii")[:27]
    return doc


def unit_skeleton(fonts, name, sk):
    doc = skeleton_document(name, sk)
    items = [(att, a["size"][0], a["size"][1], "round") for att, a in sk["attachments"].items()]
    W, H, places, png = build_sheet(fonts, items)
    page = name.rsplit("/", 1)[-1] + ".png"
    # Old field spelling (xy/size/orig/offset/index), as exporters of this JSON version write it.
    lines = ["", page, f"size: {W},{H}", "format: RGBA8888", "filter: Linear,Linear", "repeat: none"]
    for att, w, h, _ in items:
        x, y = places[att]
        lines += [att, "  rotate: false", f"  xy: {x}, {y}", f"  size: {w}, {h}", f"  orig: {w}, {h}",
                  "  offset: 0, 0", "  index: -1"]
    atlas = ("\n".join(lines) + "\n").encode("utf-8")
    text = (json.dumps(doc, indent=2) + "\n").encode("utf-8")
    return [(f"{name}.json", text), (f"{name}.atlas", atlas), (f"{name}.png", png)]


def synthesize(name, kind, seconds):
    """16-bit mono PCM: a gliding tone for an effect, a little tune for music. Never silent."""
    n = round(seconds * SAMPLE_RATE)
    h = digest(name)
    two_pi = 2 * math.pi
    samples = [0.0] * n
    if kind == "effect":
        f0 = 220.0 * 2 ** ((h[0] % 36) / 12.0)
        glide = 1.0 + ((h[1] % 7) - 3) * 0.08
        attack = min(0.01, seconds / 4)
        phase = 0.0
        for i in range(n):
            t = i / SAMPLE_RATE
            f = f0 * (1 + (glide - 1) * t / seconds)
            phase += two_pi * f / SAMPLE_RATE
            env = min(1.0, t / attack) * (1.0 - t / seconds) ** 1.5
            samples[i] = env * (math.sin(phase) + 0.3 * math.sin(2 * phase))
    else:
        scale = (0, 2, 4, 7, 9, 12, 14, 16)
        root = 196.0 * 2 ** ((h[0] % 7) / 12.0)
        notes = 8
        step = n // notes
        for k in range(notes):
            f = root * 2 ** (scale[h[1 + k] % len(scale)] / 12.0)
            w = two_pi * f / SAMPLE_RATE
            wb = w / 2
            start = k * step
            end = n if k == notes - 1 else start + step
            length = end - start
            for j in range(length):
                env = min(1.0, j / 200.0) * (1.0 - j / length) ** 0.7
                samples[start + j] = env * (0.8 * math.sin(w * j) + 0.35 * math.sin(wb * j))
    peak = max(abs(s) for s in samples)
    if peak <= 0:
        raise RuntimeError(f"{name}: synthesized silence")
    gain = 0.7 * 32767 / peak
    return struct.pack(f"<{n}h", *(int(s * gain) for s in samples))


def encode_ogg(name, pcm):
    wav = io.BytesIO()
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(pcm)
    # A fixed stream serial: both encoders pick a random one otherwise.
    serial = int.from_bytes(digest(name)[:4], "big") & 0x7FFFFFFF
    if shutil.which("oggenc"):
        cmd = ["oggenc", "-Q", "-q", "1", "-s", str(serial), "-o", "-", "-"]
    elif shutil.which("sox"):
        cmd = ["sox", "-R", "-t", "wav", "-", "-t", "ogg", "-C", "1", "-"]
    else:
        raise RuntimeError("neither oggenc (vorbis-tools) nor sox is installed")
    run = subprocess.run(cmd, input=wav.getvalue(), capture_output=True, check=False)
    if run.returncode != 0 or not run.stdout.startswith(b"OggS"):
        raise RuntimeError(f"{name}: {cmd[0]} failed: {run.stderr.decode(errors='replace').strip()}")
    return run.stdout


def unit_sound(fonts, name, value):
    kind, seconds = value
    return [(f"{name}.ogg", encode_ogg(name, synthesize(name, kind, seconds)))]


def unit_font(fonts, dest, src):
    try:
        with open(src, "rb") as f:
            return [(dest, f.read())]
    except OSError as e:
        raise RuntimeError(f"fonts.{dest}: {e} (Debian package fonts-dejavu-core)")


BUILDERS = {"pack": unit_pack, "picture": unit_picture, "skeleton": unit_skeleton,
            "sound": unit_sound, "font": unit_font}

_fonts = None


def _run_unit(label_font, kind, name, entry):
    global _fonts
    if _fonts is None or _fonts.path != label_font:
        _fonts = Fonts(label_font)
    return BUILDERS[kind](_fonts, name, entry)


def plan(manifest):
    units = []
    for name, frames in manifest["packs"].items():
        units.append(("pack", name, frames))
    for name, value in manifest["pictures"].items():
        units.append(("picture", name, value))
    for name, sk in manifest["skeletons"].items():
        units.append(("skeleton", name, sk))
    for name, value in manifest["sounds"].items():
        units.append(("sound", name, value))
    for dest, src in manifest["fonts"].items():
        units.append(("font", dest, src))
    return units


def label_font_of(manifest):
    return manifest["fonts"].get("fonts/Dimbo.ttf", LABEL_FONT)


def _file_hash(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except OSError:
        return "missing"


def write_atomic(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def generate(manifest, out_dir, use_cache=True, jobs=None):
    """Writes every unit whose inputs changed; returns (built, kept)."""
    own = _file_hash(os.path.abspath(__file__))
    label_font = label_font_of(manifest)
    font_hash = _file_hash(label_font)
    cache_path = os.path.join(out_dir, CACHE_NAME)
    old = {}
    if use_cache:
        try:
            with open(cache_path, encoding="utf-8") as f:
                old = json.load(f).get("units", {})
        except (OSError, ValueError, AttributeError):
            old = {}

    units = plan(manifest)
    new, todo = {}, []
    for kind, name, entry in units:
        uid = f"{kind}:{name}"
        extra = _file_hash(entry) if kind == "font" else font_hash
        key = hashlib.sha256(json.dumps([own, extra, kind, name, entry], sort_keys=True).encode()).hexdigest()
        prev = old.get(uid)
        if prev and prev.get("key") == key and all(os.path.isfile(os.path.join(out_dir, p)) for p in prev["files"]):
            new[uid] = prev
        else:
            todo.append((uid, key, kind, name, entry))

    if todo:
        workers = jobs or min(8, os.cpu_count() or 1, len(todo))
        if workers > 1:
            with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
                futures = [pool.submit(_run_unit, label_font, k, n, e) for _, _, k, n, e in todo]
                results = [f.result() for f in futures]
        else:
            results = [_run_unit(label_font, k, n, e) for _, _, k, n, e in todo]
        for (uid, key, _, _, _), files in zip(todo, results):
            for rel, data in files:
                write_atomic(os.path.join(out_dir, rel), data)
            new[uid] = {"key": key, "files": [rel for rel, _ in files]}

    # Files whose entry left the manifest go too.
    keep = {p for u in new.values() for p in u["files"]}
    for uid, u in old.items():
        for rel in u.get("files", []):
            path = os.path.join(out_dir, rel)
            if rel not in keep and os.path.isfile(path):
                os.remove(path)
                _prune(out_dir, os.path.dirname(path))
    write_atomic(cache_path, json.dumps({"units": new}, indent=1, sort_keys=True).encode("utf-8"))
    return len(todo), len(units) - len(todo)


def _prune(root, folder):
    root = os.path.abspath(root)
    folder = os.path.abspath(folder)
    while folder.startswith(root + os.sep) and not os.listdir(folder):
        os.rmdir(folder)
        folder = os.path.dirname(folder)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--manifest", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp", help="file touched after a successful run")
    ap.add_argument("--no-cache", action="store_true", help="rebuild every unit")
    ap.add_argument("--jobs", type=int, default=None)
    args = ap.parse_args(argv)
    try:
        manifest = load_manifest(args.manifest)
        os.makedirs(args.out, exist_ok=True)
        built, kept = generate(manifest, args.out, use_cache=not args.no_cache, jobs=args.jobs)
    except ManifestError as e:
        print(f"assets: manifest: {e}", file=sys.stderr)
        return 1
    except RuntimeError as e:
        print(f"assets: {e}", file=sys.stderr)
        return 1
    print(f"assets: {built} written, {kept} unchanged, in {args.out}")
    if args.stamp:
        write_atomic(args.stamp, b"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
