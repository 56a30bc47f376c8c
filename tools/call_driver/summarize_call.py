#!/usr/bin/env python3
"""Summarizes a demo call from the driver's page lines and the hosts' logs.

usage: summarize_call.py WORK_DIR PAGE_LINES SUMMARY_JSON
Prints a short summary and writes it as JSON.
"""
import json
import os
import sys

START_OK = "successfully initialized Voip2 instance"
START_FAILED = "Failed to initialize voip"
# Session events with a name of their own; the ones from 128 on end the session.
EVENT_NAMES = {
    20: "media disconnected",
    21: "media connected",
    30: "ZRTP secure",
    40: "remote audio on",
    41: "remote audio off",
    42: "remote video on",
    43: "remote video off",
    128: "ended: peer declined or hung up",
    135: "ended: relay allocation failed",
    136: "ended: first connection timed out",
    138: "ended: create failed",
    139: "ended: media setup failed",
    140: "ended: signalling failed",
    142: "ended: local hang-up",
}


def read_lines(path):
    lines = []
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            for text in stream:
                try:
                    lines.append(json.loads(text))
                except ValueError:
                    pass
    except OSError:
        pass
    return lines


def side_summary(work, host, lines):
    log_path = os.path.join(work, "host%d" % host, "plugin.log")
    try:
        with open(log_path, encoding="utf-8", errors="replace") as stream:
            log = stream.read()
    except OSError:
        log = ""
    if START_FAILED in log:
        start = "failed (%s)" % START_FAILED
    elif START_OK in log:
        start = "ok"
    else:
        start = "unknown"
    events, sas = [], None
    for line in lines:
        if line.get("host") != host or not isinstance(line.get("payload"), dict):
            continue
        payload = line["payload"]
        if payload.get("command") == "voip_sessionEvent":
            code = payload.get("session_event")
            events.append({"code": code, "name": EVENT_NAMES.get(code, "event %s" % code)})
        if line.get("kind") == 2 and "sas" in payload:
            sas = payload["sas"]
    frames_dir = os.path.join(work, "host%d" % host, "frames")
    frames = len(os.listdir(frames_dir)) if os.path.isdir(frames_dir) else 0
    return {"engine_start": start, "session_events": events, "sas": sas, "frames_saved": frames}


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    work, pages, out = sys.argv[1:]
    lines = read_lines(pages)
    sides = {"alice": side_summary(work, 1, lines), "bob": side_summary(work, 2, lines)}
    codes = [e["code"] for s in sides.values() for e in s["session_events"]]
    summary = {
        "sides": sides,
        "media_connected": 21 in codes,
        "zrtp_secure": 30 in codes,
        "sas_equal": bool(sides["alice"]["sas"]) and sides["alice"]["sas"] == sides["bob"]["sas"],
    }
    with open(out, "w", encoding="utf-8") as stream:
        json.dump(summary, stream, indent=2)
        stream.write("\n")
    print("call summary (%s):" % out)
    for name, side in sides.items():
        reached = ", ".join(e["name"] for e in side["session_events"]) or "none"
        print("  %-5s engine start: %s; session events: %s; SAS: %s; frames saved: %d"
              % (name, side["engine_start"], reached, side["sas"] or "-", side["frames_saved"]))
    print("  media connected: %s, ZRTP secure: %s, SAS equal: %s"
          % (summary["media_connected"], summary["zrtp_secure"], summary["sas_equal"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
