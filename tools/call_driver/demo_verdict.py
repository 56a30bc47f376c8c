#!/usr/bin/env python3
"""The demo's verdict: every check of its summary must hold.

usage: demo_verdict.py SUMMARY_JSON
Each true-or-false value at the top of the summary (summarize_call.py) and in its "snap_mp4"
part (summarize_snap.py, which the demo always adds; a call made by hand has none) is a check. Prints the verdict, naming each check that failed; exits 0
when all hold, 1 when one failed or the summary is missing or unreadable.
"""
import json
import sys


def failed_checks(summary):
    """The names of the checks that do not hold, "snap_mp4." before those of the snap."""
    failed = [key for key, value in summary.items() if value is False]
    snap = summary.get("snap_mp4")
    if isinstance(snap, dict):
        failed += ["snap_mp4." + key for key, value in snap.items() if value is False]
    if "secured_call_with_media" not in summary:
        failed.append("secured_call_with_media (no call summary)")
    return failed


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8") as stream:
            summary = json.load(stream)
    except (OSError, ValueError) as error:
        print("demo verdict: no summary to judge (%s)" % error)
        return 1
    if not isinstance(summary, dict):
        print("demo verdict: the summary is not a JSON object")
        return 1
    failed = failed_checks(summary)
    if failed:
        print("demo verdict: FAILED: %s" % ", ".join(failed))
        return 1
    print("demo verdict: every check holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
