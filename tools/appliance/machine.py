"""A lobby computer in QEMU, driven from outside: its screen (QMP screendump), its touch screen
(a USB tablet, QMP input-send-event, unplugged and plugged in again with device_del and
device_add), its keyboard (QMP send-key), its power button (system_powerdown), its sound card
(an HDA card recorded to a WAV file) and a root shell through the QEMU guest agent."""

import base64
import json
import os
import signal
import socket
import subprocess
import time

# QEMU's absolute pointer axes run from 0 to this, whatever the screen's size.
ABS_MAX = 0x7FFF


class MachineError(Exception):
    pass


class _JsonChannel:
    """One JSON object a line each way, over a Unix socket QEMU listens on."""

    def __init__(self, path, timeout, alive=lambda: True):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if not alive():
                    raise MachineError("QEMU exited")
                if time.monotonic() > deadline:
                    raise MachineError(f"QEMU never opened {path}")
                time.sleep(0.1)
        self.buffer = b""

    def send(self, message):
        self.sock.sendall(json.dumps(message).encode() + b"\n")

    def receive(self, timeout):
        self.sock.settimeout(timeout)
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise MachineError("QEMU closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        # The guest agent may send a stray 0xff or an unfinished line after a restart.
        line = line.strip(b"\xff \r")
        return json.loads(line) if line else None

    def execute(self, command, timeout, **arguments):
        """A command's answer, past the events QMP sends between."""
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.send(message)
        while True:
            reply = self.receive(timeout)
            if reply is None or "event" in reply:
                continue
            if "error" in reply:
                raise MachineError(f"{command}: {reply['error'].get('desc')}")
            return reply.get("return")

    def close(self):
        self.sock.close()


class Machine:
    """A QEMU process and its control sockets; `with Machine(...)` stops it on every path."""

    def __init__(self, folder, kernel, initrd, disk, memory_mib=2048, cpus=2):
        self.folder = folder
        self.qmp_path = os.path.join(folder, "qmp.sock")
        self.agent_path = os.path.join(folder, "agent.sock")
        self.sound_path = os.path.join(folder, "sound.wav")
        self.serial_path = os.path.join(folder, "serial.log")
        # A second serial port, the guest's /dev/ttyS1: a USB relay board's stand-in, whose every
        # byte the guest sends lands in this file.
        self.relay_path = os.path.join(folder, "relay.bin")
        self.log_path = os.path.join(folder, "qemu.log")
        self.command = [
            "qemu-system-x86_64",
            "-machine", "q35", "-accel", "tcg,thread=multi", "-cpu", "Nehalem",
            "-smp", str(cpus), "-m", str(memory_mib),
            "-nodefaults", "-display", "none",
            "-kernel", kernel, "-initrd", initrd,
            # Kernel messages on the screen as on any computer, and on the serial line for the log.
            "-append", "root=LABEL=root rw console=ttyS0,115200 console=tty0 panic=-1",
            "-no-reboot",
            "-drive", f"file={disk},format=raw,if=virtio,cache=unsafe",
            "-device", "virtio-vga",
            "-device", "qemu-xhci", "-device", "usb-tablet,id=touch",
            "-audiodev", f"wav,id=sound,path={self.sound_path}",
            "-device", "intel-hda", "-device", "hda-output,audiodev=sound",
            "-serial", f"file:{self.serial_path}",
            "-chardev", f"file,id=relay,path={self.relay_path}",
            "-device", "isa-serial,chardev=relay,index=1",
            "-qmp", f"unix:{self.qmp_path},server=on,wait=off",
            "-chardev", f"socket,id=agent,path={self.agent_path},server=on,wait=off",
            "-device", "virtio-serial",
            "-device", "virtserialport,chardev=agent,name=org.qemu.guest_agent.0",
            "-nic", "none",
        ]
        self.process = None
        self.qmp = None
        self.agent = None
        self.started = None

    def __enter__(self):
        with open(self.log_path, "wb") as log:
            try:
                self.process = subprocess.Popen(self.command, stdout=log, stderr=subprocess.STDOUT)
            except OSError as error:
                raise MachineError(f"QEMU cannot be started: {error}")
        self.started = time.monotonic()
        try:
            self.qmp = _JsonChannel(self.qmp_path, 30, self.alive)
            self.qmp.receive(30)  # the greeting
            self._qmp("qmp_capabilities")
        except Exception as error:
            self.stop()
            raise MachineError(f"QEMU did not start: {error}\n{self.qemu_log()}")
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        for channel in (self.qmp, self.agent):
            if channel:
                channel.close()
        self.qmp = self.agent = None
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def alive(self):
        return self.process.poll() is None

    def qemu_log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read().strip()

    def serial_log(self):
        try:
            with open(self.serial_path, errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    # QMP: the machine's own controls.

    def _qmp(self, command, **arguments):
        return self.qmp.execute(command, 60, **arguments)

    def screen(self):
        """The screen as it is now: (width, height, RGB bytes)."""
        path = os.path.join(self.folder, "screen.ppm")
        self._qmp("screendump", filename=path)
        return read_ppm(path)

    def touch(self, x, y, width, height):
        """A tap at pixel (x, y) of a width x height screen."""
        at = [
            {"type": "abs", "data": {"axis": "x", "value": round((x + 0.5) * ABS_MAX / width)}},
            {"type": "abs", "data": {"axis": "y", "value": round((y + 0.5) * ABS_MAX / height)}},
        ]
        self._qmp("input-send-event", events=at)
        time.sleep(0.1)
        for down in (True, False):
            self._qmp("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": "left"}}])
            time.sleep(0.1)

    def relay_bytes(self):
        """Everything the guest has sent to its relay board, /dev/ttyS1."""
        try:
            with open(self.relay_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def keys(self, *names):
        """Keys pressed together, by QEMU's names: keys("ctrl", "alt", "f2")."""
        self._qmp("send-key", keys=[{"type": "qcode", "data": name} for name in names])

    def power_button(self):
        """A press of the machine's own (ACPI) power button."""
        self._qmp("system_powerdown")

    def unplug_touch(self):
        self._qmp("device_del", id="touch")

    def plug_touch(self):
        self._qmp("device_add", driver="usb-tablet", id="touch")

    def sound_frames(self):
        """How many frames the sound card has played so far."""
        size = os.path.getsize(self.sound_path) if os.path.exists(self.sound_path) else 0
        return max(0, size - 44) // 4

    def sound_peak(self, from_frame):
        """The loudest sample played since from_frame, from 0 to 1 (16-bit stereo, as QEMU writes it)."""
        with open(self.sound_path, "rb") as recording:
            recording.seek(44 + 4 * from_frame)
            data = recording.read()
        samples = memoryview(data[: len(data) // 2 * 2]).cast("h")
        return max((abs(s) for s in samples), default=0) / 32768

    # The guest agent: a root shell inside.

    def wait_for_agent(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.alive():
                raise MachineError(f"QEMU exited while the guest was starting:\n{self.qemu_log()}")
            try:
                if not self.agent:
                    self.agent = _JsonChannel(self.agent_path, 10)
                token = int(time.monotonic() * 1000) % 1000000
                self.agent.send({"execute": "guest-sync", "arguments": {"id": token}})
                while True:
                    reply = self.agent.receive(5)
                    if reply and reply.get("return") == token:
                        return
            except (OSError, ValueError, MachineError):
                if self.agent:
                    self.agent.close()
                self.agent = None
                time.sleep(1)
        raise MachineError(f"the guest agent did not answer within {timeout} s")

    def _agent(self, command, **arguments):
        return self.agent.execute(command, 30, **arguments)

    def run(self, script, timeout=120):
        """Runs a shell script as root inside; returns (exit status, standard output and error)."""
        pid = self._agent("guest-exec", path="/bin/sh", arg=["-c", "exec 2>&1\n" + script],
                          **{"capture-output": True})["pid"]
        deadline = time.monotonic() + timeout
        while True:
            status = self._agent("guest-exec-status", pid=pid)
            if status.get("exited"):
                out = base64.b64decode(status.get("out-data", "")).decode(errors="replace")
                return status.get("exitcode", -1), out
            if time.monotonic() > deadline:
                raise MachineError(f"'{script}' ran past {timeout} s inside the guest")
            time.sleep(0.2)

    def check(self, script, timeout=120):
        """Runs a script inside; its output, or an error when it fails."""
        code, out = self.run(script, timeout)
        if code != 0:
            raise MachineError(f"'{script}' failed inside the guest ({code}):\n{out}")
        return out.strip()


def read_ppm(path):
    with open(path, "rb") as image:
        data = image.read()
    fields, offset = [], 0
    while len(fields) < 4:
        while data[offset:offset + 1].isspace():
            offset += 1
        end = offset
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[offset:end])
        offset = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise MachineError(f"{path}: not an 8-bit PPM picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[offset + 1: offset + 1 + 3 * width * height]
    return width, height, pixels


def write_png(path, width, height, pixels):
    """Saves a screen for people to look at (ImageMagick converts)."""
    ppm = path + ".ppm"
    with open(ppm, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
    subprocess.run(["convert", ppm, path], check=True)
    os.remove(ppm)

