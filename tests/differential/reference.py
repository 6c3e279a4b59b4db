#!/usr/bin/env python3
"""Documents for the differential test, classified by a strict reference.

Generates documents from a seed, mutates most of them (bytes flipped,
inserted, deleted, cut), and judges each with Python's json module over
bytes decoded as strict UTF-8, NaN and Infinity refused. Writes, for every
document, its bytes, the reference's verdict, whether the bytes are
well-formed UTF-8, and for an accepted document its value as one line per
node:

    {  }  [  ]        containers
    K<hex>  S<hex>    a name, a string: UTF-8 bytes, U+0000 as "?"
    I<decimal>        an integer within int64
    D<hex>            the bits of a double (an integer beyond int64 as the
                      nearest double, as the reader holds it)
    T  F  N           true, false, null

The record of one document is "<index> <length> <A|R> <U|u>\\n", the
bytes, "\\n", the lines, and ".\\n".

PULLJSON_DIFFERENTIAL_COUNT sets how many documents (default 6000),
PULLJSON_DIFFERENTIAL_SEED the seed.
"""

import json
import os
import random
import struct
import sys

INT64_MIN = -(2**63)
INT64_MAX = 2**63 - 1

# Code points at the edges of every UTF-8 length and around the surrogates.
EDGE_CHARS = [
    "\u0080", "\u00e9", "\u07ff", "\u0800", "\u0fff", "\ud7ff", "\ue000", "\ufffd",
    "\uffff", "\U00010000", "\U0001f600", "\U0010ffff",
]
SHORT_ESCAPES = ['\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t"]

# Byte sequences a mutation splices in: ill-formed ones (overlong forms,
# encoded surrogates, past U+10FFFF, stray and missing continuation bytes,
# bytes that never occur) and well-formed ones at the edges.
UTF8_SPLICES = [
    b"\xc0\xaf", b"\xc1\xbf", b"\xe0\x80\xaf", b"\xe0\x9f\xbf", b"\xf0\x80\x80\xaf",
    b"\xf0\x8f\xbf\xbf", b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80",
    b"\xf8\x88\x80\x80\x80", b"\xff", b"\xfe", b"\x80", b"\xbf", b"\xc3", b"\xe2\x82", b"\xf0\x9f\x98",
    b"\xc3\x28", b"\xe2\x28\xa1", b"\xdf\xbf", b"\xe0\xa0\x80", b"\xed\x9f\xbf", b"\xee\x80\x80",
    b"\xef\xbf\xbf", b"\xf0\x90\x80\x80", b"\xf4\x8f\xbf\xbf", b"\xc2\x80",
]
# Text a mutation splices in: escapes good and bad, lone and paired
# surrogates, NUL, tokens.
TEXT_SPLICES = [
    b"\\u0000", b"\\ud800", b"\\udc00", b"\\ud83d\\ude00", b"\\ud800\\u0041", b"\\udbff\\udfff",
    b"\\x", b"\\u12", b"\\uZZZZ", b"\\", b"\x00", b"\x01", b"\x1f", b"\x7f", b'"', b",", b":", b"[", b"]",
    b"{", b"}", b"NaN", b"Infinity", b"-", b"0", b"e", b".", b"1e400", b" ", b"\t", b"\xef\xbb\xbf",
]


def random_code_point(rng):
    while True:
        cp = rng.choice([rng.randrange(0x80, 0x800), rng.randrange(0x800, 0x10000), rng.randrange(0x10000, 0x110000)])
        if not 0xD800 <= cp <= 0xDFFF:
            return chr(cp)


def string_text(rng, length):
    """The JSON text of a string of about `length` pieces."""
    out = ['"']
    for _ in range(length):
        r = rng.random()
        if r < 0.55:
            out.append(rng.choice("abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789_-"))
        elif r < 0.65:
            out.append(rng.choice(EDGE_CHARS))
        elif r < 0.72:
            out.append(random_code_point(rng))
        elif r < 0.80:
            out.append(rng.choice(SHORT_ESCAPES))
        elif r < 0.88:
            while True:
                cp = rng.choice([rng.randrange(0, 0x80), rng.randrange(0x80, 0x800), rng.randrange(0x800, 0x10000)])
                if not 0xD800 <= cp <= 0xDFFF:
                    break
            out.append(("\\u%04x" if rng.random() < 0.5 else "\\u%04X") % cp)
        elif r < 0.92:
            out.append("\\u0000")
        else:
            cp = rng.randrange(0x10000, 0x110000) - 0x10000
            out.append("\\u%04x\\u%04x" % (0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)))
    out.append('"')
    return "".join(out)


def digits(rng, n):
    return "".join(rng.choice("0123456789") for _ in range(n))


def number_text(rng):
    r = rng.random()
    if r < 0.15:
        return str(rng.randrange(-1000, 1000))
    if r < 0.25:
        return rng.choice([
            "0", "-0", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
            "-9223372036854775809", "18446744073709551615", "18446744073709551616", "9007199254740993",
            "-0.0", "0.0", "4.9e-324", "2e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
            "2.2250738585072014e-308", "1.7976931348623157e308", "1.7976931348623158e308",
            "1.7976931348623159e308", "1e400", "-1e400", "1e-400", "1E+2", "1e-0", "0e0",
            "0.1", "0.30000000000000004", "123456789012345678901234567890",
        ])
    if r < 0.40:
        # Integers of 15 to 40 digits, around and past int64.
        head = rng.choice("123456789")
        return rng.choice(["", "-"]) + head + digits(rng, rng.randrange(14, 40))
    if r < 0.55:
        # Long significands: more than 19 significant digits.
        return (rng.choice(["", "-"]) + rng.choice(["0", "1", "9"]) + "." + digits(rng, rng.randrange(15, 40)) +
                rng.choice(["", "e%d" % rng.randrange(-330, 310)]))
    if r < 0.75:
        bits = rng.getrandbits(64)
        f = struct.unpack("<d", struct.pack("<Q", bits))[0]
        if f != f or f in (float("inf"), float("-inf")):
            f = 1.5
        return repr(f).replace("inf", "1e999")
    text = rng.choice(["", "-"]) + rng.choice(["0", str(rng.randrange(1, 100000))])
    if rng.random() < 0.7:
        text += "." + digits(rng, rng.randrange(1, 12))
    if rng.random() < 0.6:
        text += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randrange(0, 400))
    return text


def space(rng):
    r = rng.random()
    if r < 0.6:
        return ""
    return rng.choice([" ", "\n", "\t", "\r\n", "  ", " \n\t "])


def value_text(rng, depth, out):
    r = rng.random()
    if depth < 5 and r < 0.22:
        out.append("{" + space(rng))
        for i in range(rng.randrange(0, 5)):
            if i:
                out.append("," + space(rng))
            # Mostly short names; some longer than a small capture buffer holds.
            out.append(string_text(rng, rng.randrange(0, 6) if rng.random() < 0.8 else rng.randrange(6, 30)))
            out.append(space(rng) + ":" + space(rng))
            value_text(rng, depth + 1, out)
            out.append(space(rng))
        out.append("}")
    elif depth < 5 and r < 0.42:
        out.append("[" + space(rng))
        for i in range(rng.randrange(0, 5)):
            if i:
                out.append("," + space(rng))
            value_text(rng, depth + 1, out)
            out.append(space(rng))
        out.append("]")
    elif r < 0.65:
        n = rng.randrange(0, 12) if rng.random() < 0.9 else rng.randrange(20, 200)
        if rng.random() < 0.01:
            n = rng.randrange(4100, 5000)
        out.append(string_text(rng, n))
    elif r < 0.9:
        out.append(number_text(rng))
    else:
        out.append(rng.choice(["true", "false", "null"]))


def document(rng):
    out = [space(rng)]
    if rng.random() < 0.85:
        # A container at the root, most of the time.
        while True:
            value_text(rng, 0, out)
            if out[-1] in ("}", "]") or rng.random() < 0.3:
                break
            out = [space(rng)]
    else:
        value_text(rng, 0, out)
    out.append(space(rng))
    return "".join(out).encode("utf-8")


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        op = rng.randrange(6)
        pos = rng.randrange(0, len(data) + 1)
        if op == 0 and data:
            pos = min(pos, len(data) - 1)
            if rng.random() < 0.5:
                data[pos] ^= 1 << rng.randrange(8)
            else:
                data[pos] = rng.randrange(256)
        elif op == 1:
            data[pos:pos] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4)))
        elif op == 2 and data:
            del data[pos:pos + rng.randrange(1, 4)]
        elif op == 3:
            del data[pos:]
        elif op == 4:
            # Mostly inside a string: just after a quote.
            quotes = [i + 1 for i, b in enumerate(data) if b == 0x22]
            if quotes and rng.random() < 0.7:
                pos = rng.choice(quotes)
            data[pos:pos] = rng.choice(UTF8_SPLICES)
        else:
            quotes = [i + 1 for i, b in enumerate(data) if b == 0x22]
            if quotes and rng.random() < 0.5:
                pos = rng.choice(quotes)
            data[pos:pos] = rng.choice(TEXT_SPLICES)
    return bytes(data)


class Object:
    """An object's members in document order, repeated names kept."""

    def __init__(self, pairs):
        self.pairs = pairs


class Rejected(Exception):
    pass


def refuse_constant(name):
    raise Rejected(name)


def text_bytes(s):
    # A string with a lone surrogate (from an escape) cannot be encoded: the
    # reader refuses those, so the document counts as rejected.
    try:
        return s.replace("\x00", "?").encode("utf-8").hex()
    except UnicodeEncodeError:
        raise Rejected("lone surrogate")


def canonical(value, lines):
    if isinstance(value, Object):
        lines.append("{")
        for name, member in value.pairs:
            lines.append("K" + text_bytes(name))
            canonical(member, lines)
        lines.append("}")
    elif isinstance(value, list):
        lines.append("[")
        for element in value:
            canonical(element, lines)
        lines.append("]")
    elif isinstance(value, str):
        lines.append("S" + text_bytes(value))
    elif value is True:
        lines.append("T")
    elif value is False:
        lines.append("F")
    elif value is None:
        lines.append("N")
    elif isinstance(value, int):
        if INT64_MIN <= value <= INT64_MAX:
            lines.append("I%d" % value)
        else:
            try:
                f = float(value)  # correctly rounded
            except OverflowError:
                f = float("inf") if value > 0 else float("-inf")
            lines.append("D%016x" % struct.unpack("<Q", struct.pack("<d", f))[0])
    elif isinstance(value, float):
        lines.append("D%016x" % struct.unpack("<Q", struct.pack("<d", value))[0])
    else:
        raise TypeError(type(value))


def judge(data):
    """(well-formed UTF-8, the canonical lines or None when rejected)."""
    try:
        text = data.decode("utf-8", errors="strict")
    except UnicodeDecodeError:
        return False, None
    try:
        value = json.loads(text, parse_constant=refuse_constant, object_pairs_hook=Object)
        lines = []
        canonical(value, lines)
        return True, lines
    except (ValueError, RecursionError, Rejected):
        return True, None


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: reference.py OUTPUT")
    count = int(os.environ.get("PULLJSON_DIFFERENTIAL_COUNT") or "6000", 0)
    seed = int(os.environ.get("PULLJSON_DIFFERENTIAL_SEED") or "0x5EED", 0)
    rng = random.Random(seed)
    accepted = 0
    with open(sys.argv[1], "wb") as out:
        for index in range(count):
            data = document(rng)
            # One in four stays as generated; the rest are mutated.
            if rng.random() < 0.75:
                data = mutate(rng, data)
            utf8, lines = judge(data)
            accepted += lines is not None
            out.write(b"%d %d %s %s\n" % (index, len(data), b"A" if lines is not None else b"R",
                                          b"U" if utf8 else b"u"))
            out.write(data)
            out.write(b"\n")
            for line in lines or []:
                out.write(line.encode("ascii") + b"\n")
            out.write(b".\n")
    print("%d documents (seed %#x), %d accepted by the reference" % (count, seed, accepted))


if __name__ == "__main__":
    main()
