#!/usr/bin/python3
"""Runs a program on a pseudo terminal, as if a person typed at it.

Usage: pty_run.py [--signal NAME] [--wait S] INPUT -- COMMAND [ARG...]

Waits S seconds (default 0.3) for the program to set its terminal up, types
INPUT (Python escapes allowed: '\\x1b[A' is cursor up, '\\r' Enter), or sends
the signal NAME (TERM, INT, HUP) instead, and collects everything the
program writes until it ends (10 s at most, then it is killed). Prints that
output with carriage returns removed, then a last line
    [pty] exit=N restored=yes|no
(exit=-S when signal S ended it; restored says whether the terminal is back
in line mode with echo, as it was before the program started).
In INPUT, "\\p" is a pause of half a second between two typed pieces.
"""
import os
import pty
import select
import signal
import sys
import termios
import time


def line_mode(master):
    try:
        lflag = termios.tcgetattr(master)[3]
    except termios.error:
        return False
    return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO)


def main(argv):
    args = argv[1:]
    send_signal = None
    wait = 0.3
    while args and args[0].startswith("--"):
        if args[0] == "--signal":
            send_signal = getattr(signal, "SIG" + args[1])
            args = args[2:]
        elif args[0] == "--wait":
            wait = float(args[1])
            args = args[2:]
        else:
            break
    if len(args) < 3 or args[1] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    pieces = [piece.encode().decode("unicode_escape").encode("latin-1") for piece in args[0].split("\\p")]
    command = args[2:]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    output = b""
    start = time.monotonic()
    sent = False
    status = None
    while True:
        if not sent and time.monotonic() - start >= wait:
            if send_signal is not None:
                os.kill(pid, send_signal)
            else:
                for i, piece in enumerate(pieces):
                    if i:
                        time.sleep(0.5)
                    os.write(master, piece)
            sent = True
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            output += chunk
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = code
            break
        if time.monotonic() - start > 10:
            os.kill(pid, signal.SIGKILL)
            status = os.waitpid(pid, 0)[1]
            break
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
    restored = line_mode(master)
    os.close(master)
    code = os.waitstatus_to_exitcode(status)
    sys.stdout.write(output.decode("latin-1").replace("\r", ""))
    print(f"[pty] exit={code} restored={'yes' if restored else 'no'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
