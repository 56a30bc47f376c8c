#!/usr/bin/env python3
"""Summarizes a demo call from the driver's page lines and the hosts' logs.

usage: summarize_call.py WORK_DIR PAGE_LINES SUMMARY_JSON [VIEW_CHECK]
Prints a short summary and writes it as JSON. VIEW_CHECK, the call_view_check program, reads the
peer's test pattern (frame number, PSNR) in each side's view picture.
"""
import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys
import wave

import plot_audio

START_OK = "successfully initialized Voip2 instance"
START_FAILED = "Failed to initialize voip"
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
# The engine's headers name the session events: SessionEvent, and from 128 on SessionEndCode.
EVENT_ENUMS = (("libvoip/voip2/voip_types.h", "SessionEvent", ""),
               ("libvoip/voip2/session_end_code.h", "SessionEndCode", "ended: "))
ENUMERATOR = re.compile(r"^\s*(k\w+)\s*=\s*(\d+),\s*//\s*(.+?)\s*$")
# Why the engine reports an event it reported already (the same code again).
REPEAT_REASONS = {
    "kEventAudioPath": "again as ZRTP's state changed",
    "kEventVideoPath": "again as ZRTP's state changed",
    "kEventRemoteVideo": "again as the media connected or disconnected",
}


def read_session_events(root=SOURCE_DIR):
    """The session events the engine's headers name: {code: (enumerator, text)}, each enumerator
    with the text of its comment ("ended: " before those of the end codes)."""
    events = {}
    for header, enum, prefix in EVENT_ENUMS:
        with open(os.path.join(root, header), encoding="utf-8") as stream:
            inside = False
            for line in stream:
                if line.startswith("enum %s " % enum):
                    inside = True
                elif inside and line.startswith("};"):
                    break
                elif inside:
                    match = ENUMERATOR.match(line)
                    if match:
                        events[int(match.group(2))] = (match.group(1), prefix + match.group(3))
    return events


SESSION_EVENTS = read_session_events()
EVENT_CODES = {name: code for code, (name, _) in SESSION_EVENTS.items()}


def name_events(codes):
    """The session events of a page, in order, each with its name and, when the same code came
    before, why the engine reported it again."""
    events, seen = [], set()
    for code in codes:
        enumerator, text = SESSION_EVENTS.get(code, ("", "event %s" % code))
        event = {"code": code, "name": text}
        if code in seen:
            reason = next((why for prefix, why in REPEAT_REASONS.items()
                           if enumerator.startswith(prefix)), "again")
            event["repeated"] = reason
        seen.add(code)
        events.append(event)
    return events


def describe_event(event):
    return "%s (%s)" % (event["name"], event["repeated"]) if "repeated" in event else event["name"]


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


def speaker_summary(path):
    """What the side's speaker played: seconds, the tone heard (after its first sound), its level
    and the share of 10 ms blocks in which nothing was heard."""
    try:
        with wave.open(path) as stream:
            rate, width = stream.getframerate(), stream.getsampwidth()
            data = stream.readframes(stream.getnframes())
    except (OSError, EOFError, wave.Error):
        return None
    if width != 2 or rate <= 0:
        return None
    samples = memoryview(data).cast("h")
    summary = {"seconds": round(len(samples) / rate, 2)}
    first = next((i for i, x in enumerate(samples) if abs(x) > 100), None)
    if first is None:
        return dict(summary, heard=False)
    heard = samples[first:]
    rms = math.sqrt(sum(x * x for x in heard) / len(heard))
    block = rate // 100
    blocks = [heard[i:i + block] for i in range(0, len(heard) - block + 1, block)]
    sounding = [b for b in blocks if max(abs(x) for x in b) >= 100]
    quiet = len(blocks) - len(sounding)
    # The tone's frequency in the blocks that sound: pauses have no cycles.
    rising = sum(1 for b in sounding for a, c in zip(b, b[1:]) if a < 0 <= c)
    return dict(summary, heard=True, first_sound_s=round(first / rate, 2),
                tone_hz=round(rising * rate / max(1, len(sounding) * (block - 1)), 1),
                level_dbfs=round(20 * math.log10(max(rms, 1) / 32768), 1),
                quiet_block_share=round(quiet / max(1, len(blocks)), 3))


def read_clock(path):
    """A virtual device's clock file: its rate, the steady times (us) of its clicks and the
    (first frame, steady us) of each block it played."""
    rate, clicks, played = 0, [], []
    try:
        with open(path, encoding="utf-8") as stream:
            for line in stream:
                words = line.split()
                if len(words) != 3:
                    continue
                if words[0] == "start":
                    rate = int(words[1])
                elif words[0] == "click":
                    clicks.append(int(words[2]))
                elif words[0] == "play":
                    played.append((int(words[1]), int(words[2])))
    except (OSError, ValueError):
        return None
    return {"rate": rate, "clicks": clicks, "played": played}


def heard_clicks(mic_clock, speaker_wav, speaker_clock):
    """The speaker's high frequencies per millisecond of the steady clock both hosts share (clicks
    are 4 ms bursts at 2 kHz) and the peer microphone's clicks (ms) made once the speaker sounded;
    None when the files cannot be read or the speaker never sounded."""
    mic, speaker = read_clock(mic_clock), read_clock(speaker_clock)
    try:
        with wave.open(speaker_wav) as stream:
            channels = stream.getnchannels()
            samples = memoryview(stream.readframes(stream.getnframes())).cast("h")[::channels]
    except (OSError, EOFError, wave.Error):
        return None
    if not mic or not speaker or not mic["clicks"] or not speaker["played"] or speaker["rate"] <= 0:
        return None
    rate, played = speaker["rate"], speaker["played"] + [(len(samples), None)]
    energy, first_sound_ms = {}, None
    for (first, first_us), (end, _) in zip(played, played[1:]):
        for frame in range(max(first, 1), min(end, len(samples))):
            ms = (first_us + (frame - first) * 1000000 // rate) // 1000
            if first_sound_ms is None and abs(samples[frame]) > 100:
                first_sound_ms = ms
            step = samples[frame] - samples[frame - 1]
            energy[ms] = energy.get(ms, 0) + step * step
    if first_sound_ms is None:
        return None
    # The sound's onset is no click: only clicks made once the speaker sounded count.
    clicks = [us // 1000 for us in mic["clicks"] if us // 1000 > first_sound_ms]
    return {"energy": energy, "clicks": clicks, "first_sound_ms": first_sound_ms}


def best_lag_ms(energy, clicks, max_ms=1000):
    """The lag at which the clicks line up best with the speaker's energy, by cross-correlation;
    None when no lag stands out clearly."""
    scores = [sum(energy.get(click + lag + d, 0) for click in clicks for d in range(4))
              for lag in range(max_ms)]
    best = max(range(max_ms), key=scores.__getitem__)
    median = sorted(scores)[max_ms // 2]
    return best if clicks and scores[best] > 4 * median else None


def click_delay_ms(mic_clock, speaker_wav, speaker_clock):
    """Mouth-to-ear delay over the whole call: the peer microphone's clicks against what this
    speaker played; None when no click is clearly heard."""
    heard = heard_clicks(mic_clock, speaker_wav, speaker_clock)
    return best_lag_ms(heard["energy"], heard["clicks"]) if heard else None


def click_delays_by_window_ms(mic_clock, speaker_wav, speaker_clock, window_ms=10000):
    """The mouth-to-ear delay of each window of the call from the speaker's first sound (None
    for a window whose clicks were not heard clearly), so that a drift shows."""
    heard = heard_clicks(mic_clock, speaker_wav, speaker_clock)
    if not heard:
        return []
    windows = {}
    for click in heard["clicks"]:
        windows.setdefault((click - heard["first_sound_ms"]) // window_ms, []).append(click)
    return [best_lag_ms(heard["energy"], windows.get(index, []))
            for index in range(max(windows) + 1 if windows else 0)]


# The engine's payload types.
CODEC_NAMES = {"audio": {"69": "Opus 32 kHz", "121": "Opus 16 kHz", "0": "PCMU", "8": "PCMA",
                         "9": "G.722", "102": "iLBC", "127": "RED"},
               "video": {"120": "VP8", "122": "H.264"}}
# The statistics record's numbered values (call_rec.proto): the call's result is ZRTP's last
# state; a connection's candidate kinds are the audio and the video path's states.
RESULT_NAMES = {"RESULT_0": "ZRTP never ran", "RESULT_1": "ZRTP secure",
                "RESULT_10": "the peer has no ZRTP", "RESULT_11": "ZRTP not secured"}
CANDIDATE_KIND_NAMES = {"CANDIDATE_KIND_1": "not connected", "CANDIDATE_KIND_2": "direct UDP",
                        "CANDIDATE_KIND_3": "direct TCP", "CANDIDATE_KIND_RELAY": "relayed",
                        "CANDIDATE_KIND_TURN": "relayed through TURN"}
CAPTURE_FIELDS = ["frame.comment", "udp.length", "rtp.p_type", "rtp.marker", "frame.time_epoch",
                  "h264.pic_width_in_mbs_minus1", "h264.pic_height_in_map_units_minus1",
                  "h264.frame_crop_right_offset", "h264.frame_crop_bottom_offset",
                  "vp8.keyframe.width", "vp8.keyframe.height", "rtp.seq", "rtp.timestamp"]


def note_picture_size(entry, size):
    """The video's last picture size, and each size with the second of the video it came at (the
    sender steps its size with the rate it may send)."""
    entry["resolution"] = size
    sizes = entry.setdefault("sizes", [])
    if not sizes or sizes[-1][0] != size:
        sizes.append([size, entry.get("seconds", 0)])


def describe_sizes(sizes):
    """"640x480", or "640x480, 320x240 from 10.2 s" when the size changed."""
    if not sizes:
        return "-"
    return ", ".join([sizes[0][0]] + ["%s from %s s" % (size, at) for size, at in sizes[1:]])


def rtp_summary(data_dir):
    """Packets, bytes, frames (RTP marker bits) and codecs of the side's packet capture by media
    and direction, as tshark reads the capture's comments and RTP (the engine writes it on
    "voip_enableRtpDump"); video also the seconds from its first to its last packet and the
    picture size of the last H.264 sequence parameter set or VP8 key frame, with each change of
    size and when it came. A frame's last packet re-sent counts once."""
    captures = sorted(glob.glob(os.path.join(data_dir, "*.pcapng")))
    if not captures:
        return None
    command = ["tshark", "-r", captures[-1], "-o", "rtp.heuristic_rtp:TRUE", "-d",
               "rtp.pt==122,h264", "-d", "rtp.pt==120,vp8", "-T", "fields"]
    for field in CAPTURE_FIELDS:
        command += ["-e", field]
    try:
        fields = subprocess.run(command, capture_output=True, text=True, timeout=60,
                                check=False).stdout
    except (OSError, subprocess.SubprocessError) as error:
        return {"error": str(error)}
    counts, frame_ends = {}, {}
    for line in fields.splitlines():
        values = dict(zip(CAPTURE_FIELDS, line.split("\t")))
        words = dict(w.split(":", 1) for w in values["frame.comment"].split() if ":" in w)
        if "type" not in words:
            continue
        media = words["type"]
        key = "%s_%s" % (media, "received" if "src" in words else "sent")
        entry = counts.setdefault(key, {"packets": 0, "bytes": 0, "frames": 0, "codecs": []})
        entry["packets"] += 1
        entry["bytes"] += max(0, int(values.get("udp.length") or 8) - 8)
        codec = CODEC_NAMES.get(media, {}).get(values.get("rtp.p_type", "").split(",")[0])
        if codec and codec not in entry["codecs"]:
            entry["codecs"].append(codec)
        if values.get("rtp.marker", "").startswith("1"):
            frame_ends.setdefault(key, set()).add((values.get("rtp.seq"),
                                                   values.get("rtp.timestamp")))
            entry["frames"] = len(frame_ends[key])
        if media == "video" and values.get("frame.time_epoch"):
            when = float(values["frame.time_epoch"])
            entry["first_s"] = min(entry.get("first_s", when), when)
            entry["seconds"] = round(when - entry["first_s"], 2)
        if values.get("h264.pic_width_in_mbs_minus1"):
            crop = [int(values.get(f) or 0) for f in CAPTURE_FIELDS[7:9]]
            note_picture_size(entry, "%dx%d" % (
                16 * (int(values["h264.pic_width_in_mbs_minus1"]) + 1) - 2 * crop[0],
                16 * (int(values["h264.pic_height_in_map_units_minus1"]) + 1) - 2 * crop[1]))
        if values.get("vp8.keyframe.width"):
            note_picture_size(entry, "%sx%s" % (values["vp8.keyframe.width"],
                                                values["vp8.keyframe.height"]))
    for entry in counts.values():
        entry.pop("first_s", None)
    return counts


# The video record's re-send counters: the sequence numbers the peer asked again for, the requests
# answered and the bytes re-sent.
RESEND_COUNTERS = {"counter_1": "asked", "counter_2": "answered", "counter_3": "bytes"}


# The jitter buffer's figures in an audio statistics event.
JITTER_BUFFER_FIELDS = ("target_ms", "buffered_ms", "slow_down_requests", "normal_requests",
                        "accelerate_requests", "accelerate_fast_requests")


def describe_jitter_buffer(figures):
    if not figures:
        return "no figures"
    pulls = sum(figures.get(key, 0) for key in JITTER_BUFFER_FIELDS[2:])
    return ("target %d ms, %d ms buffered at the end; of %d pulls %s"
            % (figures.get("target_ms", 0), figures.get("buffered_ms", 0), pulls,
               ", ".join("%s %d" % (key.replace("_requests", "").replace("_", " "),
                                    figures.get(key, 0)) for key in JITTER_BUFFER_FIELDS[2:])))


def stat_uploads_summary(path):
    """The main fields of each statistics upload the demo's service got (protoc's text, one
    "# upload ID, N records" section each): whose record, the call's result, the connection's
    candidate kinds, the codecs, the histograms, the RMS of the audio it sent (after its
    processing) and played, and the receiving jitter buffer's own figures (its target and
    buffered span at the end, the 10 ms pulls in each play-out state)."""
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            text = stream.read()
    except OSError:
        return None
    uploads = []
    for section in text.split("# upload ")[1:]:
        head, _, body = section.partition("\n")
        record = {"upload": head.split(",")[0], "events": 0, "histograms": [], "codecs": [],
                  "frames_decoded": 0, "frames_shown": 0, "frames_dropped": 0}
        codec = histogram = audio_group = None
        in_audio_stat = in_video_stat = in_retransmit = in_decoded = False
        for line in body.splitlines():
            key, _, value = line.strip().partition(": ")
            value = value.strip('"')
            if key == "retransmit {":
                in_retransmit = True
            elif key == "}":
                in_retransmit = in_decoded = False
            elif in_retransmit and key in RESEND_COUNTERS:
                resends = record.setdefault("resends", dict.fromkeys(RESEND_COUNTERS.values(), 0))
                resends[RESEND_COUNTERS[key]] += int(value)
            if key in ("stat_a {", "stat_b {"):
                audio_group = key[:6] if in_audio_stat else None
                in_decoded = in_video_stat and key == "stat_a {"
            elif key in JITTER_BUFFER_FIELDS:
                record.setdefault("jitter_buffer", {})[key] = int(value)
            elif audio_group and key == "item_5":
                record[{"stat_a": "played_rms", "stat_b": "sent_rms"}[audio_group]] = int(value)
            elif in_decoded and key == "item_4":
                record["frames_decoded"] += int(value)
            elif in_video_stat and key == "frames_dropped":
                record["frames_dropped"] += int(value)
            if key in ("account", "peer", "local_candidate_type",
                       "remote_candidate_type") and key not in record:
                record[key] = value
            elif key == "result":
                # ZRTP's last state.
                record[key] = value
            elif key == "type":
                record["events"] += 1
                in_audio_stat = value == "TYPE_AUDIO_STAT"
                in_video_stat = value == "TYPE_VIDEO_STAT"
                codec = value.replace("TYPE_", "").replace("_CODEC", "").lower() if value.endswith("_CODEC") else None
            elif key == "name":
                record["histograms"].append(value)
                histogram = value
            elif key == "series_a" and histogram == "v.Rx.FrameDelta":
                # The intervals between the frames the view was given.
                record["frames_shown"] += int(value)
            elif codec and key == "payload_type":
                record["codecs"].append({"media": codec, "payload_type": value.split("_")[-1]})
            elif codec and record["codecs"] and key in ("rate_value", "video_param_1",
                                                        "video_param_2"):
                record["codecs"][-1][key] = int(value)
        if record["frames_shown"]:
            record["frames_shown"] += 1
        uploads.append(record)
    return uploads


def describe_codec(codec):
    name = CODEC_NAMES.get(codec["media"], {}).get(codec["payload_type"])
    text = "%s %s (PT %s)" % (codec["media"], name or "payload type", codec["payload_type"])
    if "video_param_1" in codec:
        return text + " %dx%d" % (codec["video_param_1"], codec["video_param_2"])
    # An audio codec's rate is its sampling rate, which its name already says.
    return text if name or "rate_value" not in codec else text + " %s Hz" % codec["rate_value"]


def describe_upload(upload):
    codecs = ", ".join(describe_codec(c) for c in upload["codecs"])
    paths = "audio %s, video %s" % tuple(
        CANDIDATE_KIND_NAMES.get(upload.get(key), upload.get(key, "-"))
        for key in ("local_candidate_type", "remote_candidate_type"))
    return ("%s's record of the call with %s: %s, %d events; connection: %s; %s; histograms %s"
            % (upload.get("account", "?"), upload.get("peer", "?"),
               RESULT_NAMES.get(upload.get("result"), upload.get("result", "no result")),
               upload["events"], paths, codecs or "no codec",
               ", ".join(upload["histograms"]) or "none"))


def cpu_summary(path):
    """The host's CPU time as the driver read it when the scripts ended: its share of one core
    over the host's life and the busiest threads."""
    try:
        with open(path, encoding="utf-8") as stream:
            cpu = json.load(stream)
    except (OSError, ValueError):
        return None
    busiest = sorted(cpu["threads_cpu_s"].items(), key=lambda t: -t[1])[:5]
    return {"cpu_s": round(cpu["cpu_s"], 2), "lifetime_s": round(cpu["lifetime_s"], 1),
            "core_share": round(cpu["cpu_s"] / max(cpu["lifetime_s"], 0.001), 3),
            "busiest_threads_s": {name: round(seconds, 2) for name, seconds in busiest}}


def side_summary(work, host, peer, name, lines):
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
    codes, sas = [], None
    for line in lines:
        if line.get("host") != host or not isinstance(line.get("payload"), dict):
            continue
        payload = line["payload"]
        if payload.get("command") == "voip_sessionEvent":
            codes.append(payload.get("session_event"))
        if line.get("kind") == 2 and "sas" in payload:
            sas = payload["sas"]
    events = name_events(codes)
    frames_dir = os.path.join(work, "host%d" % host, "frames")
    saved = sorted(os.listdir(frames_dir)) if os.path.isdir(frames_dir) else []
    frames = len(saved)
    # A frame from the call's last moments, where the peer's picture is shown: before the
    # unchanging picture of the view after the call.
    view = None
    if saved:
        def picture(index):
            with open(os.path.join(frames_dir, saved[index]), "rb") as stream:
                return stream.read()
        last, after_call = picture(-1), len(saved) - 1
        while after_call > 0 and picture(after_call - 1) == last:
            after_call -= 1
        view = os.path.join(work, "%s_view.png" % name)
        shutil.copyfile(os.path.join(frames_dir, saved[max(0, after_call - 10)]), view)
    side_dir = os.path.join(work, "host%d" % host)
    clock_files = (os.path.join(work, "host%d" % peer, "mic.clock"),
                   os.path.join(side_dir, "speaker.wav"), os.path.join(side_dir, "speaker.clock"))
    return {"engine_start": start, "session_events": events, "sas": sas, "frames_saved": frames,
            "view_picture": view,
            "microphone_file": speaker_summary(os.path.join(work, "%s_mic.wav" % name)),
            "speaker": speaker_summary(os.path.join(side_dir, "speaker.wav")),
            "audio_delay_ms": click_delay_ms(*clock_files),
            "audio_delay_by_10s_ms": click_delays_by_window_ms(*clock_files),
            "packets": rtp_summary(os.path.join(side_dir, "data")),
            "cpu": cpu_summary(os.path.join(side_dir, "cpu.json"))}


def video_summary(side, upload):
    """Frames of the side's video: sent and received (RTP marker bits of its capture), decoded
    and given to the view on time (its statistics record), the pictures the view drew (saved;
    at the display's refresh rate), the received frame rate and what the side re-sent for the
    peer."""
    packets = side["packets"] or {}
    sent, received = packets.get("video_sent", {}), packets.get("video_received", {})
    seconds = received.get("seconds", 0)
    return {"codec": ", ".join(sent.get("codecs", [])) or None,
            "resolution_sent": sent.get("resolution"),
            "resolution_received": received.get("resolution"),
            "sizes_sent": sent.get("sizes", []), "sizes_received": received.get("sizes", []),
            "frames_sent": sent.get("frames", 0), "frames_received": received.get("frames", 0),
            "frames_decoded": upload["frames_decoded"] if upload else None,
            "frames_shown": upload["frames_shown"] if upload else None,
            "frames_dropped": upload["frames_dropped"] if upload else None,
            "resends_for_the_peer": upload.get("resends") if upload else None,
            "view_pictures_drawn": side["frames_saved"],
            "received_fps": round(received.get("frames", 0) / seconds, 1) if seconds else None}


def describe_video(video):
    resends = video["resends_for_the_peer"]
    return ("%s, sent %s, received %s; frames sent %d, received %d, decoded %s, shown %s "
            "(dropped unshown %s); %s fps "
            "received; the view drew %d pictures (at the pace of the page's swaps, showing a "
            "frame again until the next one came); %s"
            % (video["codec"] or "no codec", describe_sizes(video["sizes_sent"]),
               describe_sizes(video["sizes_received"]), video["frames_sent"],
               video["frames_received"],
               "-" if video["frames_decoded"] is None else video["frames_decoded"],
               "-" if video["frames_shown"] is None else video["frames_shown"],
               "-" if video["frames_dropped"] is None else video["frames_dropped"],
               video["received_fps"] or "-", video["view_pictures_drawn"],
               "the peer's NACKs: %(asked)d packets asked for, %(answered)d answered, %(bytes)d "
               "bytes re-sent" % resends if resends else "no NACKs from the peer in the record"))


def describe_speaker(speaker):
    if not speaker:
        return "no speaker file"
    if not speaker["heard"]:
        return "silence for %.1f s" % speaker["seconds"]
    return ("heard %.1f Hz at %.1f dBFS from %.2f s of %.1f s, %.1f%% of 10 ms blocks quiet "
            "(paused, concealed or lost)"
            % (speaker["tone_hz"], speaker["level_dbfs"], speaker["first_sound_s"],
               speaker["seconds"], 100 * speaker["quiet_block_share"]))


def describe_packets(packets):
    if not packets:
        return "no capture"
    if "error" in packets:
        return "capture unread: %s" % packets["error"]
    return ", ".join("%s %d (%d bytes)" % (key.replace("_", " "), value["packets"], value["bytes"])
                     for key, value in sorted(packets.items()))


def view_check(program, side):
    """The peer's frame number and PSNR in the side's view picture, at the size it received."""
    size = (side["video"] or {}).get("resolution_received") or ""
    if not program or not side["view_picture"] or "x" not in size:
        return None
    try:
        answer = subprocess.run([program, side["view_picture"]] + size.split("x"),
                                capture_output=True, text=True, timeout=60, check=True).stdout
        return json.loads(answer)
    except (OSError, subprocess.SubprocessError, ValueError):
        return None


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    work, pages, out = sys.argv[1:4]
    checker = sys.argv[4] if len(sys.argv) == 5 else None
    lines = read_lines(pages)
    sides = {"alice": side_summary(work, 1, 2, "alice", lines),
             "bob": side_summary(work, 2, 1, "bob", lines)}
    codes = [e["code"] for s in sides.values() for e in s["session_events"]]
    def both_ways(media):
        return all((side["packets"] or {}).get(media + "_received", {}).get("packets", 0) > 0
                   for side in sides.values())
    summary = {
        "sides": sides,
        "media_connected": EVENT_CODES["kEventMediaConnected"] in codes,
        "zrtp_secure": EVENT_CODES["kEventZrtpSecure"] in codes,
        "sas_equal": bool(sides["alice"]["sas"]) and sides["alice"]["sas"] == sides["bob"]["sas"],
        "audio_both_ways": both_ways("audio"),
        "audio_heard_both_ways": all((side["speaker"] or {}).get("heard", False)
                                     for side in sides.values()),
        "video_both_ways": both_ways("video"),
        # The last state Alice's audio path reported.
        "audio_path": ([SESSION_EVENTS[EVENT_CODES["kEventAudioPathDown"]][1]]
                       + [e["name"] for e in sides["alice"]["session_events"]
                          if SESSION_EVENTS.get(e["code"], ("",))[0].startswith("kEventAudioPath")])[-1],
    }
    summary["stat_uploads"] = stat_uploads_summary(os.path.join(work, "stat_uploads.txt"))
    for name, side in sides.items():
        own = [u for u in summary["stat_uploads"] or [] if u.get("account", "").startswith(name)]
        side["video"] = video_summary(side, own[0] if own else None)
        side["jitter_buffer"] = own[0].get("jitter_buffer") if own else None
        # The RMS of what the side's processing sent, from its record.
        side["sent_rms"] = own[0].get("sent_rms") if own else None
        side["audio_codec"] = ", ".join(((side["packets"] or {}).get("audio_sent") or {})
                                        .get("codecs", [])) or None
        side["view_check"] = view_check(checker, side)
    # The level each speaker played against the level the peer's processing sent (its record)
    # and that of the file the peer's microphone played.
    for name, peer in (("alice", "bob"), ("bob", "alice")):
        heard = sides[name]["speaker"] or {}
        level = heard.get("level_dbfs") if heard.get("heard") else None
        sent = sides[peer]["sent_rms"]
        sides[name]["level_against_sent_db"] = (
            round(level - 20 * math.log10(sent / 32768), 1) if level is not None and sent else None)
        mic = sides[peer]["microphone_file"] or {}
        sides[name]["level_against_microphone_file_db"] = (
            round(level - mic["level_dbfs"], 1) if level is not None and mic.get("heard") else None)
        # Quiet blocks the peer's file has no pause for: concealed or lost.
        sides[name]["quiet_share_beyond_pauses"] = (
            round(max(0.0, heard["quiet_block_share"] - mic.get("quiet_block_share", 0)), 3)
            if level is not None else None)
    summary["received_levels_within_3_db"] = all(
        side["level_against_sent_db"] is not None and abs(side["level_against_sent_db"]) <= 3
        for side in sides.values())
    # Each view shows the peer's pattern: its frame number readable, at 30 dB or better.
    summary["views_show_the_peer"] = all(
        side["view_check"] and side["view_check"]["frame_number"] >= 0
        and side["view_check"]["psnr_db"] >= 30 for side in sides.values())
    summary["received_audio_plot"] = plot_audio.plot_received_audio(
        work, [(name, os.path.join(work, "host%d" % host, "speaker.wav"))
               for host, name in ((1, "alice"), (2, "bob"))],
        os.path.join(work, "received_audio.png"))
    # The demo's verdict at a glance: a secured call with audio and video both ways.
    summary["secured_call_with_media"] = all(
        summary[key] for key in ("media_connected", "zrtp_secure", "sas_equal", "audio_both_ways",
                                 "audio_heard_both_ways", "video_both_ways"))
    with open(out, "w", encoding="utf-8") as stream:
        json.dump(summary, stream, indent=2)
        stream.write("\n")
    print("call summary (%s):" % out)
    for name, side in sides.items():
        reached = ", ".join(describe_event(e) for e in side["session_events"]) or "none"
        print("  %-5s engine start: %s; session events: %s; SAS: %s; frames saved: %d"
              % (name, side["engine_start"], reached, side["sas"] or "-", side["frames_saved"]))
        mic = side["microphone_file"]
        if mic and mic["heard"]:
            call_s = (sides["bob" if name == "alice" else "alice"]["speaker"] or {}).get("seconds")
            looped = (", played in a loop through the %.1f s call" % call_s
                      if call_s and call_s > mic["seconds"] else "")
            print("        microphone file: %.1f Hz at %.1f dBFS, %.1f%% of 10 ms blocks paused; "
                  "%.1f s long%s" % (mic["tone_hz"], mic["level_dbfs"],
                                     100 * mic["quiet_block_share"], mic["seconds"], looped))
        print("        speaker: %s" % describe_speaker(side["speaker"]))
        if side["quiet_share_beyond_pauses"] is not None:
            print("        quiet beyond the peer file's pauses: %.1f%% of 10 ms blocks"
                  % (100 * side["quiet_share_beyond_pauses"]))
        print("        received level: %s against what the peer's processing sent, %s against "
              "the file its microphone played"
              % tuple("-" if side[key] is None else "%+.1f dB" % side[key]
                      for key in ("level_against_sent_db", "level_against_microphone_file_db")))
        delay = side["audio_delay_ms"]
        print("        audio delay: %s (the peer's microphone clicks to this speaker)"
              % ("%d ms" % delay if delay is not None else "no click heard"))
        print("        audio delay per 10 s: %s ms" % (
            ", ".join("-" if d is None else str(d) for d in side["audio_delay_by_10s_ms"])
            or "-"))
        print("        jitter buffer: %s" % describe_jitter_buffer(side["jitter_buffer"]))
        print("        audio: %s sent; video: %s" % (side["audio_codec"] or "no codec",
                                                       describe_video(side["video"])))
        print("        packets: %s" % describe_packets(side["packets"]))
        check = side["view_check"]
        print("        view: %s%s" % (side["view_picture"] or "no frame saved",
                                     " (the peer's frame %d at %.1f dB)"
                                     % (check["frame_number"], check["psnr_db"]) if check else ""))
        if side["cpu"]:
            print("        CPU: %.1f s in %.1f s (%.0f%% of a core); busiest: %s"
                  % (side["cpu"]["cpu_s"], side["cpu"]["lifetime_s"],
                     100 * side["cpu"]["core_share"],
                     ", ".join("%s %.2f s" % t for t in side["cpu"]["busiest_threads_s"].items())))
    uploads = summary["stat_uploads"]
    if uploads is None:
        print("  statistics: no service")
    else:
        print("  statistics service: %d uploads decoded" % len(uploads))
        for upload in uploads:
            print("        %s" % describe_upload(upload))
    print("  received audio plotted: %s" % (summary["received_audio_plot"] or "no plot"))
    print("  media connected: %s, ZRTP secure: %s, SAS equal: %s"
          % (summary["media_connected"], summary["zrtp_secure"], summary["sas_equal"]))
    print("  secured call with audio and video both ways: %s" % summary["secured_call_with_media"])
    print("  each view shows the peer's test pattern (frame number, >= 30 dB): %s"
          % summary["views_show_the_peer"])
    print("  each speaker's level within 3 dB of what the peer's processing sent: %s"
          % summary["received_levels_within_3_db"])
    print("  audio both ways: %s (heard: %s), video both ways: %s; %s"
          % (summary["audio_both_ways"], summary["audio_heard_both_ways"],
             summary["video_both_ways"], summary["audio_path"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
