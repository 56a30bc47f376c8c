#!/usr/bin/env python3
"""Assembles the demo's masks snap from the page lines and summarizes it with ffprobe and ffmpeg.

usage: summarize_snap.py PAGE_LINES MP4_OUT SUMMARY_JSON SNAP_SECONDS
The pieces the page got in "voip_snapStatus" events (status 1: "value_a" is the piece's offset,
"data" its bytes in Base64) up to the snap's "written" status (2) are placed by offset into
MP4_OUT. Each track is of the right length within half a second of SNAP_SECONDS. Prints one
line and adds it as "snap_mp4" to SUMMARY_JSON (made when missing).
"""
import base64
import json
import os
import subprocess
import sys

SNAP_DATA = 1
SNAP_WRITTEN = 2
LENGTH_TOLERANCE_S = 0.5


def assemble(page_lines):
    """The file's bytes and the statuses other than data, in order."""
    data = bytearray()
    statuses = []
    if not os.path.exists(page_lines):
        return bytes(data), statuses
    with open(page_lines, encoding="utf-8", errors="replace") as stream:
        for text in stream:
            try:
                payload = json.loads(text).get("payload", {})
            except ValueError:
                continue
            if not isinstance(payload, dict) or payload.get("command") != "voip_snapStatus":
                continue
            status = payload.get("status")
            if status != SNAP_DATA:
                statuses.append(status)
                continue
            if SNAP_WRITTEN in statuses or "data" not in payload:
                continue
            piece = base64.b64decode(payload["data"])
            offset = int(payload.get("value_a", 0))
            if len(data) < offset + len(piece):
                data.extend(bytes(offset + len(piece) - len(data)))
            data[offset:offset + len(piece)] = piece
    return bytes(data), statuses


def probe(path):
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
        capture_output=True, text=True, check=False)
    try:
        streams = json.loads(result.stdout).get("streams", [])
    except ValueError:
        streams = []
    return streams, result.stderr.strip()


def track(streams, kind):
    for stream in streams:
        if stream.get("codec_type") == kind:
            keys = ["codec_name", "duration", "nb_frames"]
            keys += ["width", "height"] if kind == "video" else ["sample_rate", "channels"]
            return {key: stream.get(key) for key in keys}
    return None


def summarize(page_lines, mp4_out, snap_seconds):
    data, statuses = assemble(page_lines)
    summary = {"file": mp4_out, "bytes": len(data), "statuses": statuses,
               "written": SNAP_WRITTEN in statuses}
    if not data:
        summary["line"] = "nothing recorded (statuses %s)" % statuses
        return summary
    with open(mp4_out, "wb") as out:
        out.write(data)
    streams, probe_errors = probe(mp4_out)
    decoding = subprocess.run(["ffmpeg", "-v", "error", "-i", mp4_out, "-f", "null", "-"],
                              capture_output=True, text=True, check=False)
    video = track(streams, "video")
    audio = track(streams, "audio")
    summary.update({"video": video, "audio": audio, "probe_errors": probe_errors,
                    "decode_errors": decoding.stderr.strip() if decoding.returncode == 0
                    else "ffmpeg failed: " + decoding.stderr.strip()})
    parts = []
    if video:
        parts.append("%s %sx%s, %s frames, %.2f s" % (
            video["codec_name"], video["width"], video["height"], video["nb_frames"],
            float(video["duration"] or 0)))
    if audio:
        parts.append("%s %s Hz, %s ch, %.2f s" % (
            audio["codec_name"], audio["sample_rate"], audio["channels"],
            float(audio["duration"] or 0)))
    summary["length_right"] = bool(video and audio) and all(
        abs(float(stream["duration"] or 0) - snap_seconds) <= LENGTH_TOLERANCE_S
        for stream in (video, audio))
    if video and audio:
        parts[-1] += " (%sboth %g s long)" % ("" if summary["length_right"] else "not ",
                                                snap_seconds)
    clean = not probe_errors and not summary["decode_errors"]
    summary["read_cleanly"] = clean
    verdict = ("ffprobe and ffmpeg read it cleanly" if clean
               else "errors: " + (probe_errors or summary["decode_errors"]))
    summary["line"] = "%s; %s" % (" + ".join(parts) or "no tracks", verdict)
    return summary


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    page_lines, mp4_out, summary_json, snap_seconds = sys.argv[1:]
    summary = summarize(page_lines, mp4_out, float(snap_seconds))
    print("  Alice's snap before the call: " + summary["line"])
    try:
        with open(summary_json, encoding="utf-8") as stream:
            record = json.load(stream)
    except (OSError, ValueError):
        record = {}
    record["snap_mp4"] = summary
    with open(summary_json, "w", encoding="utf-8") as stream:
        json.dump(record, stream, indent=2)
        stream.write("\n")


if __name__ == "__main__":
    main()
