#!/usr/bin/env python3
"""vexa-panel --hash-code on a terminal (a pseudo-terminal of this script's): the code asked
for twice and never shown as typed. Each answer is typed once its prompt is there, which the
program writes only after turning the echo off.
Usage: hash_code_terminal.py PROGRAM"""
import os
import pty
import re
import sys

program = sys.argv[1]


def session(first, second):
    """Types the two codes at their prompts; returns the exit status and all the terminal showed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(program, [program, "--hash-code"])
    shown = b""
    for prompt, answer in ((b"(4 to 8 digits): ", first), (b"again: ", second)):
        while prompt not in shown:
            chunk = os.read(fd, 1024)
            if not chunk:
                break
            shown += chunk
        os.write(fd, answer + b"\n")
    while True:
        try:
            chunk = os.read(fd, 1024)
        except OSError:  # EIO: the program has closed the terminal
            break
        if not chunk:
            break
        shown += chunk
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), shown.decode()


status, shown = session(b"482916", b"482916")
if status != 0 or not re.search(r'^hash = "\$argon2id\$v=19\$[^"]+"\r?$', shown, re.M):
    sys.exit(f"FAIL: the same code twice gave status {status} and showed {shown!r}")
if "482916" in shown:
    sys.exit(f"FAIL: the terminal showed the digits: {shown!r}")
status, shown = session(b"482916", b"482917")
if status != 2 or "the two codes typed differ" not in shown or "hash =" in shown:
    sys.exit(f"FAIL: two different codes gave status {status} and showed {shown!r}")
print("hash-code on a terminal: asked twice, never shown, two different codes refused")
