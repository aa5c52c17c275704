#!/usr/bin/env python3
"""Callbook data for bench/callbook_bench.sh, seeded so every run gets the same files.

    bench/gen_callbook.py DIR [--uls 1500000] [--csv 1000000]

Writes into DIR:
  EN.dat        ULS entity records as the licence authority ships them: CR LF ends, about 30
                fields, club records without a first name (half of them followed by the row of
                the club's contact, entity type CL, with a first name), duplicate and lower-case
                call signs, stray quotes, Latin-1 and UTF-8 names;
  uls-rows.csv  the call,name rows that an import of EN.dat stores, in the same order, for the
                sqlite3 shell's .import;
  callbook.csv  a CSV callbook of call,name rows (some quoted, some with commas in quotes).
"""
import argparse
import os
import random

FIRST = ["JOHN", "MARY", "JAMES", "LINDA", "ROBERT", "SUSAN", "MICHAEL", "KAREN", "DAVID",
         "NANCY", "WILLIAM", "BETTY", "RICHARD", "HELEN", "JOSEPH", "SANDRA", "THOMAS", "DONNA"]
ODD = ["Jos\xe9".encode("latin-1"), "Ren\xe9e".encode("utf-8"), b'"BUD"', b'JO"ANN', b"BJ\xd6RN",
       "Zo\xeb".encode("utf-8")]
LAST = ["SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "GARCIA", "WILSON"]


def call_sign(rng, i):
    prefix = rng.choice(["K", "W", "N", "A"]) + rng.choice(["", "A", "B", "C", "D"])
    return "%s%d%s" % (prefix, i % 10, "".join(chr(65 + (i // 26 ** k) % 26) for k in range(4)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--uls", type=int, default=1_500_000)
    ap.add_argument("--csv", type=int, default=1_000_000)
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    rng = random.Random(16)

    stored = {}  # call -> name, as the import keeps them (the last one wins)
    order = []
    calls = []
    with open(os.path.join(args.dir, "EN.dat"), "wb") as en:
        for i in range(args.uls):
            if calls and rng.random() < 0.02:
                call = rng.choice(calls)  # a duplicate
            else:
                call = call_sign(rng, i)
                calls.append(call)
            shown = call.lower() if rng.random() < 0.05 else call
            club = rng.random() < 0.08
            if club:
                first, entity = b"", b"RADIO CLUB OF " + rng.choice(LAST).encode()
            else:
                first = rng.choice(ODD) if rng.random() < 0.02 else rng.choice(FIRST).encode()
                entity = rng.choice(LAST).encode() + b", " + first
            fields = [b"EN", str(3000000 + i).encode(), b"", b"", shown.encode(), b"L",
                      b"L%08d" % i, entity, first, b"Q", rng.choice(LAST).encode(), b"", b"",
                      b"", b"", b"123 MAIN ST", b"ANYTOWN", b"CT", b"06111", b"", b"", b"000",
                      b"%010d" % i, b"I", b"", b"", b"", b"", b"", b"", b""]
            en.write(b"|".join(fields) + b"\r\n")
            if club and rng.random() < 0.5:  # the club's contact: never its name
                contact = list(fields)
                contact[5], contact[8] = b"CL", rng.choice(FIRST).encode()
                contact[7] = rng.choice(LAST).encode() + b", " + contact[8]
                en.write(b"|".join(contact) + b"\r\n")
            # The licensee's row names the call, or (a club) gives it no name.
            key = call.upper()
            if key not in stored:
                order.append(key)
            stored[key] = first
    with open(os.path.join(args.dir, "uls-rows.csv"), "wb") as rows:
        for key in order:
            name = stored[key]
            if b'"' in name or b"," in name:
                name = b'"' + name.replace(b'"', b'""') + b'"'
            rows.write(key.encode() + b"," + name + b"\r\n")

    with open(os.path.join(args.dir, "callbook.csv"), "wb") as csv:
        csv.write(b"call,name\r\n")
        for i in range(args.csv):
            call = "Q%dX%06d" % (i % 10, i)
            name = rng.choice(FIRST).title() + " " + rng.choice(LAST).title()
            if rng.random() < 0.1:
                name = '"%s, %s"' % (rng.choice(LAST).title(), rng.choice(FIRST).title())
            csv.write(("%s,%s\r\n" % (call, name)).encode())
    with open(os.path.join(args.dir, "calls.txt"), "w") as out:  # named call signs, for lookups
        named = [key for key in order if stored[key]]
        for key in named[:: max(1, len(named) // 1000)]:
            out.write(key + "\n")


if __name__ == "__main__":
    main()
