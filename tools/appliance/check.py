"""Boots the lobby computer made by tools/check-appliance.sh and checks, from outside, what a
lobby would see: the kiosk unit active once the panel's first frame is on the screen, the welcome
screen filling the screen as the panel draws it, a touch answered, the greeting heard, no console
reachable with Ctrl+Alt+F2, the panel's lines in the unit's journal, a hung panel started again by
the watchdog, and, once the kiosk package is removed, the first console back at its login prompt.
Prints the figures it measured; exits non-zero, saying why, at the first check that fails."""

import argparse
import json
import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from machine import Machine, MachineError, read_ppm, write_png  # noqa: E402

UNIT = "vexa-panel.service"
CALL_UNIT = "vexa-call-agent.service"
# The resident's phone in the guest: Debian's baresip on the guest's loopback, its control there.
PHONE = "sip:lise@127.0.0.1:5090"
PHONE_CONTROL = 5391
PHONE_TONE = 880
# A pixel differs when a channel is off by more than this; a screen matches its reference when
# at most this share of its pixels differ (the clock's seconds, text drawn a pixel apart).
PIXEL_TOLERANCE = 48
MATCHING_SHARE = 0.02
# An element alone (the status line): its words are a few percent of its pixels, so it matches
# more closely.
STATUS_MATCHING_SHARE = 0.005


class CheckFailed(Exception):
    pass


def region(screen, box):
    """The pixels of the box (x, y, width, height) of a screen, as a screen of their own."""
    width, _, pixels = screen
    x, y, w, h = box
    rows = [pixels[3 * ((y + row) * width + x): 3 * ((y + row) * width + x + w)] for row in range(h)]
    return w, h, b"".join(rows)


def tone_share(samples, rate, frequency):
    """How much of the samples' energy is one frequency, from 0 to 1 (Goertzel): a pure tone
    of that frequency gives 1."""
    k = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    energy = sum(x * x for x in samples)
    if energy == 0:
        return 0.0
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (energy * len(samples) / 2)


def different_share(a, b):
    (wa, ha, pa), (wb, hb, pb) = a, b
    if (wa, ha) != (wb, hb):
        return 1.0
    differing = sum(1 for i in range(0, len(pa), 3)
                    if max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2])) > PIXEL_TOLERANCE)
    return differing / (wa * ha)


class Appliance:
    def __init__(self, machine, args):
        self.machine = machine
        self.args = args
        self.figures = []
        os.makedirs(args.shots, exist_ok=True)

    def say(self, text):
        print(f"[{time.monotonic() - self.machine.started:6.1f} s] {text}", flush=True)

    def figure(self, name, value):
        self.figures.append((name, value))

    def shot(self, name):
        screen = self.machine.screen()
        write_png(os.path.join(self.args.shots, name + ".png"), *screen)
        return screen

    def wait_until(self, what, test, timeout, every=1.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if test():
                return
            time.sleep(every)
        raise CheckFailed(f"{what}: not within {timeout} s")

    def unit(self, *properties):
        out = self.machine.check(f"systemctl show {UNIT} " + " ".join(f"-p {p}" for p in properties))
        return dict(line.split("=", 1) for line in out.splitlines())

    def panel_pid(self):
        # The panel is cage's child; by name, among the processes of the unit's user.
        return self.machine.check(
            "for p in $(cat /sys/fs/cgroup/system.slice/vexa-panel.service/cgroup.procs); do "
            "[ \"$(cat /proc/$p/comm)\" = vexa-panel ] && echo $p; done; true")

    def expect_screen(self, name, reference, timeout, element=None):
        """The screen, or the element named, matches the reference within the timeout; the last
        capture is kept."""
        box = self.box(element) if element else None
        part = (lambda screen: region(screen, box)) if box else (lambda screen: screen)
        wanted, enough = part(reference), STATUS_MATCHING_SHARE if box else MATCHING_SHARE
        deadline = time.monotonic() + timeout
        while True:
            share = different_share(part(self.shot(name)), wanted)
            if share <= enough:
                return share
            if time.monotonic() > deadline:
                raise CheckFailed(f"{name}: {share:.1%} of {element or 'the screen'} differs from the panel drawn "
                                  f"on this machine (see {self.args.shots}/{name}.png)")
            time.sleep(0.5 if box else 1)

    # The checks, in the order a lobby meets them.

    def boots_to_the_panel(self):
        self.machine.wait_for_agent(600)
        self.say("guest agent answers")

        def active():
            state = self.unit("ActiveState", "SubState", "NRestarts")
            if state["ActiveState"] == "failed" or int(state["NRestarts"]) > 0:
                raise CheckFailed(f"{UNIT} is {state['ActiveState']} after {state['NRestarts']} restarts:\n"
                                  + self.machine.run(f"systemctl status --no-pager {UNIT}; "
                                                     f"journalctl -b --no-pager -u {UNIT} | tail -40")[1])
            return state["ActiveState"] == "active"

        self.wait_until(f"{UNIT} active", active, 300)
        starts = self.machine.check(f"journalctl -b --no-pager -o cat -u {UNIT} --grep '^Starting' | wc -l")
        self.figure("kiosk starts during the boot", starts)
        times = self.unit("ExecMainStartTimestampMonotonic", "ActiveEnterTimestampMonotonic")
        start, ready = (int(times[k]) / 1e6 for k in ("ExecMainStartTimestampMonotonic",
                                                      "ActiveEnterTimestampMonotonic"))
        self.figure("unit start to READY=1", f"{ready - start:.1f} s")
        self.figure("kernel start to the first frame (READY=1)", f"{ready:.1f} s")
        self.say(f"{UNIT} active: READY=1 {ready - start:.1f} s after the unit started, {ready:.1f} s after "
                 "the kernel")

    def references(self, width, height):
        """The welcome screen and the screen after a tap on "English", drawn by the same program here."""
        folder = os.path.join(self.args.folder, "reference")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["bash", os.path.join(os.path.dirname(__file__), "reference.sh"), self.args.panel,
                        str(width), str(height), "cmdStopScreenSaver(0)", folder], check=True)
        with open(os.path.join(folder, "tap")) as tap:
            x, y = (int(v) for v in tap.read().split())
        return (x, y), read_ppm(os.path.join(folder, "welcome.ppm")), read_ppm(os.path.join(folder, "after-tap.ppm"))

    def box(self, element):
        """Where the kiosk draws an element on this screen: (x, y, width, height)."""
        with open(os.path.join(self.args.folder, "reference", "elements")) as elements:
            for line in elements:
                e = json.loads(line)
                if e["name"] == element:
                    return e["x"], e["y"], e["width"], e["height"]
        raise CheckFailed(f"the panel lists no element {element}")

    def tap(self, element):
        """A touch in the middle of an element, where the kiosk draws it on this screen."""
        x, y, width, height = self.box(element)
        self.machine.touch(x + width // 2, y + height // 2, *self.size)

    def shows_the_welcome_screen(self):
        width, height, _ = self.machine.screen()
        self.english, self.welcome, self.directory = self.references(width, height)
        share = self.expect_screen("welcome", self.welcome, 20)
        self.say(f"the welcome screen fills the {width}x{height} screen ({share:.2%} of pixels differ from the "
                 "reference: no title bar, no frame)")
        self.size = (width, height)

    def answers_a_touch_and_speaks(self):
        before = self.machine.sound_frames()
        self.machine.touch(*self.english, *self.size)
        share = self.expect_screen("after-touch", self.directory, 20)
        self.say(f"a touch on \"English\" opened the directory ({share:.2%} differ)")
        peak = 0.0
        deadline = time.monotonic() + 20
        while peak < 0.05 and time.monotonic() < deadline:
            time.sleep(1)
            peak = self.machine.sound_peak(before)
        if peak < 0.05:
            raise CheckFailed(f"the sound card played nothing louder than {peak:.3f} after the touch")
        self.figure("greeting on the sound card, peak", f"{peak:.2f}")
        self.say(f"the greeting reached the sound card (peak {peak:.2f})")

    def kiosk_process(self):
        """The unit's state that a restart, a stop or a killed cage would change."""
        return self.unit("ActiveState", "MainPID", "NRestarts")

    def still_the_panel(self, what, kiosk):
        """After what a visitor did: the machine up, tty1 shown, no shutdown on its way, the same
        cage as before, and the panel on the screen (the welcome screen, if it timed out)."""
        if not self.machine.alive():
            raise CheckFailed(f"{what}: the machine went off")
        active = self.machine.check("cat /sys/class/tty/tty0/active")
        if active != "tty1":
            raise CheckFailed(f"{what}: the console switched to {active}")
        jobs = self.machine.check("systemctl list-jobs --no-legend --no-pager")
        if any(target in jobs for target in ("reboot", "poweroff", "halt", "suspend", "hibernate", "ctrl-alt-del")):
            raise CheckFailed(f"{what}: the machine is on its way down:\n{jobs}")
        now = self.kiosk_process()
        if now != kiosk:
            raise CheckFailed(f"{what}: the kiosk was {kiosk}, is now {now}")
        name = "after-" + "".join(c if c.isalnum() else "-" for c in what.lower())
        for _ in range(5):
            screen = self.shot(name)
            share = min(different_share(screen, self.directory), different_share(screen, self.welcome))
            if share <= MATCHING_SHARE:
                return
            time.sleep(1)
        raise CheckFailed(f"{what}: {share:.1%} of the screen differs from the panel (see {self.args.shots}/{name}.png)")

    def keyboard_reaches_nothing(self):
        """Every key combination with which a keyboard commands a Debian console, as a visitor
        would press it on a keyboard plugged into the panel's port."""
        sysrq = [("alt", "sysrq", key) for key in "oebki"]
        presses = [(f"Alt+SysRq+R, then Ctrl+Alt+F{n}", [("alt", "sysrq", "r"), ("ctrl", "alt", f"f{n}")])
                   for n in range(2, 7)]
        # Alt+SysRq+O powers off and B reboots; E and I end every process, K those of the console.
        presses += [(f"Alt+SysRq+{keys[2].upper()}", [keys]) for keys in sysrq]
        presses += [("Ctrl+Alt+Del", [("ctrl", "alt", "delete")]),
                    ("Ctrl+Alt+Del 8 times within 2 s", [("ctrl", "alt", "delete")] * 8),
                    ("Alt+SysRq+R, then Ctrl+Alt+Del 8 times", [("alt", "sysrq", "r")] + [("ctrl", "alt", "delete")] * 8),
                    ("the power key", [("power",)]), ("the sleep key", [("sleep",)]), ("the wake key", [("wake",)])]
        kiosk = self.kiosk_process()
        for what, keys in presses:
            for one in keys:
                self.machine.keys(*one)
                time.sleep(0.1)
            time.sleep(2)
            self.still_the_panel(what, kiosk)
            self.say(f"{what}: still up, tty1, the same kiosk, the panel on the screen")
        self.machine.power_button()
        time.sleep(5)
        self.still_the_panel("the power button", kiosk)
        self.say("the power button: still up, tty1, the same kiosk, the panel on the screen")
        # Ctrl+Alt+Del reaches the service manager only from a keyboard in text mode, which the
        # disabled SysRq keeps it out of: the signal the kernel then sends, sent here, changes
        # nothing either, once or as a burst.
        for times in (1, 8):
            self.machine.check(f"for i in $(seq {times}); do kill -INT 1; sleep 0.1; done")
            time.sleep(2)
            self.still_the_panel(f"SIGINT to PID 1, {times} times", kiosk)
        self.say("SIGINT to PID 1 (Ctrl+Alt+Del in text mode), once and 8 times within 2 s: nothing happened")
        settings = self.machine.check(
            "echo sysrq=$(cat /proc/sys/kernel/sysrq) "
            "ctrl-alt-del.target=$(systemctl is-enabled ctrl-alt-del.target) "
            "$(systemctl show -p CtrlAltDelBurstAction) logind=$(systemctl is-active systemd-logind); "
            "journalctl -k -b --no-pager -o cat --grep sysrq | sort | uniq -c", timeout=60)
        self.figure("keyboard combinations tried", f"{len(presses) + 1} and SIGINT to PID 1, nothing happened")
        self.say(f"the guest's settings: {settings}")

    def logs_to_the_unit_journal(self):
        # The panel's own entries, each with its priority and fields: the line it writes when it
        # is up is information, so a search for faults passes it over.
        entries = [json.loads(line) for line in self.machine.check(
            f"journalctl -b --no-pager -o json -u {UNIT} SYSLOG_IDENTIFIER=vexa-panel").splitlines() if line]
        ready = [e for e in entries if e.get("MESSAGE", "").endswith("; ready.")]
        if not ready:
            lines = self.machine.check(f"journalctl -b --no-pager -o cat -u {UNIT}").splitlines()
            raise CheckFailed(f"journalctl -u {UNIT} holds no entry of the panel's ready:\n" + "\n".join(lines[-20:]))
        entry = ready[0]
        if entry.get("PRIORITY") != "6" or not entry.get("VEXA_STARTUP_MS", "").isdigit():
            raise CheckFailed(f"the panel's ready entry lacks its priority or fields: {entry}")
        faults = self.machine.check(f"journalctl -b --no-pager -o cat -p warning -u {UNIT} SYSLOG_IDENTIFIER=vexa-panel")
        if "; ready." in faults:
            raise CheckFailed("journalctl -p warning shows the panel's ready line as a fault")
        self.say(f"journalctl -u {UNIT}: {entry['MESSAGE']} (priority {entry['PRIORITY']}, "
                 f"VEXA_STARTUP_MS={entry['VEXA_STARTUP_MS']})")

    def is_sandboxed(self):
        out = self.machine.check(f"systemd-analyze security --no-pager {UNIT} | tail -1")
        exposure = float(out.split("level for")[1].split(":")[1].split()[0])
        if exposure > 4.0:
            raise CheckFailed(f"{UNIT}: exposure {exposure}, above 4.0")
        self.figure("exposure (systemd-analyze security, running system)", f"{exposure}")
        self.say(out)

    def restarts_a_hung_panel(self):
        pid = self.panel_pid()
        if not pid.isdigit():
            raise CheckFailed(f"no single panel process in the unit: '{pid}'")
        stopped = time.monotonic()
        self.machine.check(f"kill -STOP {pid}")

        def restarted():
            state = self.unit("ActiveState", "NRestarts")
            return state["ActiveState"] == "active" and int(state["NRestarts"]) >= 1

        self.wait_until("the watchdog's restart", restarted, 120, every=2)
        share = self.expect_screen("after-watchdog", self.welcome, 30)
        back = time.monotonic() - stopped
        self.figure("panel stopped (SIGSTOP) to the welcome screen again", f"{back:.0f} s")
        self.say(f"stopped panel {pid}: the watchdog restarted the unit; the welcome screen is back {back:.0f} s "
                 f"after the stop ({share:.2%} differ)")

    def follows_the_building_file(self):
        """A building file put in place is the panel's directory from its next start, and an edit
        of it, saved in place under the unit's read-only /etc, is read again while it runs; without
        it the kiosk is the demonstration again."""
        residents = "".join(f'[[resident]]\nsuite = "{suite}"\nsurname = "{name}"\n\n'
                            for suite, name in (("2101", "Abrant"), ("2102", "Émond")))
        self.machine.check(f"printf '%s' '{residents}' > /etc/vexa-panel/building.toml && "
                           "chmod 644 /etc/vexa-panel/building.toml")
        entries = lambda grep: [json.loads(line) for line in self.machine.check(
            f"journalctl -b --no-pager -o json -u {UNIT} SYSLOG_IDENTIFIER=vexa-panel --grep '{grep}'"
            " || true").splitlines() if line]
        try:
            since = self.guest_time()
            self.machine.check(f"systemctl restart {UNIT}")
            self.wait_for_the_kiosk("restarted with a building file", since)
            read = [e for e in entries("^the building file /etc/vexa-panel/building.toml: 2 residents")
                    if e.get("VEXA_DIRECTORY")]
            if not read:
                raise CheckFailed("the panel did not say it read /etc/vexa-panel/building.toml:\n"
                                  + self.machine.run(f"journalctl -b --no-pager -o cat -u {UNIT} | tail -20")[1])
            self.machine.check("printf '[[resident]]\\nsuite = \"2103\"\\nsurname = \"Zola\"\\n' "
                               ">> /etc/vexa-panel/building.toml")
            self.wait_until("the edit read again", lambda: entries("^the building file was read again: 3 residents"), 30)
        finally:
            since = self.guest_time()
            self.machine.run(f"rm -f /etc/vexa-panel/building.toml && systemctl restart {UNIT}")
        self.wait_for_the_kiosk("restarted without a building file", since)
        self.say(f"/etc/vexa-panel/building.toml: read at start (directory {read[-1]['VEXA_DIRECTORY']}), "
                 "its edit read again within 30 s; removed, the kiosk is the demonstration again")

    def locks_the_door_at_every_stop(self):
        """A door on a relay board (the guest's second serial port, its bytes read here): the unit
        locks it before the panel starts, the panel locks it again as it starts, and the unit
        locks it once more when the panel is killed; the panel's unit reaches the one device a
        drop-in allows it. (The door opened by a code or a call is tested on the panel and on a
        pseudo-terminal relay.)"""
        lock = bytes.fromhex("a00100a1")
        hashed = self.machine.check("echo 482916 | vexa-panel --hash-code")
        self.allow_the_relay()
        self.machine.check(
            "printf '%s\\n' '[door]' 'output = \"serial:/dev/ttyS1\"' 'hold = 60' '' '[[access-code]]' "
            f"'name = \"Appliance check\"' '{hashed}' > /etc/vexa-panel/building.toml && "
            "chmod 644 /etc/vexa-panel/building.toml")
        try:
            before = len(self.machine.relay_bytes())
            since = self.guest_time()
            self.machine.check(f"systemctl restart {UNIT}")
            self.wait_for_the_kiosk("restarted with a door", since)
            # The unit's ExecStartPre, then the panel's own door as it is made.
            self.wait_until("the door locked at start, by the unit and by the panel",
                            lambda: self.machine.relay_bytes()[before:].count(lock) >= 2, 30)
            started = len(self.machine.relay_bytes())
            self.machine.check(f"systemctl kill -s KILL {UNIT}")
            self.wait_until("the door locked after the panel was killed",
                            lambda: lock in self.machine.relay_bytes()[started:], 60)
            self.wait_until("the kiosk started again after the kill",
                            lambda: self.unit("ActiveState")["ActiveState"] == "active", 120)
        finally:
            since = self.guest_time()
            self.machine.run("rm -f /etc/vexa-panel/building.toml /etc/systemd/system/vexa-panel.service.d/door.conf "
                             f"&& systemctl daemon-reload && systemctl restart {UNIT}")
        self.wait_for_the_kiosk("restarted without a door", since)
        self.say("a door on the relay board at /dev/ttyS1, allowed to the unit by a drop-in: locked by the unit "
                 "and by the panel at start, and by the unit after the panel was killed")

    def allow_the_relay(self):
        """A drop-in that gives the panel's unit the relay board at the guest's /dev/ttyS1."""
        self.machine.check(
            "mkdir -p /etc/systemd/system/vexa-panel.service.d && printf '%s\\n' '[Service]' "
            "'DeviceAllow=/dev/ttyS1 rw' 'SupplementaryGroups=dialout' "
            "> /etc/systemd/system/vexa-panel.service.d/door.conf && systemctl daemon-reload")

    def phone(self, command, params=""):
        """A command to the resident's phone, through its control interface (a netstring of JSON)."""
        body = json.dumps({"command": command, "params": params}, separators=(",", ":"))
        self.machine.check("perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(\"127.0.0.1:%d\") or die $!; "
                           "print $s $ARGV[0]; sleep 1' '%d:%s,'" % (PHONE_CONTROL, len(body), body))

    def phone_said(self, text):
        return self.machine.check(f"grep -c '{text}' /tmp/phone/log || true")

    def heard_tone(self, since):
        """The largest share of the phone's tone in a tenth of a second played since the frame
        `since`, and the largest such share of the panel's own 440 Hz."""
        with open(self.machine.sound_path, "rb") as recording:
            recording.seek(44 + 4 * since)
            data = recording.read()
        left = memoryview(data[: len(data) // 4 * 4]).cast("h")[::2]
        rate, block = 44100, 4410
        blocks = [left[i:i + block].tolist() for i in range(0, len(left) - block, block)]
        loud = [b for b in blocks if max(abs(x) for x in b) > 300]
        return (max((tone_share(b, rate, PHONE_TONE) for b in loud), default=0.0),
                max((tone_share(b, rate, 440) for b in loud), default=0.0), len(blocks))

    def calls_a_resident_for_real(self):
        """A building whose resident is a SIP phone: Debian's baresip inside the guest, on its
        loopback, answering at once and sending a tone (the lobby's microphone is a file: QEMU's
        recording sound card has no input). A touch on the resident's Call rings it;
        the call agent runs in its unit, under its sandbox; "Connected" shows and the phone's tone
        reaches the sound card; the phone's door key opens the door on the relay board and shows
        "Access Granted", and the panel hangs up; the journal holds the call. Then the agent killed
        mid-call: "The call could not be made" shows, systemd starts the agent again, and the next
        call is answered."""
        calls = ('[call]\naccount = "sip:panel@127.0.0.1:5070"\naddress = "sip:{suite}@127.0.0.1:5080"\n\n'
                 f'[[resident]]\nsuite = "2101"\nsurname = "Abrant"\naddress = "{PHONE}"\n')
        reference = os.path.join(self.args.folder, "call-reference")
        os.makedirs(reference, exist_ok=True)
        with open(os.path.join(reference, "building.toml"), "w") as building:
            building.write(calls)
        subprocess.run(["bash", os.path.join(os.path.dirname(__file__), "call_reference.sh"), self.args.panel,
                        str(self.size[0]), str(self.size[1]), os.path.join(reference, "building.toml"), reference],
                       check=True)
        connected, granted, failed = (read_ppm(os.path.join(reference, f"{n}.ppm"))
                                      for n in ("connected", "granted", "failed"))
        apart = different_share(region(connected, self.box("lblStatus")), region(granted, self.box("lblStatus")))
        if apart <= 4 * STATUS_MATCHING_SHARE:
            raise CheckFailed(f"the status line's stages differ by {apart:.1%} only: the check cannot tell them apart")
        self.allow_the_relay()
        # QEMU's recording sound card has no input: the lobby's microphone is a file of 440 Hz.
        self.machine.check(
            "perl -e '$n = 16000 * 120; print \"RIFF\", pack(\"V\", 36 + 2 * $n), \"WAVEfmt \", "
            "pack(\"VvvVVvv\", 16, 1, 1, 16000, 32000, 2, 16), \"data\", pack(\"V\", 2 * $n); "
            "print pack(\"s<\", 3000 * sin(2 * 3.14159265 * 440 * $_ / 16000)) for 0 .. $n - 1' "
            "> /etc/vexa-panel/microphone.wav && chmod 644 /etc/vexa-panel/microphone.wav && "
            f"mkdir -p /etc/systemd/system/{CALL_UNIT}.d && printf '%s\\n' '[Service]' 'ExecStart=' "
            f"\"ExecStart=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/{CALL_UNIT}) "
            f"--audio-source aufile,/etc/vexa-panel/microphone.wav\" > /etc/systemd/system/{CALL_UNIT}.d/microphone.conf "
            "&& systemctl daemon-reload")
        phone_config = " ".join(f"'{line}'" for line in (
            "poll_method epoll", "sip_listen 127.0.0.1:5090", "net_interface 127.0.0.1",
            "audio_player aubridge,phone", "audio_alert aubridge,phone", f"audio_source ausine,{PHONE_TONE}",
            "ausrc_srate 48000", "ausrc_channels 2", "module_path /usr/lib/baresip/modules",
            "module g722.so", "module g711.so", "module ausine.so", "module aubridge.so", "module_tmp account.so",
            "module_app menu.so", "module_app ctrl_tcp.so", f"ctrl_tcp_listen 127.0.0.1:{PHONE_CONTROL}"))
        self.machine.check(
            f"printf '[door]\\noutput = \"serial:/dev/ttyS1\"\\nhold = 5\\n\\n{calls}' > /etc/vexa-panel/building.toml && "
            "chmod 644 /etc/vexa-panel/building.toml && mkdir -p /tmp/phone && "
            f"printf '%s\\n' {phone_config} > /tmp/phone/config && "
            f"echo '<{PHONE}>;regint=0;answermode=auto' > /tmp/phone/accounts && chown -R nobody /tmp/phone")
        phone = self.machine.check(
            "cd /tmp/phone && setsid setpriv --reuid=nobody --regid=nogroup --clear-groups baresip -f /tmp/phone "
            "</dev/null >/tmp/phone/log 2>&1 & echo $!")
        try:
            since = self.guest_time()
            self.machine.check(f"systemctl restart {CALL_UNIT} {UNIT}")
            self.wait_for_the_kiosk("restarted with a building that calls", since)
            self.wait_until(f"{CALL_UNIT} active", lambda: self.machine.run(
                f"systemctl is-active {CALL_UNIT}")[1].strip() == "active", 60)
            exposure = self.machine.check(f"systemd-analyze security --no-pager {CALL_UNIT} | tail -1")
            level = float(exposure.split("level for")[1].split(":")[1].split()[0])
            if level > 4.0:
                raise CheckFailed(f"{CALL_UNIT}: exposure {level}, above 4.0")
            self.figure("call agent's exposure (systemd-analyze security, running system)", f"{level}")

            self.call_from_the_directory()
            self.wait_until("the phone answered", lambda: self.phone_said("Call established") == "1", 30)
            share = self.expect_screen("call-connected", connected, 30, "lblStatus")
            answered = self.machine.sound_frames()
            time.sleep(6)
            tone, own, blocks = self.heard_tone(answered)
            self.figure(f"the phone's {PHONE_TONE} Hz on the sound card during the call",
                        f"{tone:.2f} of the loudest tenth's energy ({blocks} tenths played)")
            if tone < 0.5:
                raise CheckFailed(f"the phone's {PHONE_TONE} Hz tone did not reach the sound card "
                                  f"(largest share {tone:.2f} in {blocks} tenths):\n" + self.machine.run(
                                      f"journalctl -b --no-pager -o cat -u {CALL_UNIT} | tail -30")[1])
            before = len(self.machine.relay_bytes())
            self.phone("sndcode", "9")
            self.expect_screen("call-granted", granted, 6, "lblStatus")
            self.wait_until("the door opened on the relay board",
                            lambda: bytes.fromhex("a00101a2") in self.machine.relay_bytes()[before:], 10)
            entry = self.call_entries(1)[-1]
            if (entry.get("VEXA_CALL_SUITE"), entry.get("VEXA_CALL_ANSWERED"), entry.get("VEXA_CALL_DOOR_RELEASED")) != (
                    "2101", "yes", "yes"):
                raise CheckFailed(f"the call's journal entry: {entry}")
            self.say(f"a touch on Call rang the phone at {PHONE} inside the guest: Connected ({share:.2%} of the "
                     f"status line differs), its {PHONE_TONE} Hz on the sound card ({tone:.2f}), its door key "
                     f"opened the door and showed Access Granted; journal: {entry['MESSAGE']}")

            self.call_from_the_directory()
            self.wait_until("the phone answered again", lambda: self.phone_said("Call established") == "2", 30)
            self.expect_screen("call-connected-again", connected, 30, "lblStatus")
            self.machine.check(f"systemctl kill -s KILL {CALL_UNIT}")
            self.expect_screen("call-agent-killed", failed, 10, "lblStatus")
            self.wait_until(f"{CALL_UNIT} started again", lambda: self.machine.check(
                f"systemctl show -p NRestarts --value {CALL_UNIT}") != "0" and self.machine.run(
                f"systemctl is-active {CALL_UNIT}")[1].strip() == "active", 30)
            time.sleep(4)  # the panel's link to the new agent
            self.call_from_the_directory()
            self.wait_until("the phone answered a third time", lambda: self.phone_said("Call established") == "3", 30)
            self.expect_screen("call-after-restart", connected, 30, "lblStatus")
            self.phone("hangup")
            entry = self.call_entries(3)[-1]
            if (entry.get("VEXA_CALL_END"), entry.get("VEXA_CALL_ANSWERED")) != ("hung-up", "yes"):
                raise CheckFailed(f"the third call's journal entry: {entry}")
            self.say(f"{CALL_UNIT} killed mid-call: the panel said the call could not be made, systemd started the "
                     "agent again, and the next call was answered")
        except CheckFailed as failure:
            raise CheckFailed(f"{failure}\nthe phone's log, the agent's and the panel's journals:\n" + self.machine.run(
                "tail -c 3000 /tmp/phone/log; echo; journalctl -b --no-pager -o short-monotonic | "
                "grep -E 'vexa|baresip' | tail -50", timeout=60)[1]) from failure
        finally:
            since = self.guest_time()
            self.machine.run(f"kill {phone}; rm -rf /etc/vexa-panel/building.toml /tmp/phone "
                             f"/etc/vexa-panel/microphone.wav /etc/systemd/system/{CALL_UNIT}.d "
                             "/etc/systemd/system/vexa-panel.service.d/door.conf && systemctl daemon-reload && "
                             f"systemctl stop {CALL_UNIT} && systemctl restart {UNIT}")
        self.wait_for_the_kiosk("restarted without calls", since)

    def call_from_the_directory(self):
        """The first row's Call touched once the status line is back to idle, after a touch on
        "English": it opens the directory from the welcome screen the panel may have gone back
        to, and in the directory it falls on the empty rows below this building's one resident."""
        time.sleep(5)
        since = self.guest_time()
        for attempt in range(3):
            self.machine.touch(*self.english, *self.size)
            time.sleep(3)
            self.shot(f"before-call-{attempt}")
            self.tap("cmdCall(0)")
            try:
                self.wait_until("the call placed", lambda: self.machine.check(
                    f"journalctl -b --no-pager -o cat -u {CALL_UNIT} --since @{since} --grep 'dialing' | wc -l") != "0",
                                10)
                return
            except CheckFailed:
                self.say(f"touches on English and on Call placed no call (see {self.args.shots}/before-call-{attempt}.png)")
        raise CheckFailed("three touches on Call placed no call")

    def call_entries(self, count):
        """The panel's journal entries of calls, once there are `count` of them."""
        entries = []

        def there():
            entries[:] = [json.loads(line) for line in self.machine.check(
                f"journalctl -b --no-pager -o json -u {UNIT} VEXA_CALL_SUITE=2101 || true").splitlines() if line]
            return len(entries) >= count

        self.wait_until(f"{count} calls in the journal", there, 20)
        return entries

    def guest_time(self):
        return self.machine.check("date +%s.%N")

    def wait_for_the_kiosk(self, what, since):
        """The kiosk active and on its welcome screen, started again after no failure since the
        guest's time since."""
        def active():
            failed = self.machine.check(f"journalctl -b --no-pager -o cat -u {UNIT} --since @{since} "
                                        "--grep 'Scheduled restart job' || true")
            if failed:
                raise CheckFailed(f"{what}: the kiosk failed and was started again:\n"
                                  + self.machine.run(f"journalctl -b --no-pager -o cat -u {UNIT} | tail -20")[1])
            return self.unit("ActiveState")["ActiveState"] == "active"

        self.wait_until(f"{what}: the kiosk active", active, 120)
        return self.expect_screen(what.replace(" ", "-"), self.welcome, 30)

    def outlasts_a_squatter(self):
        """A local user holding every X display's abstract socket does not keep the kiosk, started
        again, off the screen: the kiosk has abstract sockets of its own."""
        self.machine.check("useradd -m squatter")
        pid = self.machine.check(
            "setsid setpriv --reuid=squatter --regid=squatter --init-groups perl -MSocket -e '"
            "for $n (0..32) { socket(my $s, AF_UNIX, SOCK_STREAM, 0) or die; "
            "bind($s, pack_sockaddr_un(\"\\0/tmp/.X11-unix/X$n\")) or die \"X$n: $!\"; listen($s, 1); push @held, $s } "
            "sleep 600' </dev/null >/tmp/squatter.log 2>&1 & echo $!")
        try:
            self.wait_until("the squatter's 33 sockets", lambda: int(self.machine.check(
                "grep -c ' @/tmp/.X11-unix/X[0-9]*$' /proc/net/unix || true")) >= 33, 30)
            since = self.guest_time()
            self.machine.check(f"systemctl restart {UNIT}")
            share = self.wait_for_the_kiosk("restarted beside a squatter", since)
            time.sleep(10)  # a cage that cannot start Xwayland stops within seconds
            self.wait_for_the_kiosk("10 s later", since)
            namespaces = self.machine.check(
                f"readlink /proc/1/ns/net /proc/$(systemctl show -p MainPID --value {UNIT})/ns/net")
        finally:
            self.machine.run(f"kill {pid}; sleep 1; userdel -r squatter")
        self.say(f"a squatter held @/tmp/.X11-unix/X0 to X32: the kiosk, restarted, is back on its welcome screen "
                 f"({share:.2%} differ) and stays (network namespaces: {' and '.join(namespaces.split())})")

    def lends_the_seat_to_the_kiosk_alone(self):
        """A member of video, where Debian's installer puts the first user, gets no seat: not while
        the kiosk is stopped, nor while it starts again; and the kiosk takes the screen."""
        self.machine.check("useradd -m -G video tenant && install -d -o tenant -m 700 /tmp/tenant")
        socket_owner = self.machine.check("stat -c '%n %U:%G %a' /run/seatd.sock /dev/dri/card0 | paste -sd,")
        # As an intruder would try: through seatd, as libseat chooses, and opening the devices
        # itself (noop), with or without the input devices.
        # A cage that waits for a seat it cannot have is given up after 15 s.
        cage = ("cd /tmp/tenant && setpriv --reuid=tenant --regid=tenant --init-groups env XDG_RUNTIME_DIR=/tmp/tenant "
                "WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 {backend} timeout -k 5 15 cage -- true")
        try:
            self.machine.check(f"systemctl stop {UNIT}")
            said = {}
            for backend in ("LIBSEAT_BACKEND=seatd", "", "LIBSEAT_BACKEND=noop"):
                code, out = self.machine.run(cage.format(backend=backend), timeout=60)
                if code == 0:
                    raise CheckFailed(f"a member of video took the seat ({backend or 'libseat as it chooses'}):\n{out}")
                last = out.strip().splitlines()[-1] if out.strip() else ""
                said[backend.replace("LIBSEAT_BACKEND=", "") or "default"] = f"exit {code}, {last}"
            attempt = " ".join(f"{cage.format(backend=b)} >/dev/null 2>&1 && echo took {b};"
                               for b in ("LIBSEAT_BACKEND=seatd", "LIBSEAT_BACKEND=noop"))
            self.machine.check(f"(end=$(($(date +%s) + 30)); while [ $(date +%s) -lt $end ]; do {attempt} sleep 1; done) "
                               ">/tmp/tenant.log 2>&1 & echo $! >/tmp/tenant.pid")
            time.sleep(2)
            since = self.guest_time()
            self.machine.check(f"systemctl start {UNIT}")
            share = self.wait_for_the_kiosk("started beside a member of video", since)
            self.machine.check("while kill -0 $(cat /tmp/tenant.pid) 2>/dev/null; do sleep 1; done", timeout=120)
            took = self.machine.check("cat /tmp/tenant.log")
            if took:
                raise CheckFailed(f"a member of video took the seat while the kiosk started: {took}")
        finally:
            self.machine.run("kill $(cat /tmp/tenant.pid) 2>/dev/null; sleep 1; userdel -r tenant; rm -rf /tmp/tenant*")
        self.say(f"{socket_owner}; a member of video got no seat with the kiosk stopped "
                 f"(cage: {said}) nor while it started; the kiosk took the screen ({share:.2%} differ)")

    def finds_a_touch_screen_plugged_in(self):
        """A touch screen unplugged and plugged in again answers a touch. Without the package's udev
        rule it would not, in the kiosk's network namespace: tried too, and said."""
        def replugged(what):
            since = self.guest_time()
            before = self.unit("MainPID")
            self.machine.unplug_touch()
            time.sleep(3)
            self.machine.plug_touch()
            time.sleep(10)
            self.wait_for_the_kiosk(what, since)
            after = self.unit("MainPID")
            self.machine.touch(*self.english, *self.size)
            try:
                self.expect_screen(what.replace(" ", "-") + "-touched", self.directory, 10)
                return True, after["MainPID"] != before["MainPID"]
            except CheckFailed:
                return False, after["MainPID"] != before["MainPID"]

        rule = "/lib/udev/rules.d/70-vexa-panel-kiosk.rules"
        self.machine.check(f"mv {rule} /root/ && udevadm control --reload")
        try:
            answered, restarted = replugged("replugged without the rule")
        finally:
            self.machine.check(f"mv /root/{os.path.basename(rule)} {rule} && udevadm control --reload")
        self.figure("touch screen plugged in again, without the udev rule",
                    f"{'answered' if answered else 'dead'}{', kiosk restarted' if restarted else ''}")
        self.say(f"without the udev rule, a touch screen plugged in again is {'answered' if answered else 'dead'}")
        since = self.guest_time()
        self.machine.check(f"systemctl restart {UNIT}")
        self.wait_for_the_kiosk("restarted", since)
        answered, restarted = replugged("replugged")
        if not answered:
            raise CheckFailed(f"a touch screen plugged in again is dead (see {self.args.shots})")
        self.say(f"a touch screen plugged in again answers a touch{' (the kiosk restarted)' if restarted else ''}")

    def removal_gives_the_console_back(self):
        self.machine.check("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vexa-panel-kiosk", timeout=300)
        getty = self.machine.run("systemctl is-active getty@tty1.service")[1].strip()
        kiosk = self.machine.run(f"systemctl is-active {UNIT}")[1].strip()
        if getty != "active" or kiosk == "active":
            raise CheckFailed(f"after removing the kiosk: getty@tty1 is {getty}, {UNIT} is {kiosk}")
        self.shot("after-removal")
        self.machine.check("DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vexa-panel-kiosk", timeout=300)
        left = self.machine.run("ls -d /etc/systemd/system/*/vexa-panel.service /var/cache/vexa-panel 2>/dev/null")[1]
        if left.strip():
            raise CheckFailed(f"left after purging the kiosk: {left}")
        self.say("removing the kiosk stopped it and gave tty1 its login prompt; purging left nothing")

    def refuses_a_login_account(self):
        """An account named vexa-panel that someone logs in as, made before the kiosk is installed:
        the install is refused, saying why, and leaves nothing installed or changed."""
        self.machine.check("userdel vexa-panel && groupdel vexa-seat && useradd -m -s /bin/bash vexa-panel")
        groups = self.machine.check("id vexa-panel")
        code, out = self.machine.run("DEBIAN_FRONTEND=noninteractive dpkg -i /root/vexa-panel-kiosk_*.deb", timeout=300)
        if code == 0 or "the account vexa-panel exists" not in out:
            raise CheckFailed(f"installing the kiosk over a login account named vexa-panel was not refused:\n{out}")
        status = self.machine.run("dpkg-query -W -f '${Status}' vexa-panel-kiosk")[1].strip()
        left = self.machine.run("ls /lib/systemd/system/vexa-panel.service /usr/lib/sysctl.d/vexa-panel-kiosk.conf "
                                "2>/dev/null")[1].strip()
        if not status.endswith("not-installed") or left or self.machine.check("id vexa-panel") != groups:
            raise CheckFailed(f"the refused install left: status '{status}', files '{left}', "
                              f"the account {self.machine.check('id vexa-panel')}")
        said = next(line for line in out.splitlines() if "the account vexa-panel exists" in line)
        self.say(f"over a login account named vexa-panel the install is refused: {said}")

    def keeps_system_files_readable(self):
        modes = self.machine.check("stat -c '%a %n' /etc/hostname")
        if not modes.startswith("644 "):
            raise CheckFailed(f"{modes}: not 0644")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("folder", "kernel", "initrd", "disk", "panel", "shots"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--only", nargs="+", metavar="CHECK",
                        help="these checks alone, after the boot and the welcome screen (to look into one)")
    args = parser.parse_args()

    try:
        with Machine(args.folder, args.kernel, args.initrd, args.disk) as machine:
            appliance = Appliance(machine, args)
            try:
                for check in (appliance.boots_to_the_panel, appliance.keeps_system_files_readable,
                              appliance.shows_the_welcome_screen, appliance.calls_a_resident_for_real,
                              appliance.answers_a_touch_and_speaks,
                              appliance.keyboard_reaches_nothing, appliance.logs_to_the_unit_journal,
                              appliance.is_sandboxed, appliance.restarts_a_hung_panel,
                              appliance.follows_the_building_file, appliance.locks_the_door_at_every_stop,
                              appliance.outlasts_a_squatter, appliance.lends_the_seat_to_the_kiosk_alone,
                              appliance.finds_a_touch_screen_plugged_in,
                              appliance.removal_gives_the_console_back, appliance.refuses_a_login_account):
                    if args.only and check.__name__ not in args.only + ["boots_to_the_panel",
                                                                        "shows_the_welcome_screen"]:
                        continue
                    check()
            except (CheckFailed, MachineError, subprocess.CalledProcessError) as failure:
                print(f"appliance: {failure}", file=sys.stderr)
                print("appliance: the serial console's last lines:\n"
                      + "\n".join(machine.serial_log().splitlines()[-25:]), file=sys.stderr)
                if machine.agent:
                    print("appliance: the kiosk's journal:\n" + machine.run(
                        f"journalctl -b --no-pager -o short-monotonic -u {UNIT} -u seatd -u alsa-restore | tail -40")[1],
                          file=sys.stderr)
                return 1
    except MachineError as failure:
        print(f"appliance: {failure}", file=sys.stderr)
        return 1
    print("figures:")
    for name, value in appliance.figures:
        print(f"  {name}: {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
