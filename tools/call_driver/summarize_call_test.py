#!/usr/bin/env python3
"""The demo's verdict: it fails on any check of the summary that does not hold."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class DemoVerdictTest(unittest.TestCase):
    def verdict(self, summary):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as stream:
            if summary is not None:
                json.dump(summary, stream)
        try:
            done = subprocess.run([sys.executable, os.path.join(HERE, "demo_verdict.py"),
                                   stream.name], capture_output=True, text=True, check=False)
        finally:
            os.unlink(stream.name)
        return done.returncode, done.stdout

    def test_any_check_that_does_not_hold_fails_the_demo_by_name(self):
        good = {"secured_call_with_media": True, "media_connected": True, "audio_path": "relayed",
                "stat_uploads": [], "snap_mp4": {"written": True, "length_right": True,
                                                 "bytes": 10}}
        cases = [
            (good, 0, "every check holds"),
            (dict(good, views_show_the_peer=False), 1, "views_show_the_peer"),
            (dict(good, secured_call_with_media=False), 1, "secured_call_with_media"),
            (dict(good, snap_mp4={"written": True, "length_right": False}), 1,
             "snap_mp4.length_right"),
            # A call made by hand has no snap.
            ({k: v for k, v in good.items() if k != "snap_mp4"}, 0, "every check holds"),
            ({"snap_mp4": good["snap_mp4"]}, 1, "no call summary"),
            (None, 1, "no summary"),
        ]
        for summary, status, said in cases:
            got_status, out = self.verdict(summary)
            self.assertEqual(status, got_status, summary)
            self.assertIn(said, out, summary)


if __name__ == "__main__":
    unittest.main()
