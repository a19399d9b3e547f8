#!/usr/bin/env python3
"""Draws the sample outlet's pictures as SVG files into the given folder: one dish per
category (also the category's picture), the special group's picture and the outlet's logo.
Render each with tools/artwork/render_svg into data/pictures (see README.md)."""
import os
import sys

DISHES = {
    # file: (background, plate food colour, garnish colour)
    "starters": ("#FFF3E0", "#E65100", "#7CB342"),
    "mains": ("#FBE9E7", "#BF360C", "#FFCC80"),
    "pizzas": ("#FFFDE7", "#F9A825", "#D32F2F"),
    "burgers": ("#FFF8E1", "#8D6E63", "#7CB342"),
    "combos": ("#F3E5F5", "#6A1B9A", "#FFB300"),
    "market": ("#E8F5E9", "#2E7D32", "#FFFFFF"),
    "drinks": ("#E3F2FD", "#1565C0", "#FFFFFF"),
    "desserts": ("#FCE4EC", "#AD1457", "#FFF59D"),
    "specials": ("#FFF8E1", "#FF6F00", "#FFD54F"),
}


# Dishes are drawn on a 320 x 240 grid and rendered three times that size, sharp on the
# details sheet's full-width picture of a large screen.
SCALE = 3


def dish(background, food, garnish):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{320 * SCALE}" height="{240 * SCALE}" viewBox="0 0 320 240">
<rect width="320" height="240" fill="{background}"/>
<ellipse cx="160" cy="132" rx="112" ry="84" fill="#FFFFFF" stroke="#E0E0E0" stroke-width="4"/>
<ellipse cx="160" cy="128" rx="76" ry="54" fill="{food}"/>
<circle cx="134" cy="112" r="10" fill="{garnish}"/><circle cx="182" cy="120" r="8" fill="{garnish}"/>
<circle cx="158" cy="146" r="9" fill="{garnish}"/><circle cx="196" cy="144" r="6" fill="{garnish}"/>
</svg>
'''


LOGO = '''<svg xmlns="http://www.w3.org/2000/svg" width="320" height="120" viewBox="0 0 320 120">
<rect x="2" y="2" width="316" height="116" rx="24" fill="#1B998B"/>
<circle cx="60" cy="60" r="34" fill="#FFFFFF"/>
<path d="M44 60 H76 M60 44 V76" stroke="#E4572E" stroke-width="10" stroke-linecap="round"/>
<text x="200" y="74" font-family="sans-serif" font-size="40" font-weight="bold"
      text-anchor="middle" fill="#FFFFFF">Harbour</text>
</svg>
'''


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, colours in DISHES.items():
        with open(os.path.join(out, name + ".svg"), "w") as f:
            f.write(dish(*colours))
    with open(os.path.join(out, "logo.svg"), "w") as f:
        f.write(LOGO)


if __name__ == "__main__":
    main()
