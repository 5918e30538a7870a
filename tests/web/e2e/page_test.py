"""The page played in headless Chromium as a person would: it starts within 10 s
with the HUD and the fleet, the keys do what they do on Linux, the address's
settings reach the game, Escape ends it, and a browser without WebGL 2 is told so.

    python3 page_test.py SITE_DIR ARTIFACTS_DIR [unittest arguments]
"""

import os
import shutil
import sys
import time
import unittest

import browser
import judge

SITE_DIR = ARTIFACTS = None
# Seconds an awaited effect may take on a loaded machine; the start has its own 10 s.
DEADLINE = float(os.environ.get("E2E_DEADLINE", "60"))
START_SECONDS = 10


def until(what, seconds, condition):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("%s within %g s" % (what, seconds))
        time.sleep(0.05)


class PageTest(unittest.TestCase):
    webgl = True

    @classmethod
    def setUpClass(cls):
        cls.site = browser.Site(SITE_DIR)
        cls.browser = browser.Browser(webgl=cls.webgl)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()

    def setUp(self):
        self.page = self.browser.new_page()
        self.shots = judge.Shots(self.page, os.path.join(ARTIFACTS, self.id().split(".")[-1]))

    def tearDown(self):
        self.page.close()

    def open(self, query=""):
        self.opened = time.monotonic()
        self.page.open(self.site.url + query)

    def state(self):
        return self.page.evaluate("document.body.dataset.state")

    def text(self, element_id):
        return self.page.evaluate("document.getElementById('%s').textContent" % element_id)

    def running(self):
        self.assertNotEqual(self.state(), "ended", "the game ended: " + self.text("status") + self.text("messages"))
        return self.state() == "running"

    def hold_until(self, key, what, condition):
        """Holds a key down until its effect shows: the game reads the keys once a frame."""
        self.page.key(key, True)
        try:
            until(what, DEADLINE, condition)
        finally:
            self.page.key(key, False)

    def tap(self, key, seconds):
        self.page.key(key, True)
        time.sleep(seconds)
        self.page.key(key, False)

    def hud_complete(self, name):
        s = self.shots
        return s.hud_shows(s.shot(name), range(1, 13))

    def start_amid_the_fleet(self, name, least=20, seconds=START_SECONDS):
        """M stops every ship, the player's too, so the player stays amid the fleet; the nose
        goes down until ships are in view. Returns once shot NAME shows the HUD and the fleet."""
        s = self.shots
        until("the game did not start", seconds, self.running)
        self.page.key("M", True)
        try:
            until("no complete HUD", seconds - (time.monotonic() - self.opened), lambda: self.hud_complete(name))

            def fleet_in_view():
                if self.hud_complete(name) and s.ships_lit(name) >= least:
                    return True
                self.tap("W", 0.2)
                return False

            until("no fleet in view", max(1, seconds - (time.monotonic() - self.opened)), fleet_in_view)
        finally:
            self.page.key("M", False)


class StartTest(PageTest):
    def test_canvas_shows_the_hud_and_the_fleet_within_ten_seconds(self):
        self.open()
        self.start_amid_the_fleet("start")
        size = self.page.evaluate(
            "[...document.querySelectorAll('canvas')].map(c => [c.width, c.height, c.clientWidth * c.clientHeight])")
        self.assertEqual(size[0][:2], [640, 480])
        self.assertEqual(max(size, key=lambda c: c[2]), size[0], "the game's canvas is not the page's largest")
        shutil.copy(self.shots.path("start"), os.path.join(ARTIFACTS, "screenshot-web.png"))
        first = int(self.page.evaluate("document.body.dataset.firstFrameMs"))
        self.assertLess(first, START_SECONDS * 1000)
        print("first frame %d ms after opening" % first, file=sys.stderr)


class KeysTest(PageTest):
    def test_keys_do_what_they_do_on_linux(self):
        s = self.shots
        self.open()
        self.start_amid_the_fleet("start", seconds=DEADLINE)
        s.shot("start.later")
        time.sleep(1)
        s.shot("start.later2")
        self.assertGreater(s.scene_changes("start.later", "start.later2"), 0, "the pilots do not move the fleet")

        # K flips the pilots in every frame it is held: each press is judged by what it did.
        frozen = False
        for attempt in range(20):
            self.tap("K", 0.04 + (attempt * 37 % 90) / 1000)
            time.sleep(1.5)  # bolts in flight expire after a second
            a, b = s.shot("k%da" % attempt), None
            time.sleep(1)
            b = s.shot("k%db" % attempt)
            if s.scene_changes(a, b) == 0:
                frozen = True
                break
        self.assertTrue(frozen, "K never stopped the fleet's steering")

        # T: the target lines and the indicator move to the next target.
        s.shot("before_t")
        self.hold_until("T", "T did not change the target id line",
                        lambda: s.line_changes("before_t", s.shot("t_down"), 2) > 0)
        s.shot("after_t")
        for k in (2, 3, 4):
            self.assertGreaterEqual(s.line_white("after_t", k), 8, "target line %d is empty after T" % k)
        self.assertGreater(s.changed("before_t", "after_t", 205, 120, 240, 240), 0, "the indicator did not move")

        # Down and Up step the fleet's detail: the polygon line changes.
        s.shot("detail0")
        self.hold_until("Down", "Down did not change the polygon line",
                        lambda: s.line_changes("detail0", s.shot("detail_down"), 8) > 0)
        self.hold_until("Up", "Up did not change the polygon line",
                        lambda: s.line_changes("detail_down", s.shot("detail_up"), 8) > 0)

        # W, S, A and D turn the view of the frozen scene, which stands again once they are up.
        previous = "turn_base"
        self.wait_scene_stands(previous)
        for key in "WSAD":
            name = "turn_" + key
            self.hold_until(key, "holding %s did not change the view" % key,
                            lambda: s.scene_changes(previous, s.shot("turning_" + key)) > 0)
            self.wait_scene_stands(name)
            previous = name

        # Tab throttles up: the Distance line to the standing target changes; Left Shift
        # throttles down to a standstill.
        def distance_changes(name):
            a = s.shot(name + ".a")
            time.sleep(0.3)
            return s.line_changes(a, s.shot(name), 3) > 0

        self.hold_until("Tab", "after Tab the ship does not fly", lambda: distance_changes("flying0"))
        until("with Tab up the ship does not fly", DEADLINE, lambda: distance_changes("flying"))
        self.hold_until("LShift", "after Left Shift the ship still flies", lambda: not distance_changes("braking"))
        time.sleep(0.3)
        s.shot("braked1")
        time.sleep(0.5)
        s.shot("braked2")
        self.assertEqual(s.line_changes("braked1", "braked2", 3), 0, "after Left Shift the ship still flies")

        # Left Control fires: bolts in the scene and in the bolt count line.
        s.shot("guns_idle")
        seen = {"bolts": False}

        def firing_seen():
            shot = s.shot("guns_firing")
            seen["bolts"] = seen["bolts"] or s.scene_changes("guns_idle", shot) > 0
            return seen["bolts"] and s.line_changes("guns_idle", shot, 7) > 0

        self.hold_until("LCtrl", "firing showed no bolts or did not change the bolt count", firing_seen)
        until("the bolt count did not come back", DEADLINE,
              lambda: s.line_changes("guns_idle", s.shot("guns_done"), 7) == 0)

        # Escape ends the game, and the page says so.
        self.hold_until("Escape", "Escape did not end the game", lambda: self.state() == "ended")
        self.assertEqual(self.page.evaluate("document.body.dataset.exitStatus"), "0")
        self.assertIn("has ended", self.text("status"))

    def wait_scene_stands(self, name):
        s = self.shots

        def stands():
            a = s.shot(name + ".a")
            time.sleep(0.3)
            return s.scene_changes(a, s.shot(name)) == 0

        until("the scene never stood still", DEADLINE, stands)


class SettingsTest(PageTest):
    def test_ship_count_from_the_address_gives_that_many_fleet_ships_and_the_player(self):
        s = self.shots
        counts = {}
        for query, ships in (("?ShipCount=5", 6), ("?ShipCount=05", 6), ("?ShipCount=4", 5), ("", 201)):
            self.open(query)
            name = "ships%d%s" % (ships, "z" if "05" in query else "")
            until("no complete HUD for %r" % query, DEADLINE, lambda: self.running() and self.hud_complete(name))
            counts[query] = name
        # "shipcount: 6" is one digit, the default's "201" three; 5 and 05 are one setting.
        self.assertEqual(s.line_changes(counts["?ShipCount=5"], counts["?ShipCount=05"], 6), 0)
        self.assertGreater(s.line_changes(counts["?ShipCount=5"], counts["?ShipCount=4"], 6), 0)
        self.assertLess(s.line_extent(counts["?ShipCount=5"], 6), s.line_extent(counts[""], 6))

    def test_a_model_that_does_not_load_is_named_on_the_page_and_the_console(self):
        self.open("?ModelName=nosuch.x&ShipCount=3")
        line = "drovik: nosuch.x: no such file in the working directory"
        until("no line for the missing model", DEADLINE, lambda: line in self.text("messages"))
        until("the line is not on the console", DEADLINE,
              lambda: self.page.evaluate("1") and any(line in m for m in self.page.console))
        self.assertEqual(self.state(), "running")

    def test_a_value_of_more_than_one_word_is_dropped(self):
        self.open("?ModelName=nosuch.x%20falc.x&ShipCount=3")
        until("the game did not start", DEADLINE, self.running)
        until("no HUD", DEADLINE, lambda: self.hud_complete("dropped"))
        self.assertNotIn("nosuch", self.text("messages"))

    def test_full_screen_gives_a_1024_by_768_canvas_full_screen_on_the_first_key(self):
        self.open("?FullScreen=1&ShipCount=3")
        until("the game did not start", DEADLINE, self.running)
        self.assertEqual(self.page.evaluate("[canvas.width, canvas.height]"), [1024, 768])
        full_screen = "String(document.fullscreenElement && document.fullscreenElement.id)"
        self.assertEqual(self.page.evaluate(full_screen), "null", "full screen before the player did anything")
        self.page.key("T", True)
        self.page.key("T", False)
        until("the first key press did not bring full screen", DEADLINE,
              lambda: self.page.evaluate(full_screen) == "canvas")
        frames = int(self.page.evaluate("document.body.dataset.frames"))
        until("no frames in full screen", DEADLINE,
              lambda: int(self.page.evaluate("document.body.dataset.frames")) > frames + 10)

    def test_escape_ends_the_game_and_the_page_says_so(self):
        self.open("?ShipCount=3")
        until("the game did not start", DEADLINE, self.running)
        self.hold_until("Escape", "Escape did not end the game", lambda: self.state() == "ended")
        self.assertEqual(self.page.evaluate("document.body.dataset.exitStatus"), "0")
        self.assertIn("drovik has ended", self.text("status"))


class NoWebGl2Test(PageTest):
    webgl = False

    def test_the_page_shows_the_d3d_error_and_status_minus_one(self):
        self.open()
        until("the game did not end", DEADLINE, lambda: self.state() == "ended")
        self.assertIn("D3D Error", self.text("message-box"))
        self.assertEqual(self.page.evaluate("document.body.dataset.exitStatus"), "-1")
        self.assertIn("status -1", self.text("status"))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SITE_DIR, ARTIFACTS = sys.argv[1], sys.argv[2]
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
