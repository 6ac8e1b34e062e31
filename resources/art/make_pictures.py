#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draw Dialsentry's pictures procedurally and write them beside this script.

Run:  /usr/bin/python3 resources/art/make_pictures.py   (needs python3-pil)

Every picture is drawn from shapes and gradients; smooth edges come from
drawing at SS times the size and averaging down (BOX filter = exact area
coverage). The output is deterministic: no clock, and the only randomness
(the stars) comes from a fixed seed. The pixel sizes are the ones the window
layout places them at.
"""

import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 8  # supersampling factor for anti-aliased shapes

# One palette for the whole set: night blues, a gold accent and the greys of
# the window (rgb 180,180,180) so the pictures sit on it without a seam.
INK = (4, 9, 26)            # darkest outline
NIGHT_0 = (8, 18, 46)
NIGHT_1 = (14, 32, 80)
NIGHT_2 = (28, 60, 132)
NIGHT_3 = (56, 98, 182)
SKY = (132, 170, 236)       # highlight hairlines
GOLD_DK = (150, 98, 18)
GOLD = (255, 198, 62)       # the title text colour
GOLD_LT = (255, 234, 156)
WINDOW_GREY = (180, 180, 180)

# The hand pointer's hotspot: the top pixel of the index fingertip.
HAND_HOTSPOT = (11, 1)


# ---------------------------------------------------------------- helpers

def mix(a, b, t):
    """Linear blend of two colours (t=0 gives a, t=1 gives b)."""
    t = min(1.0, max(0.0, t))
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def ramp(stops, t):
    """Colour at t in [0,1] along a list of (position, colour) stops."""
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0)
    return stops[-1][1]


def vgradient(size, stops):
    """RGB image whose rows follow the colour stops from top to bottom."""
    w, h = size
    img = Image.new("RGB", size)
    draw = ImageDraw.Draw(img)
    for y in range(h):
        draw.line([(0, y), (w - 1, y)], fill=ramp(stops, y / max(1, h - 1)))
    return img


def big(size):
    """Supersampled canvas size."""
    return (size[0] * SS, size[1] * SS)


def down(img, size):
    """Average a supersampled image down to its real size."""
    return img.resize(size, Image.Resampling.BOX)


def shape_mask(size, draw_fn):
    """Anti-aliased coverage mask ('L') of whatever draw_fn paints in 255 on
    a supersampled canvas; draw_fn gets (draw, s) with s = pixel scale."""
    m = Image.new("L", big(size), 0)
    draw_fn(ImageDraw.Draw(m), SS)
    return down(m, size)


def paint(base, colour_img, mask):
    """Composite colour_img (or a flat colour) over base through mask."""
    if isinstance(colour_img, tuple):
        colour_img = Image.new(base.mode, base.size, colour_img)
    base.paste(colour_img, (0, 0), mask)


def scaled(points, s, dx=0.0, dy=0.0):
    """Scale design-pixel points to a supersampled canvas."""
    return [((x + dx) * s, (y + dy) * s) for x, y in points]


def shield_outline(cx, top, w, h, steps=40):
    """Heater shield: flat top with rounded shoulders, straight sides for
    45% of the height, then two curves meeting in a point at the bottom."""
    half = w / 2
    shoulder = h * 0.45
    pts = [(cx - half, top + 1.5), (cx - half + 1.5, top), (cx + half - 1.5, top), (cx + half, top + 1.5),
           (cx + half, top + shoulder)]
    for i in range(1, steps + 1):  # right curve down to the point
        t = i / steps
        pts.append((cx + half * math.cos(t * math.pi / 2) ** 0.9, top + shoulder + (h - shoulder) * math.sin(t * math.pi / 2) ** 1.3))
    for i in range(steps - 1, -1, -1):  # left curve back up
        t = i / steps
        pts.append((cx - half * math.cos(t * math.pi / 2) ** 0.9, top + shoulder + (h - shoulder) * math.sin(t * math.pi / 2) ** 1.3))
    return pts


def inset_polygon(pts, cx, cy, d, w, h):
    """Shrink a convex outline toward (cx,cy) by about d pixels."""
    sx, sy = (w - 2 * d) / w, (h - 2 * d) / h
    return [(cx + (x - cx) * sx, cy + (y - cy) * sy) for x, y in pts]


def to_palette(rgba, palette, alpha_cut=110):
    """Map an RGBA picture onto a fixed palette without dithering (crisp
    pixel art); index 0 is full transparency. Fixed palettes keep the icon's
    colours deliberate and the output byte-for-byte repeatable."""
    pal_img = Image.new("P", (1, 1))
    # Index 0 gets an impossible colour so no opaque pixel is mapped to it.
    flat = [255, 0, 255] + [v for c in palette for v in c]
    flat += flat[-3:] * (256 - len(flat) // 3)
    pal_img.putpalette(flat)
    q = rgba.convert("RGB").quantize(palette=pal_img, dither=Image.Dither.NONE)
    alpha = rgba.getchannel("A")
    q.paste(0, (0, 0), alpha.point(lambda a: 255 if a < alpha_cut else 0))
    q.putpalette(flat[: 3 * (len(palette) + 1)])
    q.info["transparency"] = 0
    return q


def _rgba(rgb):
    """RGBA copy of an RGB picture (for painting onto an icon with alpha)."""
    return rgb.convert("RGBA")


def save(img, name, **kw):
    img.save(os.path.join(HERE, name), optimize=True, **kw)


# ---------------------------------------------------------------- title bar

# Row colours of the 20 px title bar. The plate and the buttons repaint the
# same rows behind their own shapes, so they join the stretched bar seamlessly
# (stretching is horizontal only, so a row keeps its colour).
BAR_STOPS = [(0.0, (58, 96, 172)), (0.45, (30, 62, 134)), (0.5, (18, 40, 98)), (1.0, (8, 20, 54))]


def bar_row(y):
    """Colour of row y (0..19): hairline on top, a soft glass gloss in the
    upper half, deep night blue below, a dark line to close the bottom."""
    if y == 0:
        return SKY
    if y == 19:
        return INK
    return ramp(BAR_STOPS, (y - 1) / 17)


def bar_rows(size, y0=0):
    """An image filled with the title-bar rows y0..y0+h-1."""
    w, h = size
    img = Image.new("RGB", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w - 1, y)], fill=bar_row(y0 + y))
    return img


def make_title_bar():
    """618x20, stretched to 467x20. Only vertical structure (plus a gentle
    fade at the left end), so the non-integer stretch cannot distort it.
    On the stretched bar the plate covers x 112..352 and the buttons
    428..462; both repaint plain bar_row() rows behind their shapes, so the
    bar keeps plain rows from x=148 here (112 stretched) to the right end."""
    w, h = 618, 20
    img = bar_rows((w, h))
    px = img.load()
    for x in range(w):
        # Darken toward the free left end: the light gathers at the title.
        shade = 0.80 + 0.20 * min(1.0, x / 140.0)
        for y in range(1, h - 1):
            px[x, y] = tuple(round(v * shade) for v in px[x, y])
    return img


# ---------------------------------------------------------------- title plate

def plate_shape(w, h, inset):
    """Plate outline with chamfered ends (like a name plate)."""
    c = 6 - inset * 0.6  # chamfer length
    l, r, t, b = 3 + inset, w - 4 - inset, 1 + inset, h - 2 - inset
    return [(l + c, t), (r - c, t), (r, t + c), (r, b - c), (r - c, b), (l + c, b), (l, b - c), (l, t + c)]


def make_title_plate():
    """240x20 plate behind the gold title: a darker inset plate with a bevel
    (shadow above, light below = sunk into the bar) and gold end studs."""
    w, h = 240, 20
    img = bar_rows((w, h))

    def poly(inset):
        return lambda d, s: d.polygon(scaled(plate_shape(w, h, inset), s, 0.5, 0.5), fill=255)

    outer = shape_mask((w, h), poly(0))
    inner = shape_mask((w, h), poly(1))
    face = shape_mask((w, h), poly(2))
    paint(img, INK, outer)                                    # crisp dark rim
    bevel = vgradient((w, h), [(0, (2, 6, 18)), (0.55, NIGHT_1), (1, (92, 128, 200))])
    paint(img, bevel, inner)                                  # dark top, lit bottom edge
    paint(img, vgradient((w, h), [(0, (6, 12, 34)), (0.5, (10, 22, 58)), (1, (14, 30, 74))]), face)
    # Faint steel-blue keyline just inside the face, like the bar's hairline.
    key = ImageChops.subtract(face, shape_mask((w, h), poly(3)))
    paint(img, mix(NIGHT_1, SKY, 0.4), key)
    for cx in (9.5, w - 10.5):                                # gold studs at the ends
        stud = shape_mask((w, h), lambda d, s, cx=cx: d.ellipse(
            [(cx - 1.7) * s, (9.5 - 1.7) * s, (cx + 1.7) * s, (9.5 + 1.7) * s], fill=255))
        paint(img, vgradient((w, h), [(0.35, GOLD_LT), (0.6, GOLD_DK)]), stud)
    return img


# ---------------------------------------------------------------- buttons

def button_base(size=(17, 15), y_on_bar=2):
    """Bevelled night-blue button face on the bar rows it covers."""
    w, h = size
    img = bar_rows(size, y_on_bar)
    outer = shape_mask(size, lambda d, s: d.rounded_rectangle([1 * s, 0, (w - 1) * s, h * s], radius=3 * s, fill=255))
    inner = shape_mask(size, lambda d, s: d.rounded_rectangle([2 * s, 1 * s, (w - 2) * s, (h - 1) * s], radius=2 * s, fill=255))
    face = shape_mask(size, lambda d, s: d.rounded_rectangle([3 * s, 2 * s, (w - 3) * s, (h - 2) * s], radius=1.5 * s, fill=255))
    paint(img, INK, outer)
    paint(img, vgradient(size, [(0, SKY), (1, NIGHT_0)]), inner)   # raised: light top, dark bottom
    paint(img, vgradient(size, [(0, NIGHT_3), (0.5, NIGHT_2), (0.52, NIGHT_1), (1, (20, 44, 104))]), face)
    return img


def glyph(img, draw_fn):
    """Gold glyph with a one-pixel dark drop shadow for legibility."""
    size = img.size
    m = shape_mask(size, draw_fn)
    shadow = Image.new("L", size, 0)
    shadow.paste(m, (1, 1))
    paint(img, INK, shadow.point(lambda v: v * 7 // 10))
    paint(img, vgradient(size, [(0.2, GOLD_LT), (0.75, GOLD)]), m)
    return img


def make_minimise():
    return glyph(button_base(), lambda d, s: d.rectangle([5 * s, 9 * s, 11.5 * s, 11 * s], fill=255))


def make_exit():
    def cross(d, s):
        a, b, t = (5.2, 3.6), (11.3, 9.7), 1.0  # diagonal end points, half stroke
        for (x0, y0), (x1, y1) in [(a, b), ((b[0], a[1]), (a[0], b[1]))]:
            ang = math.atan2(y1 - y0, x1 - x0) + math.pi / 2
            ox, oy = math.cos(ang) * t, math.sin(ang) * t
            d.polygon(scaled([(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)], s, 0.5, 0.5), fill=255)
    return glyph(button_base(), cross)


# ---------------------------------------------------------------- tab

def make_tab():
    """106x20 raised light-grey tab (rounded bevelled shape) with a
    night-blue cap line; the middle stays a calm light grey for black text.
    Corners are transparent over the window grey."""
    w, h = 106, 20
    box = lambda i, r: (lambda d, s: d.rounded_rectangle([i * s, i * s, (w - i) * s, (h - i) * s], radius=r * s, fill=255))
    outer, inner, face = (shape_mask((w, h), box(0, 4)), shape_mask((w, h), box(1, 3.2)), shape_mask((w, h), box(2, 2.4)))
    rgb = Image.new("RGB", (w, h), WINDOW_GREY)
    paint(rgb, (64, 64, 72), outer)                                   # dark outer edge
    bevel = Image.new("RGB", (w, h), (128, 128, 136))                 # shadow right/bottom
    ImageDraw.Draw(bevel).polygon([(0, 0), (w, 0), (w - h / 2, h / 2), (h / 2, h / 2), (0, h)], fill=(255, 255, 255))
    paint(rgb, bevel.filter(ImageFilter.BoxBlur(1)), inner)           # light top/left
    paint(rgb, vgradient((w, h), [(0, (238, 238, 240)), (0.6, (222, 222, 226)), (1, (202, 202, 208))]), face)
    # Night-blue cap along the top edge ties the tabs to the title bar above.
    cap_rows = Image.new("L", (w, h), 0)
    ImageDraw.Draw(cap_rows).rectangle([0, 2, w, 3], fill=255)
    cap = ImageChops.multiply(face, cap_rows)
    paint(rgb, vgradient((w, h), [(0.1, NIGHT_3), (0.2, NIGHT_1)]), cap)
    img = rgb.convert("RGBA")
    img.putalpha(outer)
    return img


# ---------------------------------------------------------------- plug glyph

def plug_body(cx, top, u):
    """Outline of a modular telephone plug, contacts up: square shoulders,
    tapering into the strain relief (units u = pixels per unit)."""
    pts = [(-6, 0.6), (-5.4, 0), (5.4, 0), (6, 0.6), (6, 8), (3, 11), (2.5, 11), (2.5, 14),
           (-2.5, 14), (-2.5, 11), (-3, 11), (-6, 8)]
    return [(cx + x * u, top + y * u) for x, y in pts]


def draw_plug(img, cx, top, u, contacts, stripe, gap, colours, cable_to, cable_w, sway=0.0):
    """Paint the plug, its gold contacts and its cable onto img. colours =
    (body, shade, edge, window, gold). Stripe and gap widths are in units so
    the icon can put each contact on whole pixels."""
    body_col, shade_col, edge_col, window_col, gold_col = colours
    size = img.size
    # Cable first, so the plug covers its upper end; sway bends it sideways.
    x0, y0 = cx, top + 13 * u
    x1, y1 = cable_to
    pts = [(x0 + (x1 - x0) * t + math.sin(t * math.pi) * sway * u, y0 + (y1 - y0) * t) for t in (i / 40 for i in range(41))]
    paint(img, edge_col, shape_mask(size, lambda d, s: d.line(scaled(pts, s), fill=255, width=round((cable_w + 2) * s), joint="curve")))
    paint(img, body_col, shape_mask(size, lambda d, s: d.line(scaled(pts, s), fill=255, width=round(cable_w * s), joint="curve")))
    outline = plug_body(cx, top, u)
    # The edge: the body scaled about its top centre to one pixel larger.
    grown = [(cx + (x - cx) * (1 + 1 / (6 * u)), top + (y - top) * (1 + 1 / (14 * u)) - 1) for x, y in outline]
    paint(img, edge_col, shape_mask(size, lambda d, s: d.polygon(scaled(grown, s), fill=255)))
    paint(img, body_col, shape_mask(size, lambda d, s: d.polygon(scaled(outline, s), fill=255)))
    # The clip's edge and the relief in a light shade give the body volume.
    paint(img, shade_col, shape_mask(size, lambda d, s: d.polygon(scaled(
        [(cx + 6 * u, top + 7 * u), (cx + 6 * u, top + 8 * u), (cx + 3 * u, top + 11 * u), (cx - 3 * u, top + 11 * u),
         (cx - 6 * u, top + 8 * u), (cx - 6 * u, top + 7 * u)], s), fill=255)))
    paint(img, window_col, shape_mask(size, lambda d, s: d.rectangle(
        [(cx - 5 * u) * s, (top + 1 * u) * s, (cx + 5 * u) * s, (top + 5 * u) * s], fill=255)))
    span = contacts * stripe + (contacts - 1) * gap
    left = cx - span * u / 2
    paint(img, gold_col, shape_mask(size, lambda d, s: [d.rectangle(
        [(left + i * (stripe + gap) * u) * s, (top + 1 * u) * s, (left + (i * (stripe + gap) + stripe) * u) * s, (top + 4.4 * u) * s],
        fill=255) for i in range(contacts)]))


# ---------------------------------------------------------------- program icon

ICON_PALETTE = [INK, NIGHT_0, NIGHT_1, NIGHT_2, NIGHT_3, SKY, GOLD_DK, (214, 150, 34), GOLD, GOLD_LT,
                (250, 252, 255), (206, 216, 236), (140, 156, 188), (60, 72, 104)]


def make_program_icon():
    """32x32 shield with a gold rim and a white telephone plug: the guard of
    the dial-up line. Bold shapes so it still reads at 16 px in a tray."""
    size = (32, 32)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    cx, top, w, h = 16, 1, 28, 30
    outline = shield_outline(cx, top, w, h)

    def mask(pts):
        return shape_mask(size, lambda d, s: d.polygon(scaled(pts, s), fill=255))

    cy = top + h / 2
    paint(img, INK + (255,), mask(outline))
    paint(img, _rgba(vgradient(size, [(0.05, GOLD_LT), (0.45, GOLD), (1, GOLD_DK)])), mask(inset_polygon(outline, cx, cy, 1.1, w, h)))
    face = inset_polygon(outline, cx, cy, 3.0, w, h)
    paint(img, _rgba(vgradient(size, [(0.1, NIGHT_3), (0.55, NIGHT_2), (1, NIGHT_1)])), mask(face))
    # Darker right half gives the shield a ridge down the middle.
    right = [(x, y) for x, y in face if x >= cx - 0.01]
    paint(img, _rgba(vgradient(size, [(0.1, NIGHT_2), (1, NIGHT_0)])), mask([(cx, top)] + right))
    tmp = img.convert("RGB")
    draw_plug(tmp, cx, 6, 1.0, 3, 2, 1, ((250, 252, 255), (206, 216, 236), INK, NIGHT_0, GOLD), (cx, 28), 2)
    img = Image.merge("RGBA", (*tmp.split(), img.getchannel("A")))
    return to_palette(img, ICON_PALETTE)


# ---------------------------------------------------------------- hand pointer

HAND_PALETTE = [(0, 0, 0), (255, 255, 255), (214, 218, 226), (150, 156, 170), NIGHT_1, NIGHT_3, GOLD]


def hand_mask():
    """The hand's silhouette on the 32x32 grid, drawn without smoothing so
    the outline is an exact one-pixel line: index finger up, three curled
    fingers, the thumb to the left and the wrist."""
    m = Image.new("L", (32, 32), 0)
    d = ImageDraw.Draw(m)
    d.rounded_rectangle([9, 2, 13, 17], radius=2, fill=255)        # index finger
    d.rounded_rectangle([14, 10, 17, 19], radius=2, fill=255)      # middle
    d.rounded_rectangle([18, 11, 21, 19], radius=2, fill=255)      # ring
    d.rounded_rectangle([22, 13, 24, 19], radius=1, fill=255)      # little finger
    d.rounded_rectangle([9, 15, 24, 25], radius=3, fill=255)       # palm
    d.polygon([(9, 24), (3, 18), (3, 16), (5, 15), (9, 18)], fill=255)  # thumb
    d.rectangle([11, 24, 22, 26], fill=255)                        # wrist
    return m


def make_hand_pointer():
    """32x32 pointing hand: white with a crisp black outline, soft grey
    modelling on the shadow side, and a night-blue cuff with a gold button.
    Hotspot: HAND_HOTSPOT, the outline pixel at the top of the index finger."""
    size = (32, 32)
    m = hand_mask()
    # Four-neighbour dilation: a thin outline with clean diagonals.
    grown = m
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        grown = ImageChops.lighter(grown, ImageChops.offset(m, dx, dy))
    ring = ImageChops.subtract(grown, m)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    img.paste((255, 255, 255, 255), (0, 0), m)
    d = ImageDraw.Draw(img)
    # Modelling: the right column of each finger and the lower palm in grey.
    for x, y0, y1 in [(13, 4, 16), (17, 12, 18), (21, 13, 18), (24, 15, 19)]:
        d.line([(x, y0), (x, y1)], fill=(214, 218, 226, 255))
    d.line([(12, 25), (22, 25)], fill=(214, 218, 226, 255))
    d.line([(24, 20), (24, 23)], fill=(214, 218, 226, 255))
    # Creases between the curled fingers and below the thumb.
    for x, y0 in [(14, 12), (18, 13), (22, 15)]:
        d.line([(x, y0), (x, 17)], fill=(0, 0, 0, 255))
    d.line([(6, 17), (9, 20)], fill=(150, 156, 170, 255))
    img.paste((0, 0, 0, 255), (0, 0), ring)
    # Cuff below the wrist.
    d.rectangle([10, 27, 23, 31], fill=(0, 0, 0, 255))
    d.rectangle([11, 28, 22, 30], fill=NIGHT_1 + (255,))
    d.line([(11, 28), (22, 28)], fill=NIGHT_3 + (255,))
    d.point([(20, 29)], fill=GOLD + (255,))
    assert img.getpixel(HAND_HOTSPOT)[3] == 255, "hotspot must sit on the fingertip outline"
    return to_palette(img, HAND_PALETTE)


# ---------------------------------------------------------------- side picture

def make_side_picture():
    """119x255 true colour: a night sky over telephone poles carrying the
    line, and a gold-rimmed shield holding a plug, watching over it."""
    w, h = 119, 255
    horizon = 214
    img = vgradient((w, h), [(0, (3, 7, 22)), (0.45, (10, 22, 58)), (0.8, (26, 50, 108)), (horizon / h, (58, 88, 150)), (1, (58, 88, 150))])
    _stars(img, horizon)
    _moon(img, (96, 24), 8.5)
    _glow(img, (60, 104), 46, (70, 110, 200), 0.45)
    _poles_and_wire(img, horizon)
    _hills(img, horizon)
    _side_shield(img)
    return img


def _stars(img, horizon):
    """Seeded stars, fainter and sparser toward the horizon glow."""
    rnd = random.Random(20240)
    px = img.load()
    for _ in range(70):
        x, y = rnd.randrange(2, img.width - 2), int(rnd.random() ** 1.6 * (horizon - 40))
        b = rnd.random() ** 2 * (1 - y / horizon)
        px[x, y] = mix(px[x, y], (230, 236, 255), 0.35 + 0.65 * b)
        if b > 0.55:  # the few bright ones get a tiny cross
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                px[x + dx, y + dy] = mix(px[x + dx, y + dy], (200, 214, 255), 0.35)


def _moon(img, centre, r):
    """Pale gold crescent: a disc minus an offset disc."""
    cx, cy = centre
    disc = shape_mask(img.size, lambda d, s: d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], fill=255))
    bite = shape_mask(img.size, lambda d, s: d.ellipse([(cx - r + 4.5) * s, (cy - r - 2.5) * s, (cx + r + 4.5) * s, (cy + r - 2.5) * s], fill=255))
    _glow(img, centre, r * 2.6, (150, 150, 120), 0.22)
    paint(img, (255, 236, 178), ImageChops.subtract(disc, bite))


def _glow(img, centre, radius, colour, strength):
    """Soft radial light added over the picture."""
    cx, cy = centre
    m = Image.new("L", img.size, 0)
    px = m.load()
    for y in range(img.height):
        for x in range(img.width):
            r = math.hypot(x - cx, y - cy) / radius
            if r < 1:
                px[x, y] = round(255 * strength * (1 - r) ** 2)
    paint(img, colour, m)


def _poles_and_wire(img, horizon):
    """Telephone poles receding to the right; the wire sags between them."""
    poles = [(12, 250, 78), (58, horizon + 4, 38), (88, horizon - 1, 21), (106, horizon - 3, 12), (116, horizon - 4, 7)]
    tops = []
    for x, base, tall in poles:
        wd = max(0.8, tall / 26)
        top = base - tall
        arm = tall * 0.22
        m = shape_mask(img.size, lambda d, s, x=x, base=base, top=top, wd=wd, arm=arm: (
            d.rectangle([(x - wd) * s, top * s, (x + wd) * s, base * s], fill=255),
            d.rectangle([(x - arm) * s, (top + 0.12 * arm) * s, (x + arm) * s, (top + 0.12 * arm + wd * 1.1) * s], fill=255)))
        paint(img, (6, 10, 26), m)
        tops.append([(x - arm * 0.8, top + 0.12 * arm), (x + arm * 0.8, top + 0.12 * arm)])
    for side in (0, 1):  # two wires, each a sagging curve from pole to pole
        pts = []
        for (a, b) in zip(tops, tops[1:]):
            (x0, y0), (x1, y1) = a[side], b[side]
            sag = (x1 - x0) * 0.12
            pts += [(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t + sag * 4 * t * (1 - t)) for t in (i / 24 for i in range(25))]
        m = shape_mask(img.size, lambda d, s, pts=pts: d.line(scaled(pts, s), fill=255, width=round(0.8 * s), joint="curve"))
        paint(img, (120, 142, 188), m.point(lambda v: v * 8 // 10))


def _hills(img, horizon):
    """Two layers of dark rolling ground below the horizon."""
    def ridge(base, amp, phase, col):
        pts = [(x, base - amp * (0.6 * math.sin(x / 17 + phase) + 0.4 * math.sin(x / 7.3 + phase * 2))) for x in range(-2, img.width + 3)]
        m = shape_mask(img.size, lambda d, s: d.polygon(scaled(pts + [(img.width + 2, img.height + 2), (-2, img.height + 2)], s), fill=255))
        paint(img, col, m)
    ridge(horizon + 2, 3.0, 0.7, (14, 24, 50))
    ridge(horizon + 16, 5.0, 2.1, (6, 11, 28))


def _side_shield(img):
    """Large version of the icon's shield, with the plug and a coiled cable
    that drops out of the shield's point toward the line below."""
    size = img.size
    cx, top, w, h = 60, 58, 66, 80
    cy = top + h / 2
    outline = shield_outline(cx, top, w, h, steps=80)
    _coiled_cable(img, (cx, top + h - 4), (cx - 4, top + h + 34), (14, 176))

    def mask(pts):
        return shape_mask(size, lambda d, s: d.polygon(scaled(pts, s), fill=255))

    shadow = mask([(x + 2, y + 3) for x, y in outline]).filter(ImageFilter.GaussianBlur(2.5))
    paint(img, (2, 4, 12), shadow.point(lambda v: v * 7 // 10))
    paint(img, INK, mask(outline))
    paint(img, vgradient(size, [(0.22, GOLD_LT), (0.36, GOLD), (0.55, GOLD_DK)]), mask(inset_polygon(outline, cx, cy, 1.2, w, h)))
    paint(img, INK, mask(inset_polygon(outline, cx, cy, 4.2, w, h)))
    face = inset_polygon(outline, cx, cy, 5.0, w, h)
    paint(img, vgradient(size, [(0.22, NIGHT_3), (0.4, NIGHT_2), (0.55, NIGHT_1)]), mask(face))
    right = [(x, y) for x, y in face if x >= cx - 0.01]
    paint(img, vgradient(size, [(0.22, NIGHT_2), (0.55, NIGHT_0)]), mask([(cx, top + 5)] + right).point(lambda v: v * 8 // 10))
    # A soft gloss across the upper-left of the face.
    gloss = mask([(cx - w / 2 + 5, top + 5), (cx - 2, top + 5), (cx - w / 2 + 5, top + 38)]).filter(ImageFilter.GaussianBlur(3))
    paint(img, (150, 185, 245), gloss.point(lambda v: v * 3 // 10))
    draw_plug(img, cx, top + 14, 2.4, 4, 1.3, 0.9, ((236, 240, 250), (190, 202, 226), INK, NIGHT_0, GOLD), (cx, top + h - 4), 2.2, sway=1.5)


def _coiled_cable(img, start, bend, end):
    """A telephone-style coiled cable along a curve (quadratic Bezier from
    start over bend to end), drawn as small overlapping loops and muted so it
    stays in the background."""
    (x0, y0), (xb, yb), (x1, y1) = start, bend, end
    pts = []
    n = 600
    for i in range(n + 1):
        t = i / n
        bx = (1 - t) ** 2 * x0 + 2 * t * (1 - t) * xb + t * t * x1
        by = (1 - t) ** 2 * y0 + 2 * t * (1 - t) * yb + t * t * y1
        a = t * 2 * math.pi * 13  # 13 turns
        r = 2.6 * (1 - 0.35 * t)  # the coil narrows a little with distance
        pts.append((bx + r * math.cos(a), by + r * 0.55 * math.sin(a) + r * 0.4 * math.cos(a)))
    m = shape_mask(img.size, lambda d, s: d.line(scaled(pts, s), fill=255, width=round(0.9 * s), joint="curve"))
    paint(img, (104, 124, 170), m.point(lambda v: v * 8 // 10))


# ---------------------------------------------------------------- main

def main():
    save(make_program_icon(), "program_icon.png")
    save(make_hand_pointer(), "hand_pointer.png")
    save(make_title_bar(), "title_bar.png")
    save(make_title_plate(), "title_plate.png")
    save(make_minimise(), "minimise.png")
    save(make_exit(), "exit.png")
    save(make_tab(), "tab.png")
    save(make_side_picture(), "side_picture.png")


if __name__ == "__main__":
    main()
