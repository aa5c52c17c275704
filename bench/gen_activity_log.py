#!/usr/bin/env python3
"""Writes activity logs as vandrel writes them, for vandrel-report's benchmark
and page test.

    gen_activity_log.py [--records N] [--days D] [--seed S] [--gzip] OUT
    gen_activity_log.py --install DIR [--records N] ...

OUT gets one VANDACT.LOG (gzip-compressed with --gzip). With --install, DIR
becomes a small installation: VANDCONF.CFG, home/VANDACT.LOG and an INDEX per
area holding part of the phrases that are searched for, so that some searches
find nothing. Records carry the header, one record and one rule of 66 hyphens
per request, CR LF line ends, and now and then a line that is no record.
A million records make about 130 MB.
"""
import argparse
import gzip
import os
import random
import datetime

RULE = "-" * 66
AREAS = ["AREA%02d" % i for i in range(50)]
UNKNOWN = ["GAMES", "RADIO", "WEATHER", "MP3", "LINUX"]
WORDS = ("PACKET RADIO NETROM KISS TNC APRS YAPP BAYCOM LOGBOOK CONTEST SATELLITE TRACKING "
         "MOONBOUNCE ANTENNA DIPOLE YAGI RTTY PSK31 SSTV WINLINK PACTOR GRID LOCATOR MODEM "
         "DIGIPEATER BEACON CLUSTER FIRMWARE DRIVER MANUAL").split()
PATTERNS = ["*.ZIP", "*.TXT", "*.EXE", "*.DOC", "UPL", "A*.*", "*.LZH"]


def phrases(rng, count):
    out = []
    while len(out) < count:
        words = rng.sample(WORDS, rng.choice([1, 1, 2, 2, 3]))
        phrase = " ".join(words)
        if phrase not in out:
            out.append(phrase)
    return out


def subject_and_outcome(rng, vocabulary):
    roll = rng.random()
    if roll < 0.08:
        return "W", "OK"
    if roll < 0.55:
        if rng.random() < 0.05:
            return "W " + rng.choice(UNKNOWN), "Invalid directory "
        area = AREAS[min(int(rng.paretovariate(1.2)) - 1, len(AREAS) - 1)]
        if rng.random() < 0.35:
            outcome = "None found " if rng.random() < 0.2 else "OK"
            return "W %s %s" % (area, rng.choice(PATTERNS)), outcome
        return "W " + area, "Substituted " if rng.random() < 0.02 else "OK"
    if roll < 0.90:
        index = min(int(rng.paretovariate(1.1)) - 1, len(vocabulary) - 1)
        return rng.choice(["FIND ", "FIND ", "INDEX "]) + vocabulary[index], "OK"
    if roll < 0.96:
        return "INFO", "File not found" if rng.random() < 0.1 else "OK"
    return rng.choice(["HELP", "LIST", "DIR *.ZIP", "?"]), "Not recognized"


def write_log(out, rng, records, days, vocabulary):
    calls = ["Q%d%s" % (rng.randrange(10), "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                                    for _ in range(3))) for _ in range(5000)]
    homes = ["Q%dBB%s.#%s.ST.CTY" % (rng.randrange(10), chr(65 + i % 26), ["RGN", "OTH", "NTH"][i % 3])
             for i in range(200)]
    start = datetime.date(2026, 1, 1)
    # Busier at weekends and in the evening.
    weights = [1.5 if (start + datetime.timedelta(d)).weekday() >= 5 else 1.0 for d in range(days)]
    day_of = rng.choices(range(days), weights=weights, k=records)
    day_of.sort()
    hours = [1, 1, 1, 1, 1, 1, 2, 4, 5, 4, 3, 3, 4, 3, 3, 3, 4, 5, 7, 9, 10, 9, 6, 3]
    first = (start + datetime.timedelta(day_of[0] if records else 0)).strftime("%m-%d-%Y")
    out.write("SP Q5ZZZ < REQDIR\r\nVANDACT log >%s 00:00:00\r\n\r\n" % first)
    for i, day in enumerate(day_of):
        date = (start + datetime.timedelta(day)).strftime("%m-%d-%Y")
        hour = rng.choices(range(24), weights=hours)[0]
        call = rng.choice(calls)
        address = call if rng.random() < 0.15 else call + "@" + rng.choice(homes)
        subject, outcome = subject_and_outcome(rng, vocabulary)
        out.write("%s %02d:%02d:%02d  %s %s ** %s **\r\n%s\r\n" % (
            date, hour, rng.randrange(60), rng.randrange(60), address, subject, outcome, RULE))
        if i % 250000 == 1:
            out.write("%s 12:00:00  Q1AAA W DOC\r\n" % date)  # a record torn by a crash


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?")
    parser.add_argument("--install")
    parser.add_argument("--records", type=int, default=1000000)
    parser.add_argument("--days", type=int, default=365)
    parser.add_argument("--seed", type=int, default=20)
    parser.add_argument("--gzip", action="store_true")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    vocabulary = phrases(rng, 400)
    path = args.out
    if args.install:
        home = os.path.join(args.install, "home")
        os.makedirs(home, exist_ok=True)
        with open(os.path.join(args.install, "VANDCONF.CFG"), "w", newline="") as cfg:
            lines = ["REQDIR", "Q5ZZZ"] + [""] * 6 + ["50000", "2000", "home/", "", str(len(AREAS))]
            lines += ["~ %s ~ areas/%s/ ~ Area %s" % (a, a.lower(), a) for a in AREAS]
            cfg.write("\r\n".join(lines) + "\r\n")
        # Two phrases in three are in some area's index.
        for n, area in enumerate(AREAS):
            folder = os.path.join(args.install, "areas", area.lower())
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "INDEX"), "w", newline="") as index:
                for k, phrase in enumerate(vocabulary):
                    if k % 3 != 2 and k % len(AREAS) == n:
                        index.write("FILE%04d.ZIP  about %s\r\n" % (k, phrase.lower()))
        path = os.path.join(home, "VANDACT.LOG")
    if not path:
        parser.error("name OUT or --install DIR")
    opener = gzip.open if args.gzip else open
    with opener(path, "wt", newline="", encoding="latin-1") as out:
        write_log(out, rng, args.records, args.days, vocabulary)


if __name__ == "__main__":
    main()
