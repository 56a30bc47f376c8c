#!/usr/bin/env python3
"""The demo summary's names and verdict: session events named from the engine's headers (and the
page protocol document's table agreeing with them), repeats explained, the statistics record's
numbered values named, and a verdict that fails on any check that does not hold."""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import summarize_call  # noqa: E402

DOCUMENT = os.path.join(summarize_call.SOURCE_DIR, "doc", "page-protocol.md")


class SessionEventNamesTest(unittest.TestCase):
    def test_every_event_the_engine_names_has_a_text_and_the_document_lists_them_all(self):
        events = summarize_call.SESSION_EVENTS
        for code, name in ((0, "kEventOutgoingStarted"), (21, "kEventMediaConnected"),
                           (30, "kEventZrtpSecure"), (49, "kEventCameraStopped"),
                           (128, "kEndPeerDeclined"), (142, "kEndLocalHangup")):
            self.assertEqual(name, events[code][0], code)
        self.assertTrue(all(text for _, text in events.values()))
        self.assertTrue(all(events[code][1].startswith("ended: ") for code in range(128, 143)))
        row = re.compile(r"^\| (\d+) \| `(k\w+)` \| (.+) \|$")
        documented = {}
        with open(DOCUMENT, encoding="utf-8") as stream:
            for line in stream:
                match = row.match(line.strip())
                if match:
                    documented[int(match.group(1))] = (match.group(2), match.group(3))
        self.assertEqual(events, documented)

    def test_repeated_events_say_why_they_came_again(self):
        cases = [
            ([25, 30, 25], [None, None, "again as ZRTP's state changed"]),
            ([29, 29], [None, "again as ZRTP's state changed"]),
            ([42, 21, 42], [None, None, "again as the media connected or disconnected"]),
            ([40, 40], [None, "again"]),
            ([1, 142], [None, None]),
        ]
        for codes, reasons in cases:
            events = summarize_call.name_events(codes)
            self.assertEqual(reasons, [e.get("repeated") for e in events], codes)
        self.assertEqual("event 77", summarize_call.name_events([77])[0]["name"])


class UploadDescriptionTest(unittest.TestCase):
    def test_numbered_values_of_the_record_are_named(self):
        upload = {"account": "a", "peer": "b", "result": "RESULT_1", "events": 3,
                  "local_candidate_type": "CANDIDATE_KIND_TURN",
                  "remote_candidate_type": "CANDIDATE_KIND_2", "histograms": [],
                  "codecs": [{"media": "video", "payload_type": "122", "video_param_1": 640,
                              "video_param_2": 360},
                             {"media": "audio", "payload_type": "69", "rate_value": 32000},
                             {"media": "audio", "payload_type": "55", "rate_value": 8000}]}
        text = summarize_call.describe_upload(upload)
        for part in ("ZRTP secure", "audio relayed through TURN, video direct UDP",
                     "video H.264 (PT 122) 640x360", "audio Opus 32 kHz (PT 69)",
                     "audio payload type (PT 55) 8000 Hz"):
            self.assertIn(part, text)
        for raw in ("RESULT_1", "CANDIDATE_KIND"):
            self.assertNotIn(raw, text)


class VideoRecordTest(unittest.TestCase):
    def test_frames_decoded_and_dropped_unshown_are_read_from_the_video_record(self):
        text = ("# upload 7, 1 records\nevents {\n  type: TYPE_VIDEO_STAT\n  video_stat {\n"
                "    stat_a {\n      item_2: 30\n      item_4: 640\n    }\n"
                "    retransmit {\n      counter_1: 12\n    }\n    frames_dropped: 9\n  }\n}\n")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as stream:
            stream.write(text)
        try:
            uploads = summarize_call.stat_uploads_summary(stream.name)
        finally:
            os.unlink(stream.name)
        self.assertEqual(len(uploads), 1)
        self.assertEqual(uploads[0]["frames_decoded"], 640)
        self.assertEqual(uploads[0]["frames_dropped"], 9)
        self.assertEqual(uploads[0]["resends"]["asked"], 12)


class PictureSizeTest(unittest.TestCase):
    def test_each_change_of_size_is_told_with_its_second(self):
        # (size, second of the video) of each parameter set or key frame in capture order
        cases = [
            ([], "-", None),
            ([("640x480", 0), ("640x480", 4.5)], "640x480", "640x480"),
            ([("640x480", 0), ("640x480", 5), ("320x240", 10.21), ("320x240", 15),
              ("640x480", 40.5)], "640x480, 320x240 from 10.21 s, 640x480 from 40.5 s", "640x480"),
        ]
        for seen, said, last in cases:
            entry = {}
            for size, second in seen:
                entry["seconds"] = second
                summarize_call.note_picture_size(entry, size)
            self.assertEqual(said, summarize_call.describe_sizes(entry.get("sizes")), seen)
            self.assertEqual(last, entry.get("resolution"), seen)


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
