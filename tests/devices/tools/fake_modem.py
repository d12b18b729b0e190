#!/usr/bin/env python3
"""A voice modem with caller ID, for tests: talks AT commands on its standard
input and output (socat joins them to a pseudo-terminal the till opens) and
rings when told to through a control FIFO.

    socat PTY,link=ttyACM0,raw,echo=0 EXEC:"fake_modem.py --control ring0"

--accepts names the one caller-ID command it knows (the others get ERROR);
--silent makes a modem that never answers. Control lines:

    RING 13812345678   a call: RING, the caller-ID block, RING
    QUIT               the modem goes away (the pseudo-terminal closes)
"""

import argparse
import os
import select
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--control", required=True)
    parser.add_argument("--accepts", default="AT+VCID=1")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()

    if not os.path.exists(args.control):
        os.mkfifo(args.control)
    # Read and write, so that the FIFO never reads as ended between writers.
    control = os.open(args.control, os.O_RDWR | os.O_NONBLOCK)
    tty_in = sys.stdin.buffer.raw
    out = sys.stdout.buffer
    echo = True
    command = b""
    control_text = b""

    def say(text):
        out.write(text)
        out.flush()

    while True:
        ready, _, _ = select.select([tty_in, control], [], [])
        if tty_in in ready:
            data = os.read(tty_in.fileno(), 256)
            if not data:
                return 0
            for byte in data:
                ch = bytes([byte])
                if echo and not args.silent:
                    say(ch)
                if ch in (b"\r", b"\n"):
                    line = command.strip().upper()
                    command = b""
                    if not line or args.silent:
                        continue
                    if line in (b"AT", b"ATZ", b"ATE0"):
                        echo = echo and line != b"ATE0"
                        say(b"\r\nOK\r\n")
                    elif line == args.accepts.upper().encode():
                        say(b"\r\nOK\r\n")
                    else:
                        say(b"\r\nERROR\r\n")
                else:
                    command += ch
        if control in ready:
            control_text += os.read(control, 256)
            while b"\n" in control_text:
                line, control_text = control_text.split(b"\n", 1)
                word, _, number = line.strip().partition(b" ")
                if word == b"QUIT":
                    return 0
                if word == b"RING":
                    say(b"\r\nRING\r\n\r\nDATE = 1213\r\nTIME = 1450\r\nNMBR = " + number + b"\r\n\r\nRING\r\n")


if __name__ == "__main__":
    sys.exit(main())
