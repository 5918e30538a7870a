"""What a person would see on the canvas, judged from screenshots with ImageMagick
as the Linux end-to-end tests judge the window: the HUD's twelve lines in the
column x 1..200, line k at y 15(k-1)+1..15k, and the scene beside and below them."""

import os
import subprocess


class Shots:
    def __init__(self, page, artifacts):
        self.page = page
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)

    def path(self, name):
        return os.path.join(self.artifacts, name + ".png")

    def canvas_box(self):
        return self.page.evaluate(
            "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
            " return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height}; })()")

    def shot(self, name):
        with open(self.path(name), "wb") as f:
            f.write(self.page.screenshot_png(self.canvas_box()))
        return name

    def _count(self, name, x, y, w, h, *operations):
        out = subprocess.run(
            ["convert", self.path(name), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", *operations,
             "-format", "%[fx:round(mean*w*h)]", "info:"], check=True, capture_output=True, text=True).stdout
        return int(float(out.strip() or 0))

    def pixels_above(self, name, x, y, w, h, percent):
        return self._count(name, x, y, w, h, "-colorspace", "Gray", "-threshold", "%d%%" % percent)

    def white(self, name, x, y, w, h):
        return self.pixels_above(name, x, y, w, h, 85)

    def lit(self, name, x, y, w, h):
        return self.pixels_above(name, x, y, w, h, 8)

    def changed(self, a, b, x, y, w, h, text_only=False):
        """Pixels that differ inside a rectangle; text_only counts the HUD's white letters only."""
        only = ["-colorspace", "Gray", "-threshold", "85%"] if text_only else []
        crops = []
        for name in (a, b):
            crop = os.path.join(self.artifacts, "crop-%s.png" % ("a" if name == a else "b"))
            subprocess.run(["convert", self.path(name), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", *only,
                            crop], check=True)
            crops.append(crop)
        out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "6%", crops[0], crops[1], "null:"],
                             capture_output=True, text=True).stderr
        return int(float(out.split()[0]))

    # The HUD.
    def line_white(self, name, k):
        return self.white(name, 0, 15 * (k - 1) + 1, 200, 15)

    def line_changes(self, a, b, k):
        return self.changed(a, b, 0, 15 * (k - 1) + 1, 200, 15, text_only=True)

    def line_extent(self, name, k):
        """The rightmost column of line k's white letters, -1 when the line is empty."""
        out = subprocess.run(
            ["convert", self.path(name), "-crop", "200x15+0+%d" % (15 * (k - 1) + 1), "+repage", "-colorspace",
             "Gray", "-threshold", "85%", "-trim", "-format", "%w %X", "info:"], capture_output=True,
            text=True).stdout.split()
        if len(out) < 2 or out[0] == "1" and self.line_white(name, k) == 0:
            return -1
        return int(out[0]) + int(out[1].lstrip("+"))

    def hud_shows(self, name, lines):
        return all(self.line_white(name, k) >= 8 for k in lines)

    # The scene without the HUD column: right of it, and below it.
    def scene_changes(self, a, b):
        return self.changed(a, b, 205, 0, 435, 480) + self.changed(a, b, 0, 185, 205, 295)

    def scene_lit(self, name):
        return self.lit(name, 205, 0, 435, 480) + self.lit(name, 0, 185, 205, 295)

    def ships_lit(self, name):
        """Lit pixels away from the target indicator, which stays within 120 pixels of the centre."""
        return self.scene_lit(name) - self.lit(name, 205, 120, 240, 240)
