#!/usr/bin/env python3
"""Draws the attract screen's built-in picture: a steaming noodle bowl on the brand's orange,
with scattered ingredients. Writes one SVG per orientation; render_svg turns them into the
full-size PNGs under assets/images (see README.md)."""
import math
import random
import sys

PRIMARY = "#FF6F00"
SECONDARY = "#FFB300"
DEEP = "#E65100"
CREAM = "#FFF8E1"


def bowl(bx, by, r):
    ry = r * 0.24
    out = []
    # Shadow on the table.
    out.append(f'<ellipse cx="{bx}" cy="{by + r * 0.92}" rx="{r * 0.95}" ry="{r * 0.12}" fill="#000" opacity="0.18"/>')
    # Foot ring and body.
    out.append(f'<path d="M{bx - r * 0.38},{by + r * 0.78} L{bx + r * 0.38},{by + r * 0.78} '
               f'L{bx + r * 0.32},{by + r * 0.92} L{bx - r * 0.32},{by + r * 0.92} Z" fill="#D84315"/>')
    out.append(f'<path d="M{bx - r},{by} A{r},{r * 0.84} 0 0 0 {bx + r},{by} Z" fill="{CREAM}"/>')
    # A band of the brand colour under the rim, following the bowl's curve.
    def half_width(y):
        t = (y - by) / (r * 0.84)
        return r * math.sqrt(max(0.0, 1 - t * t))
    y1, y2 = by + r * 0.16, by + r * 0.32
    left = [(bx - half_width(y), y) for y in [y1 + (y2 - y1) * i / 12 for i in range(13)]]
    right = [(bx + half_width(y), y) for y in [y2 - (y2 - y1) * i / 12 for i in range(13)]]
    pts = ' '.join(f'{x:.1f},{y:.1f}' for x, y in left + right)
    out.append(f'<polygon points="{pts}" fill="{PRIMARY}"/>')
    step = r * 0.16
    x = bx - half_width(by + r * 0.24) + step * 0.3
    end = bx + half_width(by + r * 0.24) - step * 0.3
    d = f'M{x:.1f},{by + r * 0.24:.1f}'
    while x + step <= end:
        d += f' q{step / 2:.1f},{-r * 0.05:.1f} {step:.1f},0'
        x += step
    out.append(f'<path d="{d}" stroke="{CREAM}" stroke-width="{r * 0.022:.1f}" fill="none" stroke-linecap="round"/>')
    # Rim and broth.
    out.append(f'<ellipse cx="{bx}" cy="{by}" rx="{r}" ry="{ry}" fill="{CREAM}"/>')
    out.append(f'<ellipse cx="{bx}" cy="{by + ry * 0.06}" rx="{r * 0.93}" ry="{ry * 0.86}" fill="url(#broth)"/>')
    g = ['<g>']
    bry, brx, bcy = ry * 0.86, r * 0.93, by + ry * 0.06

    def broth_half(y):
        t = (y - bcy) / bry
        return brx * math.sqrt(max(0.0, 1 - t * t))
    # Noodles: wavy strands across the broth.
    rnd = random.Random(7)
    for i in range(9):
        y0 = bcy - bry * 0.8 + i * bry * 0.2
        hw = broth_half(y0) * 0.9
        seg = r * 0.1
        count = int(2 * hw // seg)
        if count < 1:
            continue
        x0 = bx - count * seg / 2
        d = f'M{x0:.1f},{y0:.1f}'
        amp = bry * 0.12
        sign = 1
        for _ in range(count):
            d += f' q{seg / 2:.1f},{sign * amp:.1f} {seg:.1f},0'
            sign = -sign
        g.append(f'<path d="{d}" stroke="#FFE082" stroke-width="{r * 0.032:.1f}" fill="none" '
                 f'stroke-linecap="round" opacity="{0.85 + rnd.random() * 0.15:.2f}"/>')
    # Nori sheet standing at the back.
    g.append(f'<rect x="{bx - r * 0.62}" y="{by - ry * 2.2}" width="{r * 0.34}" height="{ry * 2.0}" '
             f'fill="#263238" transform="rotate(-14 {bx - r * 0.45} {by})"/>')
    # Pork slice with its swirl.
    cx, cy = bx + r * 0.42, by - ry * 0.05
    g.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{r * 0.24}" ry="{ry * 0.62}" fill="#E8A58C"/>')
    g.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{r * 0.24}" ry="{ry * 0.62}" fill="none" stroke="#A1543C" stroke-width="{r * 0.025}"/>')
    g.append(f'<path d="M{cx - r * 0.12},{cy} a{r * 0.12},{ry * 0.3} 0 1 1 {r * 0.12},{ry * 0.3} '
             f'a{r * 0.07},{ry * 0.18} 0 1 1 {r * 0.05},{-ry * 0.3}" fill="none" stroke="#C9785E" stroke-width="{r * 0.018}"/>')
    # Two egg halves.
    for ex, ang in ((bx - r * 0.05, -8), (bx + r * 0.14, 10)):
        ey = by + ry * 0.25
        g.append(f'<g transform="rotate({ang} {ex} {ey})">'
                 f'<ellipse cx="{ex}" cy="{ey}" rx="{r * 0.13}" ry="{ry * 0.42}" fill="#FFFFFF"/>'
                 f'<ellipse cx="{ex}" cy="{ey}" rx="{r * 0.075}" ry="{ry * 0.25}" fill="{SECONDARY}"/>'
                 f'<ellipse cx="{ex}" cy="{ey}" rx="{r * 0.045}" ry="{ry * 0.15}" fill="#FF8F00"/></g>')
    # Spring onion rings.
    for i in range(16):
        oy = bcy - bry * 0.6 + rnd.random() * bry * 1.2
        hw = broth_half(oy) * 0.85
        ox = bx - hw + rnd.random() * 2 * hw
        g.append(f'<ellipse cx="{ox:.1f}" cy="{oy:.1f}" rx="{r * 0.03}" ry="{r * 0.018}" fill="#C5E1A5" '
                 f'stroke="#558B2F" stroke-width="{r * 0.008}"/>')
    g.append('</g>')
    out.extend(g)
    # Chopsticks resting across the rim.
    for dx, col in ((0, "#6D4C41"), (r * 0.09, "#8D6E63")):
        out.append(f'<line x1="{bx + r * 0.05 + dx}" y1="{by - ry * 0.15}" x2="{bx + r * 1.25 + dx}" '
                   f'y2="{by - r * 0.95}" stroke="{col}" stroke-width="{r * 0.045}" stroke-linecap="round"/>')
    # Steam.
    for i, dx in enumerate((-0.35, 0.0, 0.35)):
        sx = bx + r * dx
        sy = by - ry * 1.4
        h = r * (0.55 + 0.1 * (i % 2))
        out.append(f'<path d="M{sx},{sy} c{-r * 0.12},{-h * 0.25} {r * 0.12},{-h * 0.5} 0,{-h * 0.75} '
                   f's{r * 0.1},{-h * 0.4} 0,{-h * 0.55}" stroke="#FFFFFF" stroke-width="{r * 0.035}" '
                   f'fill="none" stroke-linecap="round" opacity="0.55"/>')
    return out


def leaf(x, y, s, angle, colour):
    return (f'<g transform="translate({x:.1f} {y:.1f}) rotate({angle:.1f}) scale({s:.2f})">'
            f'<path d="M0,-40 C28,-20 28,20 0,40 C-28,20 -28,-20 0,-40 Z" fill="{colour}"/>'
            f'<path d="M0,-36 L0,36" stroke="#33691E" stroke-width="2.5" opacity="0.6"/></g>')


def chili(x, y, s, angle):
    return (f'<g transform="translate({x:.1f} {y:.1f}) rotate({angle:.1f}) scale({s:.2f})">'
            f'<path d="M-45,0 C-20,-22 25,-18 48,8 C20,2 -10,10 -45,0 Z" fill="#D32F2F"/>'
            f'<path d="M-45,0 q-10,-6 -14,-16" stroke="#558B2F" stroke-width="6" fill="none" stroke-linecap="round"/></g>')


def lemon(x, y, s):
    spokes = ''.join(
        f'<line x1="0" y1="0" x2="{30 * math.cos(a):.1f}" y2="{30 * math.sin(a):.1f}" stroke="#FFF59D" stroke-width="3"/>'
        for a in [i * math.pi / 4 for i in range(8)])
    return (f'<g transform="translate({x:.1f} {y:.1f}) scale({s:.2f})">'
            f'<circle r="40" fill="#FDD835"/><circle r="33" fill="#FFF176"/>{spokes}</g>')


def picture(w, h, bowl_at, bowl_r, scatter):
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">',
           '<defs>',
           f'<linearGradient id="bg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FF9800"/>'
           f'<stop offset="0.55" stop-color="{PRIMARY}"/><stop offset="1" stop-color="{DEEP}"/></linearGradient>',
           f'<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="{SECONDARY}" stop-opacity="0.75"/>'
           f'<stop offset="1" stop-color="{SECONDARY}" stop-opacity="0"/></radialGradient>',
           f'<linearGradient id="bowlBody" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFFFFF"/>'
           f'<stop offset="1" stop-color="#FFE0B2"/></linearGradient>',
           '<radialGradient id="broth" cx="0.5" cy="0.4" r="0.6"><stop offset="0" stop-color="#FFCC80"/>'
           '<stop offset="1" stop-color="#E6A04A"/></radialGradient>',
           '</defs>',
           f'<rect width="{w}" height="{h}" fill="url(#bg)"/>',
           ]
    dots = ''.join(f'<circle cx="{x}" cy="{y}" r="3"/>' for x in range(24, w, 48) for y in range(24, h, 48))
    out.append(f'<g fill="#FFFFFF" opacity="0.12">{dots}</g>')
    bx, by = bowl_at
    out.append(f'<circle cx="{bx}" cy="{by}" r="{bowl_r * 1.6}" fill="url(#glow)"/>')
    # Large soft rings behind everything.
    out.append(f'<circle cx="{bx}" cy="{by}" r="{bowl_r * 1.25}" fill="none" stroke="#FFFFFF" '
               f'stroke-width="{bowl_r * 0.02}" opacity="0.25"/>')
    out.append(f'<circle cx="{bx}" cy="{by}" r="{bowl_r * 1.45}" fill="none" stroke="#FFFFFF" '
               f'stroke-width="{bowl_r * 0.012}" opacity="0.15" stroke-dasharray="{bowl_r * 0.05} {bowl_r * 0.04}"/>')
    rnd = random.Random(11)
    for kind, x, y in scatter:
        s = 0.9 + rnd.random() * 0.8
        a = rnd.random() * 360
        if kind == 'leaf':
            out.append(leaf(x * w, y * h, s, a, "#8BC34A"))
        elif kind == 'chili':
            out.append(chili(x * w, y * h, s * 1.2, a))
        else:
            out.append(lemon(x * w, y * h, s))
    out.extend(bowl(bx, by, bowl_r))
    out.append('</svg>')
    return '\n'.join(out) + '\n'


LANDSCAPE_SCATTER = [('leaf', 0.08, 0.18), ('chili', 0.22, 0.72), ('lemon', 0.14, 0.46),
                     ('leaf', 0.33, 0.12), ('leaf', 0.92, 0.82), ('chili', 0.88, 0.14),
                     ('lemon', 0.36, 0.86), ('leaf', 0.06, 0.86)]
PORTRAIT_SCATTER = [('leaf', 0.14, 0.1), ('chili', 0.8, 0.12), ('lemon', 0.2, 0.3),
                    ('leaf', 0.86, 0.34), ('chili', 0.16, 0.84), ('lemon', 0.84, 0.9),
                    ('leaf', 0.5, 0.06), ('leaf', 0.56, 0.95)]

if __name__ == '__main__':
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    with open(f'{folder}/attract-landscape.svg', 'w') as f:
        f.write(picture(1920, 1080, (1180, 600), 430, LANDSCAPE_SCATTER))
    with open(f'{folder}/attract-portrait.svg', 'w') as f:
        f.write(picture(1080, 1920, (540, 1060), 420, PORTRAIT_SCATTER))
