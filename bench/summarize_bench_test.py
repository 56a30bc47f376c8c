#!/usr/bin/env python3
"""The benchmark summary says each ratio the way it points and weighs it against its target."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import summarize_bench  # noqa: E402


class RatioWordsTest(unittest.TestCase):
    def test_each_kind_of_ratio_reads_the_way_it_points(self):
        cases = [
            # program, counter, value, reading, target, verdict
            ("srtp_bench", "rate_vs_libsrtp", 2.0, "2.00× faster than libsrtp2", "none stated",
             "-"),
            ("srtp_bench", "rate_vs_libsrtp", 0.5, "2.00× slower than libsrtp2", "none stated",
             "-"),
            ("http_client_bench", "vs_curl", 0.5, "2.00× faster than curl", "none stated", "-"),
            ("http_client_bench", "vs_curl", 4.0, "4.00× slower than curl", "none stated", "-"),
            ("call_stat_bench", "vs_empty_post", 1.5, "1.50× slower than an empty post",
             "at most 2.00× the time", "holds"),
            ("call_stat_bench", "vs_empty_post", 2.5, "2.50× slower than an empty post",
             "at most 2.00× the time", "MISSED"),
            ("recorder_bench", "ratio_vs_vo_aacenc", 0.7, "1.43× slower than vo-aacenc alone",
             "at least 0.80×", "MISSED"),
            ("rtp_rtcp_bench", "vs_memcpy", 1.0, "as fast as memcpy of the same bytes",
             "none stated", "-"),
            ("voice_engine_bench", "real_time_fraction", 0.0077, "0.77% of real time",
             "none stated", "-"),
            ("call_bench", "host1_core_share", 0.25, "25.00% of one core", "at most 25.00%",
             "holds"),
            ("call_bench", "host2_core_share", 0.37, "37.00% of one core", "at most 25.00%",
             "MISSED"),
            ("voip2_proxy_bench", "host_core_share", 0.5, "50.00% of one core", "none stated",
             "-"),
            ("h264_encoder_bench", "psnr_vs_x264", 0.98, "0.980× x264's PSNR", "none stated",
             "-"),
        ]
        for program, counter, value, reading, target, verdict in cases:
            result = {"benchmarks": [{"name": "BM_X", "run_type": "iteration", counter: value,
                                      "iterations": 10, "real_time": 1.0}]}
            self.assertEqual([("BM_X", reading, target, verdict)],
                             summarize_bench.rows_of(program, result), (program, counter, value))

    def test_counters_that_are_no_ratio_and_aggregates_are_left_out(self):
        result = {"benchmarks": [
            {"name": "BM_X", "run_type": "iteration", "fps": 30.0, "iterations": 5},
            {"name": "BM_X_mean", "run_type": "aggregate", "vs_curl": 2.0}]}
        self.assertEqual([], summarize_bench.rows_of("http_client_bench", result))


if __name__ == "__main__":
    unittest.main()
