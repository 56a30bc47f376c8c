"""The Pepper host as the pages of doc/ run it: the virtual devices they expect and a data folder
of their own."""

import os

# A test-pattern camera, a tone as microphone and a speaker file; no sound cards, no outside host.
DEVICES = {
    "TELVO_VIDEO_DEVICES": "pattern,id=cam,name=Test Camera",
    "TELVO_AUDIO_DEVICES": ("capture,id=mic,name=Microphone,tone=440,rate=48000,channels=1;"
                            "render,id=spk,name=Speaker,file=speaker.wav,rate=48000,channels=1"),
    "TELVO_AUDIO_CARDS": "off",
    "TELVO_STAT_HOST": "127.0.0.1:9",
}


def host_env():
    return dict(os.environ, **DEVICES)


def host_command(host_program, plugin, messages, script):
    """pepper_host writing the page's messages to MESSAGES and playing SCRIPT ("-": stdin)."""
    return [os.path.abspath(host_program), "--messages", messages, os.path.abspath(plugin), script]
