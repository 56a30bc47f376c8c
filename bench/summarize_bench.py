#!/usr/bin/env python3
"""The benchmarks' ratios in words, and a table of each against its target.

usage: summarize_bench.py RESULT_JSON...
Each RESULT_JSON is one benchmark program's --benchmark_out file (the program is its file name,
NAME.json). Every ratio a benchmark reports is printed as "N× faster/slower than PEER" (speed
and cost ratios alike) or as a share of real time or of a core, and the run ends with a table of
every ratio against the target its benchmark states (none where it states none). Exits 1 when a
file cannot be read; a ratio that misses its target is shown, not an error (a loaded machine
misses some).
"""
import json
import os
import sys

# How to read each ratio: (program, counter) -> (kind, peer, target). kind "speed": the peer's
# time over ours (above 1 is faster); "cost": our time over the peer's (above 1 is slower);
# "quality": ours over the peer's (PSNR); "share": a fraction of real time or of a core. The
# target is the bound the benchmark states: the least speed or quality, the most cost or share.
# "*" as the program matches any program.
RATIOS = {
    ("audio_codecs_bench", "vs_reference"): ("speed", "the reference codec (spandsp, libopus)", None),
    ("audio_coding_bench", "vs_reference"): ("speed", "speexdsp's resampler", None),
    ("audio_decoding_bench", "overhead"): ("cost", "libopus decoding the same packets", 1.3),
    ("audio_processing_bench", "vs_bare_cores"): ("speed", "the bare cores", None),
    ("call_bench", "host1_core_share"): ("share", "one core", 0.25),
    ("call_bench", "host2_core_share"): ("share", "one core", 0.25),
    ("call_stat_bench", "vs_empty_post"): ("cost", "an empty post", 2.0),
    ("desktop_capture_bench", "cpu_vs_ffmpeg"): ("cost", "ffmpeg x11grab", 1.25),
    ("h264_decoder_bench", "vs_ffmpeg"): ("speed", "ffmpeg", None),
    ("h264_denoise_bench", "vs_plain"): ("speed", "the plain denoiser", None),
    ("h264_encoder_bench", "fps_vs_x264"): ("speed", "x264", None),
    ("h264_encoder_bench", "psnr_vs_x264"): ("quality", "x264's PSNR", None),
    ("h264_encoder_bench", "four_slices_vs_one"): ("speed", "one slice", None),
    ("h264_rate_control_bench", "psnr_vs_x264"): ("quality", "x264's PSNR", None),
    ("h264_kernels_bench", "vs_level0"): ("cost", "the level 0 kernels", None),
    ("http_client_bench", "vs_curl"): ("cost", "curl", None),
    ("message_queue_bench", "vs_mutex_cv"): ("cost", "a mutex and condition variable queue",
                                             None),
    ("p2p_transport_channel_bench", "rate_vs_udp"): ("speed", "plain UDP sockets", None),
    ("recorder_bench", "ratio_vs_vo_aacenc"): ("speed", "vo-aacenc alone", 0.8),
    ("recorder_bench", "ratio_vs_ffmpeg_copy"): ("speed", "ffmpeg -c copy", None),
    ("render_gl_bench", "vs_libyuv"): ("cost", "libyuv", None),
    ("rtp_rtcp_bench", "vs_memcpy"): ("speed", "memcpy of the same bytes", None),
    ("rtp_rtcp_path_bench", "vs_sockets"): ("speed", "the bare sockets", None),
    ("rtp_rtcp_path_bench", "share_of_packet_time"): ("share", "the time a video packet has",
                                                      None),
    ("signalling_bench", "vs_parse"): ("cost", "a bare jsoncpp parse", None),
    ("srtp_bench", "rate_vs_libsrtp"): ("speed", "libsrtp2", None),
    ("stun_message_bench", "rate_vs_copy"): ("speed", "copying the bytes", None),
    ("system_wrappers_bench", "vs_std"): ("cost", "the standard library", None),
    ("udp_packet_socket_bench", "rate_vs_blocking"): ("speed", "blocking sendto/recvfrom", None),
    ("video_engine_bench", "cost_vs_libvpx"): ("cost", "vpxenc + vpxdec", 1.3),
    ("video_engine_bench", "cost_vs_paced_libvpx"): ("cost", "paced vpxenc + vpxdec", None),
    ("voice_cores_bench", "vs_bare_cores"): ("speed", "the bare cores", None),
    ("voip2_proxy_bench", "vs_bare_thread"): ("cost", "a bare thread", None),
    ("vp8_bench", "vs_vpxenc"): ("speed", "vpxenc", None),
    ("vp8_bench", "vs_vpxdec"): ("speed", "vpxdec", None),
    ("*", "real_time_fraction"): ("share", "real time", None),
}


def ratio_kind(program, counter):
    found = RATIOS.get((program, counter)) or RATIOS.get(("*", counter))
    if found:
        return found
    if counter.endswith("_core_share"):
        return ("share", "one core", None)
    return None


def words(kind, peer, value):
    """The ratio said the way it points."""
    if kind == "share":
        return "%.2f%% of %s" % (100 * value, peer)
    if kind == "quality":
        return "%.3f× %s" % (value, peer)
    if value <= 0:
        return "no result against %s" % peer
    speed = value if kind == "speed" else 1 / value
    if abs(speed - 1) < 0.005:
        return "as fast as %s" % peer
    if speed > 1:
        return "%.2f× faster than %s" % (speed, peer)
    return "%.2f× slower than %s" % (1 / speed, peer)


def target_words(kind, target):
    if target is None:
        return "none stated"
    if kind == "share":
        return "at most %.2f%%" % (100 * target)
    if kind == "cost":
        return "at most %.2f× the time" % target
    return "at least %.2f×" % target


def holds(kind, value, target):
    if target is None:
        return "-"
    if kind in ("cost", "share"):
        return "holds" if 0 < value <= target else "MISSED"
    return "holds" if value >= target else "MISSED"


def rows_of(program, result):
    """(benchmark, reading, target, verdict) for each ratio of one program's results."""
    rows = []
    for bench in result.get("benchmarks", []):
        if bench.get("run_type") == "aggregate":
            continue
        for counter, value in bench.items():
            kind = ratio_kind(program, counter)
            if kind is None or not isinstance(value, (int, float)):
                continue
            kind_name, peer, target = kind
            rows.append((bench["name"], words(kind_name, peer, value),
                         target_words(kind_name, target), holds(kind_name, value, target)))
    return rows


def main(paths):
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    table = []
    for path in paths:
        program = os.path.splitext(os.path.basename(path))[0]
        try:
            with open(path, encoding="utf-8") as stream:
                result = json.load(stream)
        except (OSError, ValueError) as error:
            print("%s: no results (%s)" % (program, error), file=sys.stderr)
            return 1
        table += [(program,) + row for row in rows_of(program, result)]
    width = max([len("%s %s" % (p, b)) for p, b, _, _, _ in table] + [9])
    print("%-*s  %-52s  %-24s  %s" % (width, "benchmark", "result", "target", ""))
    for program, bench, reading, target, verdict in table:
        print("%-*s  %-52s  %-24s  %s" % (width, "%s %s" % (program, bench), reading, target,
                                          verdict))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
