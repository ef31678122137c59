"""Boots the lobby computer made by tools/check-appliance.sh and checks, from outside, what a
lobby would see: the kiosk unit active once the panel's first frame is on the screen, the welcome
screen filling the screen as the panel draws it, a touch answered, the greeting heard, no console
reachable with Ctrl+Alt+F2, the panel's lines in the unit's journal, a hung panel started again by
the watchdog, and, once the kiosk package is removed, the first console back at its login prompt.
Prints the figures it measured; exits non-zero, saying why, at the first check that fails."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from machine import Machine, MachineError, read_ppm, write_png  # noqa: E402

UNIT = "vexa-panel.service"
# A pixel differs when a channel is off by more than this; a screen matches its reference when
# at most this share of its pixels differ (the clock's seconds, text drawn a pixel apart).
PIXEL_TOLERANCE = 48
MATCHING_SHARE = 0.02


class CheckFailed(Exception):
    pass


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

    def expect_screen(self, name, reference, timeout):
        """The screen matches the reference within the timeout; the last capture is kept."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.shot(name)
            share = different_share(screen, reference)
            if share <= MATCHING_SHARE:
                return share
            if time.monotonic() > deadline:
                raise CheckFailed(f"{name}: {share:.1%} of the screen differs from the panel drawn on this "
                                  f"machine (see {self.args.shots}/{name}.png)")
            time.sleep(1)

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

    def switches_to_no_console(self):
        self.machine.keys("ctrl", "alt", "f2")
        time.sleep(2)
        active = self.machine.check("cat /sys/class/tty/tty0/active")
        if active != "tty1":
            raise CheckFailed(f"Ctrl+Alt+F2 switched the console to {active}")
        share = self.expect_screen("after-ctrl-alt-f2", self.directory, 5)
        self.say(f"Ctrl+Alt+F2: still tty1, still the panel ({share:.2%} differ)")

    def logs_to_the_unit_journal(self):
        lines = self.machine.check(f"journalctl -b --no-pager -o cat -u {UNIT}").splitlines()
        own = [line for line in lines if line.startswith("vexa-panel")]
        if not own:
            raise CheckFailed(f"journalctl -u {UNIT} holds none of the panel's lines:\n" + "\n".join(lines[-20:]))
        self.say(f"journalctl -u {UNIT}: {own[0]}")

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


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("folder", "kernel", "initrd", "disk", "panel", "shots"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    try:
        with Machine(args.folder, args.kernel, args.initrd, args.disk) as machine:
            appliance = Appliance(machine, args)
            try:
                for check in (appliance.boots_to_the_panel, appliance.shows_the_welcome_screen,
                              appliance.answers_a_touch_and_speaks, appliance.switches_to_no_console,
                              appliance.logs_to_the_unit_journal, appliance.is_sandboxed,
                              appliance.restarts_a_hung_panel, appliance.removal_gives_the_console_back):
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
