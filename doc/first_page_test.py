#!/usr/bin/env python3
"""Plays the pages written from doc/page-protocol.md alone in the Pepper host with the call plugin
and checks the replies and events the document promises for them.

usage: first_page_test.py PEPPER_HOST PLUGIN"""

import json
import os
import re
import subprocess
import sys
import tempfile

from page_host import host_command, host_env

HERE = os.path.dirname(os.path.abspath(__file__))

# The calls of the script and the reply each must get: an exact payload or a check of it.
REPLIES = [
    (1, "voip_setAccount", {}),
    (2, "voip_enumDevices video",
     [{"name": "Test Camera", "type": "camera", "uid": "virtual:cam"}]),
    (3, "voip_enumDevices microphones",
     lambda p: isinstance(p, list) and {"name": "Microphone", "uid": "mic"} in p),
    (4, "voip_setDevice", {}),
    (5, "voip_muteMic true", {"muted": True}),
    (6, "voip_isMicMuted", {"muted": True}),
    (7, "voip_muteMic false", {"muted": False}),
    (8, "voip_isGLAvailable", {"available": True}),
    (9, "voip_mainWindowAdd", {}),
    (20, "unknown command", {"error": "unknown command"}),
    (21, "no command", {"error": "no command"}),
    (22, "field missing", {"error": "id is missing"}),
    (23, "1 as a boolean", {"error": "mute is not a boolean"}),
    (24, "SAS without a call", {"error": "no short authentication string for the peer"}),
    (25, "payload not JSON",
     lambda p: isinstance(p, dict) and p.get("error", "").startswith("the payload is not JSON: ")),
    (26, "payload not an object", {"error": "the payload is not an object"}),
    (27, "voip_enumDevices of an unknown kind", {"error": "device_type is not supported"}),
    (28, "voip_setDevice of an unknown kind", {"error": "device_type 'printer' is not supported"}),
    (2147483647, "the highest seq",
     {"id": 1, "name": "Ada Lovelace", "text": "this is reply from nacl"}),
    (30, "voip_callStart", {}),
    (31, "voip_callStop", {}),
    (32, "voip_data", {}),
    (33, "voip_callDecline", {}),
    (34, "voip_mainWindowRemove", {}),
]
UNANSWERED = [29]  # a message (kind 0) that fails is never answered

ALICE, BOB, CAROL = "alice@telvo.demo", "bob@telvo.demo", "carol@telvo.demo"
CAROL_SESSION = "0123456789abcdef0123456789abcdef"


def run_page(script, work_dir):
    messages = os.path.join(work_dir, "messages.jsonl")
    host = subprocess.run(host_command(sys.argv[1], sys.argv[2], messages,
                                       os.path.join(HERE, script)),
                          cwd=work_dir, env=host_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    log = host.stdout.decode(errors="replace")
    if host.returncode != 0:
        sys.exit(f"pepper_host ended with {host.returncode}; its log ends:\n{log[-3000:]}")
    with open(messages) as lines:
        return [json.loads(line) for line in lines if line.strip()]


def events(messages, command, **fields):
    return [m["payload"] for m in messages
            if m["kind"] == 0 and isinstance(m["payload"], dict)
            and m["payload"].get("command") == command
            and all(m["payload"].get(k) == v for k, v in fields.items())]


def signalling(messages, peer, kind):
    """The "data" objects of the voip_data events for PEER of type KIND."""
    found = []
    for event in events(messages, "voip_data"):
        data = json.loads(event["data"])
        for message in data if isinstance(data, list) else [data]:
            if message.get("user_id") == peer and message.get("type") == kind:
                found.append((event, message))
    return found


def check(messages):
    faults = []

    def expect(ok, what):
        if not ok:
            faults.append(what)

    replies = {}
    for m in messages:
        if m["kind"] == 2:
            replies.setdefault(m["seq"], []).append(m["payload"])
    for seq, case, want in REPLIES:
        got = replies.get(seq, [])
        ok = len(got) == 1 and (want(got[0]) if callable(want) else got[0] == want)
        expected = "a match" if callable(want) else want
        expect(ok, f"{case} (seq {seq}): replies {got}, expected {expected}")
    for seq in UNANSWERED:
        expect(seq not in replies, f"message seq {seq} was answered: {replies.get(seq)}")

    # Right after the start the engine reports each kind of device it found.
    expect({e["device_type"] for e in events(messages, "device_list_changed")} == {0, 1, 2},
           f"device_list_changed: {events(messages, 'device_list_changed')}")

    own = [m["seq"] for m in messages if m["kind"] in (0, 1)]
    expect(own == list(range(1, len(own) + 1)),
           f"the plugin's own seqs do not count 1, 2, ...: {own}")

    for command, views in (("voip_viewAdded", 1), ("voip_viewRemoved", 0)):
        got = events(messages, command)
        expect(got == [{"command": command, "type": 1, "views": views}], f"{command}: {got}")

    def session_events(peer):
        return [e["session_event"] for e in events(messages, "voip_sessionEvent", user_id=peer)
                if e.get("account_uid") == ALICE]

    # The outgoing call: calling with video, an invite for Bob, then the hang-up and its decline.
    bob = session_events(BOB)
    expect(bob[:1] == [1] and bob[-1:] == [142] and bob.count(142) == 1,
           f"the call to Bob's session events: {bob}")
    invites = signalling(messages, BOB, "invite")
    expect(len(invites) == 1, f"invites to Bob: {invites}")
    if invites:
        event, invite = invites[0]
        expect(event["from"] == ALICE and event["msg_idx"] == 0 and event["voipOutgoingMsg"] == 30,
               f"the invite's event: {event}")
        expect(invite.get("video") is True and isinstance(invite.get("signaling_data"), str)
               and re.fullmatch("[0-9a-f]{32}", invite.get("sessionGuid", "")),
               f"the invite: {invite}")
        declines = signalling(messages, BOB, "decline")
        expect([d["sessionGuid"] for _, d in declines] == [invite.get("sessionGuid")],
               f"the hang-up's declines to Bob: {declines}")

    # The incoming call: it rings, the page declines, the peer gets a decline, the session ends
    # here as a local hang-up.
    carol = session_events(CAROL)
    expect(carol[:1] == [2] and carol[-1:] == [142] and len([e for e in carol if e >= 128]) == 1,
           f"Carol's call's session events: {carol}")
    declines = signalling(messages, CAROL, "decline")
    expect([d["sessionGuid"] for _, d in declines] == [CAROL_SESSION],
           f"the declines to Carol: {declines}")
    return faults


def check_no_engine(messages):
    """Without "voip_path" every call that needs the engine is answered "no engine"."""
    replies = {m["seq"]: m["payload"] for m in messages if m["kind"] == 2}
    want = {seq: {"error": "no engine"} for seq in (1, 2, 3)}
    return [] if replies == want else [f"a page without an engine got {replies}, expected {want}"]


def main():
    faults = []
    pages = (("first_page.script", check), ("no_engine_page.script", check_no_engine))
    for script, checker in pages:
        with tempfile.TemporaryDirectory() as work_dir:
            messages = run_page(script, work_dir)
        script_faults = checker(messages)
        for fault in script_faults:
            print(f"FAULT: {script}: {fault}")
        if script_faults:
            print("the page's messages:\n" + "\n".join(json.dumps(m) for m in messages))
        faults += script_faults
    if faults:
        return 1
    print("every reply and event as the document promises")
    return 0


if __name__ == "__main__":
    sys.exit(main())
