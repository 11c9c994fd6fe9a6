#!/usr/bin/env python3
"""Writes a ZIP archive whose entries claim other sizes than they hold, in both the central
directory and the local headers: make_damaged_zip.py OUT NAME=METHOD:LENGTH:CLAIMED ...
METHOD is deflate or bzip2; the entry holds LENGTH bytes of one letter."""
import struct
import sys
import zipfile

METHODS = {"deflate": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2}


def main():
    out = sys.argv[1]
    claims = {}
    with zipfile.ZipFile(out, "w") as z:
        for entry in sys.argv[2:]:
            name, rest = entry.split("=", 1)
            method, length, claimed = rest.split(":")
            z.writestr(name, name[-5:-4] * int(length), METHODS[method])
            claims[name.encode()] = int(claimed)
    data = bytearray(open(out, "rb").read())
    # (signature, offset of the uncompressed size, offset of the name length, offset of the name)
    for signature, size_at, length_at, name_at in ((b"PK\x01\x02", 24, 28, 46), (b"PK\x03\x04", 22, 26, 30)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + length_at)[0]
            name = bytes(data[at + name_at : at + name_at + length])
            if name in claims:
                struct.pack_into("<I", data, at + size_at, claims[name])
            at = data.find(signature, at + 4)
    open(out, "wb").write(data)


if __name__ == "__main__":
    main()
