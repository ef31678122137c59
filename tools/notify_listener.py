#!/usr/bin/env python3
"""A stand-in for systemd's notification socket, for tools/check-package.sh (run as root).

Usage: notify_listener.py PARENT USER LOG

Makes a folder in PARENT, binds the socket "socket" in it, prints "FOLDER PID" once the socket
is bound, and listens in a child, PID, writing to LOG each message with its sender's process
as systemd reads it (SCM_CREDENTIALS). Once the sender has said READY=1 and pinged the watchdog
twice, it stops the sender with SIGTERM and says so; it gives up after 60 s of silence.

The folder is root's and only root writes in it, from the moment it exists (mkdtemp makes it
0700 in a PARENT only root writes): USER's group may enter it (0710) and nothing more, and the
socket takes the folder's group (set-group-ID) and is bound under a umask that leaves it
writable by that group. Nothing is changed by name after it is made: a chown or chmod of the
socket's path would follow a link that USER had put there in its place, and hand USER any file
of root's.
"""
import os
import pwd
import signal
import socket
import stat
import struct
import sys
import tempfile


def root_only(folder):
    """Whether no one but root can change what a name in `folder`, or in the folders above it,
    stands for: each is root's, and writable by no one else unless sticky (as /tmp is)."""
    folder = os.path.abspath(folder)
    while True:
        info = os.lstat(folder)
        if not stat.S_ISDIR(info.st_mode) or info.st_uid != 0:
            return False
        if info.st_mode & 0o022 and not info.st_mode & stat.S_ISVTX:
            return False
        if folder == "/":
            return True
        folder = os.path.dirname(folder)


def main():
    parent, user, log = sys.argv[1:4]
    if not root_only(parent):
        sys.exit(f"notify_listener: {parent} (or a folder above it) is writable by others than root")
    group = pwd.getpwnam(user).pw_gid
    folder = tempfile.mkdtemp(prefix="vexa-panel-notify.", dir=parent)
    descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW)
    os.fchown(descriptor, 0, group)
    os.fchmod(descriptor, 0o2710)
    os.close(descriptor)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    mask = os.umask(0o117)  # the socket: read and written by root and the folder's group
    server.bind(os.path.join(folder, "socket"))
    os.umask(mask)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
    server.settimeout(60)
    child = os.fork()
    if child:
        print(folder, child)  # bound: the check goes on while the child listens
        sys.exit(0)
    os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
    with open(log, "w") as out:
        ready, pings = False, 0
        try:
            while not (ready and pings >= 2):
                message, ancillary, _, _ = server.recvmsg(4096, socket.CMSG_SPACE(12))
                pid = next(struct.unpack("iII", data)[0] for level, kind, data in ancillary
                           if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS)
                for line in message.decode().split("\n"):
                    print(f"{pid} {line}", file=out, flush=True)
                    ready = ready or line == "READY=1"
                    pings += ready and line == "WATCHDOG=1"
            with open(f"/proc/{pid}/comm") as comm:
                sender = comm.read().strip()
            print(f"stopping {sender}", file=out, flush=True)
            os.kill(pid, signal.SIGTERM)
        except socket.timeout:
            print("nothing more within 60 s", file=out)


main()
