#!/usr/bin/env python3
"""A direct call between two pages, with the messenger's service played as the section
"Signalling with the service" of doc/page-protocol.md describes it: Alice calls Bob with video,
Bob accepts, both see media connected and ZRTP secure and read the same SAS, Alice hangs up.

usage: first_call_test.py PEPPER_HOST PLUGIN"""

import json
import os
import subprocess
import sys
import tempfile
import time

from page_host import host_command, host_env

PHASE_SECONDS = 60  # the longest any step of the call may take (ASan builds are slow)


class Page:
    """One pepper_host playing a page whose lines this script writes as the call goes."""

    def __init__(self, account, work_dir):
        self.account = account
        folder = os.path.join(work_dir, account)
        os.makedirs(folder)
        self.messages_path = os.path.join(folder, "messages.jsonl")
        open(self.messages_path, "w").close()
        self.log = open(os.path.join(folder, "host.log"), "w")
        self.host = subprocess.Popen(
            host_command(sys.argv[1], sys.argv[2], self.messages_path, "-"), cwd=folder,
            env=host_env(), stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT,
            text=True)
        self.lines_read = 0
        self.seen = []
        self.seq = 0
        self.replies = {}  # seq of each call -> what the call was

    def send(self, line):
        self.host.stdin.write(line + "\n")
        self.host.stdin.flush()

    def call(self, payload, kind=1):
        self.seq += 1
        if kind == 1:
            self.replies[self.seq] = payload["command"]
        self.send(json.dumps([kind, self.seq, json.dumps(payload)]))

    def new_messages(self):
        with open(self.messages_path) as lines:
            complete = lines.read().split("\n")[:-1]  # a last line without "\n" is still written
        new = [json.loads(line) for line in complete[self.lines_read:]]
        self.lines_read = len(complete)
        self.seen += new
        return new

    def session_events(self):
        return [m["payload"]["session_event"] for m in self.seen
                if m["kind"] == 0 and m["payload"].get("command") == "voip_sessionEvent"]

    def reply(self, command):
        seqs = [seq for seq, name in self.replies.items() if name == command]
        return [m["payload"] for m in self.seen if m["kind"] == 2 and m["seq"] in seqs]

    def end(self):
        self.host.stdin.close()
        try:
            return self.host.wait(PHASE_SECONDS)
        except subprocess.TimeoutExpired:
            self.host.kill()
            return "killed"


class Service:
    """Carries each "voip_data" event to the page its message names, as the document says."""

    def __init__(self, pages):
        self.pages = {page.account: page for page in pages}
        self.sessions = set()

    def carry(self):
        for page in self.pages.values():
            for m in page.new_messages():
                payload = m["payload"]
                if m["kind"] == 0 and payload.get("command") == "voip_data":
                    data = json.loads(payload["data"])
                    for message in data if isinstance(data, list) else [data]:
                        self.deliver(payload["from"], message)

    def deliver(self, sender, message):
        peer, session = message["user_id"], message.get("sessionGuid")
        if message["type"] == "ice_config_request":
            self.configure(sender, peer, session)
            return
        if message["type"] == "invite" and session not in self.sessions:
            self.sessions.add(session)
            self.configure(sender, peer, session)
            self.configure(peer, sender, session)
        message["user_id"] = sender
        self.send_data(peer, message)

    def configure(self, account, peer, session):
        # No relays: the call goes direct.
        config = {"type": "ice_configuration", "ice_servers": [], "user_id": peer}
        if session:
            config["sessionGuid"] = session
        self.send_data(account, config)

    def send_data(self, account, message):
        self.pages[account].call({"command": "voip_data", "data": json.dumps(message)}, kind=0)

    def until(self, what, done):
        deadline = time.monotonic() + PHASE_SECONDS
        while time.monotonic() < deadline:
            self.carry()
            if done():
                return
            time.sleep(0.02)  # polls the hosts' message files; the deadline bounds the wait
        raise AssertionError(f"no {what} within {PHASE_SECONDS} s")


def call(work_dir):
    alice, bob = Page("alice@telvo.demo", work_dir), Page("bob@telvo.demo", work_dir)
    service = Service((alice, bob))
    try:
        for page in (alice, bob):
            page.send("!new 320 180")
            page.send(json.dumps({"instance_type": "main", "voip_path": "data"}))
            page.call({"command": "voip_setAccount", "id": page.account})
        alice.call({"command": "voip_callStart", "id": bob.account, "video": True})
        service.until("ringing with video at Bob", lambda: 3 in bob.session_events())
        bob.call({"command": "voip_callAccept", "id": alice.account, "video": True})
        both = (alice, bob)
        service.until("media connected and ZRTP secure on both sides",
                      lambda: all({21, 30} <= set(p.session_events()) for p in both))
        alice.call({"command": "voip_getSAS", "id": bob.account})
        bob.call({"command": "voip_getSAS", "id": alice.account})
        service.until("the SAS replies", lambda: all(p.reply("voip_getSAS") for p in both))
        alice.call({"command": "voip_callStop"})
        service.until("the end of both sessions",
                      lambda: any(e >= 128 for e in bob.session_events())
                      and any(e >= 128 for e in alice.session_events()))
        service.carry()
    finally:
        exits = {page.account: page.end() for page in (alice, bob)}
    return alice, bob, exits


def check(alice, bob, exits):
    faults = []
    for account, code in exits.items():
        if code != 0:
            faults.append(f"{account}'s host ended with {code}")
    alice_events, bob_events = alice.session_events(), bob.session_events()
    # Calling with video; ringing with video, then we accepted with video.
    if alice_events[:1] != [1] or bob_events[:2] != [3, 7]:
        faults.append(f"the call's first events: Alice {alice_events}, Bob {bob_events}")
    for page, events, end in ((alice, alice_events, 142), (bob, bob_events, 128)):
        if events[-1:] != [end] or len([e for e in events if e >= 128]) != 1:
            faults.append(f"{page.account}'s session should end once with {end}: {events}")
        others = {m["payload"].get("user_id") for m in page.seen if m["kind"] == 0
                  and m["payload"].get("command") == "voip_sessionEvent"}
        peer = bob if page is alice else alice
        if others != {peer.account}:
            faults.append(f"{page.account}'s session events name {others}")
        for command in set(page.replies.values()) - {"voip_getSAS"}:
            if page.reply(command) != [{}]:
                faults.append(f"{page.account}'s {command} replies {page.reply(command)}")
    sas = [p.reply("voip_getSAS") for p in (alice, bob)]
    if sas[0] != sas[1] or len(sas[0]) != 1 or not sas[0][0].get("sas"):
        faults.append(f"the SAS replies differ or are empty: {sas}")
    return faults


def main():
    with tempfile.TemporaryDirectory() as work_dir:
        alice, bob, exits = call(work_dir)
        faults = check(alice, bob, exits)
        for fault in faults:
            print("FAULT:", fault)
        if faults:
            for page in (alice, bob):
                print(f"{page.account}'s messages:")
                print("\n".join(json.dumps(m)[:300] for m in page.seen))
            return 1
    print("the call went as the document says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
