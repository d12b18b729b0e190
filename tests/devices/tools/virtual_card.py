#!/usr/bin/env python3
"""A card for the virtual PC/SC reader (the vpcd driver of pcscd).

Connects to the driver's TCP port and answers as an SLE4442 memory card in a
contact reader or as a Mifare Classic 1K card in a contactless reader, with
the commands of class FF that such readers accept. The card's memory is an
image file in the till's simulated card format (card.4442: 256 bytes of
memory, 3 bytes of security code, the attempts left; card.m1: 64 blocks of 16
bytes). The file is read for every command and rewritten after every change,
so a test can lay a card on the reader and look at it afterwards.

The card is in the reader while this program runs; ending it takes the card
out.

    virtual_card.py --port 35963 --kind sle4442 --image card.4442
"""

import argparse
import os
import socket
import struct
import sys
import time

SLE4442_ATR = bytes.fromhex("3B04A2131091")
MIFARE_ATR = bytes.fromhex("3B8F8001804F0CA000000306030001000000006A")

OK = b"\x90\x00"
NOT_ALLOWED = b"\x69\x82"
WRONG_PARAMS = b"\x6A\x86"
UNKNOWN = b"\x6D\x00"
AUTH_FAILED = b"\x63\x00"


def load(path):
    with open(path, "rb") as f:
        return bytearray(f.read())


def save(path, image):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(image)
    os.replace(tmp, path)


class Sle4442:
    atr = SLE4442_ATR

    def __init__(self, path):
        self.path = path
        self.reset()

    def reset(self):
        self.verified = False
        self.type_selected = False

    def answer(self, apdu):
        if len(apdu) < 4 or apdu[0] != 0xFF:
            return UNKNOWN
        image = load(self.path)
        ins, p2 = apdu[1], apdu[3]
        counter = image[259]
        if ins == 0xA4:  # select card type
            self.type_selected = len(apdu) >= 6 and apdu[5] == 0x06
            return OK if self.type_selected else WRONG_PARAMS
        if not self.type_selected:
            return NOT_ALLOWED
        if ins == 0xB0:  # read memory
            n = apdu[4] if len(apdu) > 4 else 0
            n = 256 if n == 0 else n
            if p2 + n > 256:
                return WRONG_PARAMS
            return bytes(image[p2:p2 + n]) + OK
        if ins == 0xB1:  # read error counter
            if counter > 3:
                return b"\x6F\x00"
            code = image[256:259] if self.verified else b"\x00\x00\x00"
            return bytes([(1 << counter) - 1]) + bytes(code) + OK
        if ins == 0x20:  # present security code
            if counter > 3 or len(apdu) < 8:
                return b"\x6F\x00"
            if counter == 0:
                self.verified = False
                return b"\x90\x00"
            if bytes(apdu[5:8]) == bytes(image[256:259]):
                image[259] = 3
                save(self.path, image)
                self.verified = True
                return b"\x90\x07"
            image[259] = counter - 1
            save(self.path, image)
            self.verified = False
            return bytes([0x90, (1 << (counter - 1)) - 1])
        if ins == 0xD6:  # update memory
            n = apdu[4] if len(apdu) > 4 else 0
            data = apdu[5:5 + n]
            if len(data) != n or p2 + n > 256:
                return WRONG_PARAMS
            if not self.verified:
                return NOT_ALLOWED
            image[p2:p2 + n] = data
            save(self.path, image)
            return OK
        return UNKNOWN


class Mifare1K:
    atr = MIFARE_ATR

    def __init__(self, path):
        self.path = path
        self.keys = {}
        self.reset()

    def reset(self):
        self.sector = None

    def answer(self, apdu):
        if len(apdu) < 4 or apdu[0] != 0xFF:
            return UNKNOWN
        image = load(self.path)
        ins, p1, p2 = apdu[1], apdu[2], apdu[3]
        if ins == 0xCA and p1 == 0x00:  # get data: serial number
            return bytes(image[0:4]) + OK
        if ins == 0x82:  # load key into the reader
            if len(apdu) < 11 or apdu[4] != 6:
                return WRONG_PARAMS
            self.keys[p2] = bytes(apdu[5:11])
            return OK
        if ins == 0x86:  # general authenticate
            if len(apdu) < 10:
                return WRONG_PARAMS
            block, key_type, slot = apdu[7], apdu[8], apdu[9]
            sector = block // 4
            trailer = image[sector * 64 + 48:sector * 64 + 64] if sector < 16 else None
            if trailer is None or key_type not in (0x60, 0x61) or slot not in self.keys:
                self.sector = None
                return AUTH_FAILED
            card_key = bytes(trailer[0:6]) if key_type == 0x60 else bytes(trailer[10:16])
            if self.keys[slot] != card_key:
                self.sector = None
                return AUTH_FAILED
            self.sector = sector
            return OK
        if ins in (0xB0, 0xD6):
            block = p2
            if block >= 64:
                return WRONG_PARAMS
            if self.sector != block // 4:
                return NOT_ALLOWED
            at = block * 16
            if ins == 0xB0:  # read binary
                data = bytearray(image[at:at + 16])
                if block % 4 == 3:
                    data[0:6] = bytes(6)
                return bytes(data) + OK
            data = apdu[5:21]  # update binary
            if len(apdu) < 21 or apdu[4] != 16:
                return WRONG_PARAMS
            if block == 0:
                return b"\x69\x86"
            image[at:at + 16] = data
            save(self.path, image)
            return OK
        return UNKNOWN


def receive(sock, n):
    data = b""
    while len(data) < n:
        part = sock.recv(n - len(data))
        if not part:
            raise ConnectionError
        data += part
    return data


def send(sock, payload):
    sock.sendall(struct.pack(">H", len(payload)) + payload)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--kind", choices=("sle4442", "mifare"), required=True)
    parser.add_argument("--image", required=True)
    args = parser.parse_args()
    card = Sle4442(args.image) if args.kind == "sle4442" else Mifare1K(args.image)

    deadline = time.monotonic() + 10
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", args.port))
            break
        except OSError:
            if time.monotonic() > deadline:
                print("virtual card: no reader on port %d" % args.port, file=sys.stderr)
                return 1
            time.sleep(0.05)
    # The test waits for this line: the card is in the reader.
    print("inserted", flush=True)
    try:
        while True:
            (length,) = struct.unpack(">H", receive(sock, 2))
            message = receive(sock, length)
            if length == 1:
                if message[0] in (0, 2):  # power off, reset
                    card.reset()
                elif message[0] == 4:  # answer to reset, asked for at any time
                    send(sock, card.atr)
                continue
            send(sock, card.answer(message))
    except (ConnectionError, OSError):
        return 0


if __name__ == "__main__":
    sys.exit(main())
