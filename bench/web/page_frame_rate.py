"""The default scene in headless Chromium's software WebGL 2 at 640 x 480: frames
shown over 10 s, the time the game works on each, and the time from opening the page
to its first frame (the median of five openings).

    python3 page_frame_rate.py SITE_DIR
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web", "e2e"))
import browser  # noqa: E402

SECONDS = 10


def sample(page):
    return page.evaluate("[Number(document.body.dataset.frames || 0), Number(document.body.dataset.workMs || 0),"
                         " performance.now()]")


def main():
    site = browser.Site(sys.argv[1])
    chromium = browser.Browser()
    try:
        firsts = []
        for _ in range(5):
            page = chromium.new_page()
            page.open(site.url)
            page.wait_for("document.body.dataset.firstFrameMs", 30, "no first frame")
            firsts.append(int(page.evaluate("document.body.dataset.firstFrameMs")))
            page.close()
        page = chromium.new_page()
        page.open(site.url)
        page.wait_for("Number(document.body.dataset.frames) > 60", 30, "no frames")
        frames0, work0, at0 = sample(page)
        time.sleep(SECONDS)
        frames1, work1, at1 = sample(page)
        frames = frames1 - frames0
        seconds = (at1 - at0) / 1000
        print("page: %.1f frames per second over %.1f s; the game works %.2f ms of each frame; "
              "first frame %d ms after opening (median of 5: %s)" % (
                  frames / seconds, seconds, (work1 - work0) / max(1, frames), statistics.median(firsts),
                  " ".join(str(f) for f in firsts)))
        page.close()
    finally:
        chromium.close()
        site.close()


if __name__ == "__main__":
    main()
