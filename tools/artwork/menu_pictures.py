#!/usr/bin/env python3
"""Draws the ordering screens' small pictures as SVG files into the given folder:
platter.svg (a product without a picture of its own), dish.svg (a category card without a
picture; one flat colour on nothing, so that the screen can tint it), burger-logo.svg (the
service screen's logo), dining.svg and take-away.svg (the two service cards)."""
import os
import sys

ORANGE = "#FF6F00"
DEEP = "#E65100"
CREAM = "#FFF3E0"
GREY = "#616161"


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>\n')


def platter():
    return svg(320, 240, f'''
<rect width="320" height="240" fill="{CREAM}"/>
<ellipse cx="160" cy="176" rx="124" ry="26" fill="#E0E0E0"/>
<ellipse cx="160" cy="170" rx="118" ry="22" fill="#FAFAFA" stroke="#BDBDBD" stroke-width="3"/>
<path d="M62 166 A98 98 0 0 1 258 166 Z" fill="#CFD8DC" stroke="#90A4AE" stroke-width="4"/>
<path d="M92 128 A70 70 0 0 1 136 88" fill="none" stroke="#FFFFFF" stroke-width="8" stroke-linecap="round" opacity="0.8"/>
<circle cx="160" cy="62" r="12" fill="#90A4AE"/>
''')


def dish():
    return svg(192, 192, f'''
<path d="M20 100 H172 A76 76 0 0 1 96 172 A76 76 0 0 1 20 100 Z" fill="{GREY}"/>
<rect x="8" y="88" width="176" height="14" rx="7" fill="{GREY}"/>
<path d="M70 70 C60 54 80 44 70 26 M98 70 C88 54 108 44 98 26 M126 70 C116 54 136 44 126 26"
      fill="none" stroke="{GREY}" stroke-width="8" stroke-linecap="round"/>
''')


def burger_logo():
    return svg(360, 180, f'''
<rect x="4" y="4" width="352" height="172" rx="40" fill="{ORANGE}"/>
<path d="M40 96 A50 50 0 0 1 140 96 Z" fill="#FFB74D"/>
<rect x="36" y="100" width="108" height="12" rx="6" fill="#6D4C41"/>
<rect x="40" y="114" width="100" height="8" rx="4" fill="#7CB342"/>
<rect x="40" y="124" width="100" height="16" rx="8" fill="#FFB74D"/>
<circle cx="74" cy="72" r="3" fill="#FFF8E1"/><circle cx="96" cy="64" r="3" fill="#FFF8E1"/>
<circle cx="114" cy="76" r="3" fill="#FFF8E1"/>
<text x="246" y="112" font-family="sans-serif" font-size="52" font-weight="bold"
      text-anchor="middle" fill="#FFFFFF">Order</text>
''')


def dining():
    return svg(200, 200, f'''
<circle cx="100" cy="100" r="96" fill="{CREAM}"/>
<circle cx="100" cy="108" r="52" fill="#FFFFFF" stroke="{ORANGE}" stroke-width="8"/>
<circle cx="100" cy="108" r="30" fill="none" stroke="#FFCC80" stroke-width="6"/>
<rect x="28" y="52" width="8" height="100" rx="4" fill="{DEEP}"/>
<rect x="20" y="52" width="6" height="34" rx="3" fill="{DEEP}"/>
<rect x="38" y="52" width="6" height="34" rx="3" fill="{DEEP}"/>
<path d="M164 52 C182 70 182 100 172 104 V152 H164 Z" fill="{DEEP}"/>
''')


def take_away():
    return svg(200, 200, f'''
<circle cx="100" cy="100" r="96" fill="{CREAM}"/>
<path d="M56 76 H144 L136 164 H64 Z" fill="{ORANGE}"/>
<path d="M76 76 V64 A24 24 0 0 1 124 64 V76" fill="none" stroke="{DEEP}" stroke-width="8"/>
<rect x="82" y="104" width="36" height="28" rx="6" fill="#FFFFFF"/>
''')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, draw in (("platter", platter), ("dish", dish), ("burger-logo", burger_logo),
                       ("dining", dining), ("take-away", take_away)):
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(draw())


if __name__ == "__main__":
    main()
