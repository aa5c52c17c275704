#!/usr/bin/env python3
"""Write a seeded benchmark data set for Vandrel outside the source tree.

The set holds three ready-to-run installations that share nothing but the
generator's seed, so that each benchmark can use the setup file it needs:

  search/   50 areas (areas/AREA01..AREA50) whose INDEX files hold about
            200 MB of file-list lines; requests FIND <rare phrase> and
            FIND <common phrase>; a file size limit high enough that no
            search is capped.
  listing/  one area on files100k/, a folder of 100,000 sparse files with
            DOS names plus long names, dotfiles and subfolders that the
            listing must pass over; request W BIGDIR *.ZIP.
  loop/     twelve small areas (small/S01..S12) and request files of
            10,000 and 100,000 mixed messages (catalogue, listings, FIND,
            information, not recognized), and one of 10,000 messages of
            each of those kinds.
  loop50mixed/ the loop50 mix on fifty areas of their own whose folders
            and files are spelled in lower and mixed case (as files copied
            from Unix machines are), named in upper case in the setup file.
  loop50/   fifty small areas (many/M01..M50, INDEX files of about forty
            lines each) and request files of 10,000 and 100,000 messages:
            a third listings, a fifth information, a fifth not recognized,
            a tenth FIND over all fifty INDEX files, the rest catalogue
            requests and listings of areas that do not exist.
  callbook/ calls.csv, a million call signs with names for callbookd,
            nine in ten of the calls the requests come from among them.

Every installation keeps its request files and a copy of ROTATE.TRL in
pristine/, because a run deletes REQDIR.IN and rewrites the rotation
counter; run.sh restores both before each run.  manifest.txt records the
seed, the scale, the phrases and how many lines hold each of them.

Only the standard library is used.  Equal seed and scale give equal bytes.
"""

import argparse
import os
import random
import shutil
import sys

CRLF = b"\r\n"

RARE_PHRASE = "ZEPPELIN TELEMETRY"
COMMON_PHRASE = "GRID LOCATOR"
# Share of the file lines that get the common phrase: with the headings and
# continuation lines around them, about 1 % of all INDEX lines.
COMMON_RATE = 0.0108

# Description vocabulary.  No word here holds any word of the two phrases,
# so the phrases only occur where the generator puts them.
WORDS = (
    "packet radio tnc firmware kiss ax25 terminal program utility antenna "
    "calculator logbook contest beacon digipeater node netrom rose flexnet "
    "baycom modem driver source code update patch version release manual "
    "guide tutorial introduction advanced beginner morse cw rtty pactor "
    "amtor sstv fax weather map orbit keplerian elements tracker qsl card "
    "printer label dxcc award list prefix country database callbook editor "
    "viewer converter archive compressor text file documentation help "
    "shareware freeware demo full game chess bulletin board system mailbox "
    "forwarding routing script batch config setup install network tcp ip "
    "nos kernel server client gateway hf vhf uhf band plan repeater "
    "directory frequency propagation forecast sunspot solar flux index "
    "filter design coil dipole yagi quad vertical loop balun tuner swr "
    "meter power supply schematic circuit board layout kit homebrew "
    "transceiver receiver transmitter amplifier preamp microphone keyer "
    "paddle interface serial port parallel usb cable pinout wiring for "
    "with and the of to new old fixed improved faster small large"
).split()

TITLES = [
    "Packet radio software", "Terminal programs", "TNC firmware",
    "Antennas and feed lines", "Logbook programs", "Contest software",
    "Digital modes", "Satellite work", "Morse code training",
    "Schematics", "BBS programs", "Network software", "Utilities",
    "Text files and articles", "Weather and propagation", "DX lists",
    "Source code", "Drivers", "Archivers", "Games", "Kits and homebrew",
    "Test gear", "Power supplies", "Manuals", "Newsletters",
]

EXTENSIONS = (
    ["ZIP"] * 10 + ["TXT"] * 8 + ["EXE"] * 6 + ["ARJ"] * 5 + ["LZH"] * 4
    + ["DOC"] * 4 + ["COM"] * 3 + ["BIN"] * 3 + ["HEX"] * 3 + ["PAS"] * 2
    + ["C"] * 2 + ["BAS"] * 2 + ["GIF"] * 2 + ["JPG"] * 2 + ["PCX"] * 2
    + ["ASM"] * 2 + ["DAT"] * 2 + ["CFG"] + ["INF"] + ["ZOO"] + ["PAK"]
    + ["ARC"] + ["LST"] + ["H"] + ["BAT"] + [""] * 3
)
# Ten per cent of the names get ZIP; the rest share the other extensions.
ZIP_SHARE = 0.10
OTHER_EXTENSIONS = [e for e in EXTENSIONS if e != "ZIP"]

NAME_STEMS = (
    "PKT TNC KISS BAY NOS JNOS TCP NET ROSE FLEX LOG DX QSL CW RTTY SSTV "
    "FAX WX MAP ORB KEP TRK ANT YAGI QUAD COIL TUNE SWR PWR AMP KEY MODEM "
    "DRV SRC DOC MAN HLP TXT CFG BBS FBB MBX FWD GATE HF VHF UHF REP FREQ "
    "PROP SUN FLUX FILT SCH KIT RIG RX TX MIC PAD SER PAR"
).split()

BBS_NAMES = [
    "Q9BBS", "Q5ZZZ", "Q2DIG", "Q7NET", "Q3BOX", "Q8HUB", "Q4RAD", "Q6GW",
    "Q1NOD", "Q0SYS", "Q2MBX", "Q5FWD", "Q9ALT", "Q3LNK", "Q7RLY",
]
REGIONS = ["#NRW", "#BAY", "#SCO", "#NSW", "#ONT", "#CAL", "#TX", "#WAS"]
STATES = ["DEU", "GBR", "AUS", "CAN", "USA", "NLD", "FRA", "ITA"]
CONTINENTS = ["EU", "OC", "NA", "SA", "AS", "AF"]


def crlf_lines(lines):
    return b"".join(line.encode("latin-1") + CRLF for line in lines)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_sparse(path, size):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.ftruncate(fd, size)
    finally:
        os.close(fd)


def file_size(rng):
    """A file size from 0 to some megabytes, most of them small."""
    if rng.random() < 0.01:
        return 0
    return int(2.0 ** rng.uniform(6.0, 23.0))


def random_case(rng, text):
    pick = rng.random()
    if pick < 0.3:
        return text.upper()
    if pick < 0.55:
        return text.lower()
    if pick < 0.8:
        return text.title()
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in text)


class NameMaker:
    """Unique DOS names (unique after upper-casing) for one folder."""

    def __init__(self, rng):
        self.rng = rng
        self.taken = set()

    def make(self, extension=None):
        rng = self.rng
        while True:
            stem = rng.choice(NAME_STEMS)
            rest = 8 - len(stem)
            if rest > 0 and rng.random() < 0.8:
                tail_len = rng.randint(1, rest)
                tail = "".join(rng.choice("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_")
                               for _ in range(tail_len))
                stem += tail
            if extension is None:
                ext = "ZIP" if rng.random() < ZIP_SHARE else rng.choice(OTHER_EXTENSIONS)
            else:
                ext = extension
            name = stem + ("." + ext if ext else "")
            if name not in self.taken and name != "INDEX":
                self.taken.add(name)
                return name


def description(rng, phrase=None):
    words = [rng.choice(WORDS) for _ in range(rng.randint(3, 9))]
    if phrase is not None:
        words.insert(rng.randint(0, len(words)), random_case(rng, phrase))
    text = " ".join(words)
    style = rng.random()
    if style < 0.5:
        return text[0].upper() + text[1:]
    if style < 0.7:
        return text.upper()
    if style < 0.85:
        return text.title()
    return text


def index_line(rng, names, lower_names, phrase=None):
    name = names.make()
    if lower_names:
        name = name.lower()
    size = file_size(rng)
    date = "%02d-%02d-%04d" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(1988, 2003))
    return "%-13s %8d  %s  %s" % (name, size, date, description(rng, phrase))


def index_text(rng, area_name, title, target_bytes, rare_slots, common_rate, counts):
    """INDEX lines of one area until target_bytes are written.

    rare_slots: line numbers (0-based, counting generated file lines) that
    get the rare phrase.  counts is updated with the phrase lines written.
    """
    names = NameMaker(rng)
    lower_names = rng.random() < 0.3
    out = [
        "",
        "                %s - %s" % (area_name, title),
        "",
        "Filename        Size     Date      Description",
        "-" * 78,
    ]
    size = sum(len(l) + 2 for l in out)
    n = 0
    while size < target_bytes:
        if n in rare_slots:
            line = index_line(rng, names, lower_names, RARE_PHRASE)
            counts["rare"] += 1
        elif rng.random() < common_rate:
            line = index_line(rng, names, lower_names, COMMON_PHRASE)
            counts["common"] += 1
        else:
            line = index_line(rng, names, lower_names)
        out.append(line)
        size += len(line) + 2
        n += 1
        extra = rng.random()
        if extra < 0.08:
            more = " " * 34 + "| " + description(rng)
            out.append(more)
            size += len(more) + 2
        elif extra < 0.09:
            out.append("")
            size += 2
    counts["lines"] += len(out)
    return crlf_lines(out)


def estimated_lines(target_bytes):
    # A file line with its rare continuation averages about 80 bytes.
    return max(1, target_bytes // 80)


def call_sign(rng):
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return "Q%d%s" % (rng.randint(0, 9), "".join(rng.choice(letters) for _ in range(rng.randint(2, 3))))


def hierarchical_address(rng, bbs):
    return "%s.%s.%s.%s" % (bbs, rng.choice(REGIONS), rng.choice(STATES), rng.choice(CONTINENTS))


def request_message(rng, subject, bid):
    """One exported message: header, subject, routing lines, body, /EX."""
    call = call_sign(rng)
    lines = ["SP REQDIR < %s $%d_%s" % (call, bid, rng.choice(BBS_NAMES)), subject]
    hops = rng.choice([0, 1, 1, 2, 2, 2, 3, 4])
    for _ in range(hops):
        stamp = "%02d%02d%02d/%02d%02dZ" % (rng.randint(90, 99), rng.randint(1, 12),
                                           rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59))
        lines.append("R:%s @:%s" % (stamp, hierarchical_address(rng, rng.choice(BBS_NAMES))))
    if hops and rng.random() < 0.5:
        lines.append("")
    for _ in range(rng.choice([0, 1, 1, 2, 3])):
        lines.append(description(rng))
    if rng.random() < 0.1:
        lines.append("73 de " + call)
    lines.append(rng.choice(["/EX", "/EX", "/EX", "/ex"]))
    return lines


def catalogue_subject(rng, area_names):
    return rng.choice(["W", "w", "WHAT", "what", "", "W NOSUCH"])


def listing_subject(rng, area_names):
    area = rng.choice(area_names)
    return rng.choice([
        "W %s *.ZIP" % area, "w %s *.zip" % area.lower(), "W %s" % area,
        "W %s UPL" % area, "W %s *.TXT" % area, "W %s PKT*.*" % area,
    ])


def find_subject(rng, area_names):
    return rng.choice(["FIND " + RARE_PHRASE, "find " + RARE_PHRASE.lower(), "INDEX zeppelin"])


def info_subject(rng, area_names):
    return rng.choice(["I", "INFO", "info", "I PLEASE"])


def other_subject(rng, area_names):
    return rng.choice(["HELLO", "FINDER KISS", "SEND PKT.ZIP", "?", "X", "DIR", "LIST ALL"])


# Kinds of request in the mixed files, with their shares.
REQUEST_KINDS = [
    ("catalogue", 0.20, catalogue_subject),
    ("listing", 0.30, listing_subject),
    ("find", 0.15, find_subject),
    ("info", 0.15, info_subject),
    ("other", 0.20, other_subject),
]


def subject_of_mix(rng, area_names, kinds):
    """The subject of a request of a kind picked by the kinds' shares; the
    last kind's when rounding leaves the pick past all shares."""
    pick = rng.random()
    for _, share, subject in kinds:
        if pick < share:
            return subject(rng, area_names)
        pick -= share
    return kinds[-1][2](rng, area_names)


def mixed_subject(rng, area_names):
    return subject_of_mix(rng, area_names, REQUEST_KINDS)


def setup_file(reply_from, bbs_call, max_size, part_size, home, areas):
    """VANDCONF.CFG: settings on fixed lines, then the directory table."""
    lines = [reply_from, bbs_call, "", "", "", "", "", "", str(max_size), str(part_size),
             home, "", str(len(areas))]
    for name, path, desc in areas:
        lines.append("~ %s ~ %s ~ %s" % (name, path, desc))
    return crlf_lines(lines)


def write_installation(inst, areas, max_size, part_size, part_cfg, requests, rng):
    os.makedirs(os.path.join(inst, "pristine"), exist_ok=True)
    home = os.path.abspath(inst) + "/"
    write_bytes(os.path.join(inst, "VANDCONF.CFG"),
                setup_file("REQDIR", "Q9BBS", max_size, part_size, home, areas))
    write_bytes(os.path.join(inst, "VANDPART.CFG"), crlf_lines(part_cfg))
    write_bytes(os.path.join(inst, "VANDREL.TRL"), crlf_lines([
        "Vandrel directory service at Q9BBS - send W for the catalogue,",
        "W AREA for a listing, FIND words to search, I for information.",
    ]))
    rotate = crlf_lines([" 2      "] + [
        "Tip of the day #%d: %s" % (i, description(rng)) for i in range(1, 13)
    ])
    write_bytes(os.path.join(inst, "ROTATE.TRL"), rotate)
    write_bytes(os.path.join(inst, "pristine", "ROTATE.TRL"), rotate)
    write_bytes(os.path.join(inst, "LIST.TRL"), crlf_lines([
        "Send W AREA to list an area, W AREA *.ZIP for the ZIP files of it.",
    ]))
    write_bytes(os.path.join(inst, "WHAT.TRL"), crlf_lines([
        "Files are sent by the file server: send to REQFIL@Q9BBS, subject D AREA NAME.",
    ]))
    write_bytes(os.path.join(inst, "VANDREL.REP"), crlf_lines(
        ["Information from the sysop of Q9BBS", ""]
        + [description(rng) for _ in range(30)]
        + ["", "73, the sysop"]))
    for name, messages in requests.items():
        with open(os.path.join(inst, "pristine", name), "wb") as f:
            for lines in messages:
                f.write(crlf_lines(lines))


def build_search(root, rng, scale, counts):
    area_dir = os.path.join(root, "areas")
    total = int(200 * 1000 * 1000 * scale)
    per_area = total // 50
    # About twenty rare lines in all, spread over the areas.
    lines_per_area = estimated_lines(per_area)
    rare = {}
    for _ in range(20):
        a = rng.randrange(50)
        rare.setdefault(a, set()).add(rng.randrange(lines_per_area))
    areas = []
    for a in range(50):
        name = "AREA%02d" % (a + 1)
        path = os.path.join(area_dir, name)
        os.makedirs(path, exist_ok=True)
        title = TITLES[a % len(TITLES)]
        write_bytes(os.path.join(path, "INDEX"),
                    index_text(rng, name, title, per_area, rare.get(a, set()), COMMON_RATE, counts))
        names = NameMaker(rng)
        for _ in range(10):
            make_sparse(os.path.join(path, names.make()), file_size(rng))
        areas.append((name, os.path.abspath(path) + "/", title))
    counts["index_bytes"] = sum(
        os.path.getsize(os.path.join(area_dir, n, "INDEX")) for n, _, _ in areas)
    inst = os.path.join(root, "search")
    requests = {
        "find-rare.in": [request_message(rng, "FIND " + RARE_PHRASE.lower(), 1001)],
        "find-common.in": [request_message(rng, "FIND " + COMMON_PHRASE, 1002)],
    }
    write_installation(inst, areas, 100000000, 5000,
                       ["; part sizes by destination", "#NRW. 3000", ".EU 2500", "LOCAL 5000"],
                       requests, rng)


def build_listing(root, rng, scale, counts):
    folder = os.path.join(root, "files100k")
    os.makedirs(folder, exist_ok=True)
    names = NameMaker(rng)
    count = max(10, int(100000 * scale))
    zips = 0
    for _ in range(count):
        name = names.make()
        zips += name.endswith(".ZIP")
        pick = rng.random()
        if pick < 0.10:
            name = name.lower()
        elif pick < 0.15:
            name = random_case(rng, name)
        make_sparse(os.path.join(folder, name), file_size(rng))
    # Entries the listing passes over: names that are no DOS names,
    # hidden files, and folders (some named like ZIP files).
    odd = max(5, count // 100)
    for i in range(odd):
        long_name = rng.choice([
            "Packet Radio Manual %d.zip", "firmware-update-%d.zip", "verylongname%d.zip",
            "notes.%d.zip", "archive%d.tar.gz", "name%d.zipx", "a+b%d.zip", "sp ace%d.zip",
        ]) % i
        make_sparse(os.path.join(folder, long_name), file_size(rng))
        if i % 5 == 0:
            make_sparse(os.path.join(folder, ".hidden%d.zip" % i), file_size(rng))
    make_sparse(os.path.join(folder, ".ZIP"), 100)
    for sub in ["UPL", "OLD.ZIP", "ARCHIVE", "TMP.ZIP", "PRIVATE"]:
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        for _ in range(3):
            make_sparse(os.path.join(folder, sub, names.make("ZIP")), file_size(rng))
    counts["dir_files"] = count
    counts["dir_zips"] = zips
    counts["dir_passed_over"] = odd + odd // 5 + 1 + 5
    inst = os.path.join(root, "listing")
    areas = [("BIGDIR", os.path.abspath(folder) + "/", "One hundred thousand files")]
    requests = {"list-zip.in": [request_message(rng, "W BIGDIR *.ZIP", 2001)]}
    write_installation(inst, areas, 4000000, 5000, ["; part sizes by destination", "LOCAL 5000"],
                       requests, rng)


def small_area(rng, folder, name, title, files, upl_files, index_bytes, rare, rare_within):
    """A small area: sparse files (their count drawn from the range
    `files`), an UPL folder (`upl_files`) and an INDEX of about
    `index_bytes` (a range), the rare phrase on one of its first
    `rare_within` lines when `rare`. Returns the folder and the number of
    INDEX lines."""
    path = os.path.join(folder, name)
    # Files of an earlier generation (another seed or scale) would stay in
    # the listings: the area is written afresh.
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(os.path.join(path, "UPL"), exist_ok=True)
    names = NameMaker(rng)
    for _ in range(rng.randint(*files)):
        make_sparse(os.path.join(path, names.make()), file_size(rng))
    for _ in range(rng.randint(*upl_files)):
        make_sparse(os.path.join(path, "UPL", names.make()), file_size(rng))
    scratch = {"rare": 0, "common": 0, "lines": 0}
    target = rng.randint(*index_bytes)
    rare_slots = {rng.randrange(rare_within)} if rare else set()
    write_bytes(os.path.join(path, "INDEX"),
                index_text(rng, name, title, target, rare_slots, 0.01, scratch))
    return path, scratch["lines"]


def mixed_request_files(rng, scale, counts, count_key, subject, first_number):
    """The two mixed request files of a loop installation, 10,000 and 100,000
    messages at full scale, each message's subject from `subject()`."""
    requests = {}
    for label, n in (("mixed-10k.in", 10000), ("mixed-100k.in", 100000)):
        n = max(10, int(n * scale))
        requests[label] = [request_message(rng, subject(), first_number + i) for i in range(n)]
        counts[count_key + label] = n
    return requests


def build_loop(root, rng, scale, counts):
    small = os.path.join(root, "small")
    areas = []
    for a in range(12):
        name = "S%02d" % (a + 1)
        path, _ = small_area(rng, small, name, TITLES[a], (20, 80), (0, 6), (4000, 12000),
                             a % 4 == 0, 60)
        areas.append((name, os.path.abspath(path) + "/", TITLES[a]))
    area_names = [a[0] for a in areas]
    requests = mixed_request_files(rng, scale, counts, "messages_",
                                   lambda: mixed_subject(rng, area_names), 3000)
    write_installation(os.path.join(root, "loop"), areas, 200000, 2500, [
        "; part sizes by destination",
        "#NRW. 3000",
        "#BAY. 3000 HOLD",
        ".EU 2500 *2",
        "Q9BBS 2000",
        "LOCAL 5000",
    ], requests, rng)
    # One file per kind of request, so that each kind's cost per message
    # can be set against the floor on its own.
    n = max(10, int(10000 * scale))
    for kind, _, subject in REQUEST_KINDS:
        name = "kind-%s.in" % kind
        with open(os.path.join(root, "loop", "pristine", name), "wb") as f:
            for i in range(n):
                f.write(crlf_lines(request_message(rng, subject(rng, area_names), 5000 + i)))
        counts["messages_" + name] = n


def invalid_area_subject(rng, area_names):
    return rng.choice(["W NOSUCH", "W AREA99 *.ZIP", "w old", "W M51", "W %s0" % rng.choice(area_names)])


# The mix of the many-areas installation: a third listings, a fifth
# information, a fifth not recognized, a tenth FIND over every INDEX file,
# the rest catalogue requests and listings of areas that do not exist.
MANY_AREA_KINDS = [
    ("listing", 1.0 / 3, listing_subject),
    ("info", 0.20, info_subject),
    ("other", 0.20, other_subject),
    ("find", 0.10, find_subject),
    ("catalogue", 1.0 / 15, catalogue_subject),
    ("invalid", 1.0 / 15, invalid_area_subject),
]


def many_areas_subject(rng, area_names):
    return subject_of_mix(rng, area_names, MANY_AREA_KINDS)


def build_many_areas(root, rng, scale, counts, install, folder, count_key, respelled):
    """An installation on fifty small areas of its own (FOLDER/M01..M50,
    INDEX files of about forty lines, 2,000 in all) with the loop50 mix of
    requests. With `respelled` the areas' folders and files are spelled in
    lower and mixed case (the setup file names them in upper case)."""
    many = os.path.join(root, folder)
    areas = []
    for a in range(50):
        name = "M%02d" % (a + 1)
        path, lines = small_area(rng, many, name, TITLES[a % len(TITLES)], (5, 40), (0, 4),
                                 (1700, 3900), a % 10 == 0, 30)
        if respelled:
            respell(rng, path, {"INDEX", "UPL"})
            # The folder itself in lower case (its name has one letter only).
            lower = os.path.join(many, name.lower())
            shutil.rmtree(lower, ignore_errors=True)
            os.rename(path, lower)
        else:
            counts["many_index_lines"] = counts.get("many_index_lines", 0) + lines
        areas.append((name, os.path.abspath(path) + "/", TITLES[a % len(TITLES)]))
    area_names = [a[0] for a in areas]
    requests = mixed_request_files(rng, scale, counts, count_key,
                                   lambda: many_areas_subject(rng, area_names), 7000)
    write_installation(os.path.join(root, install), areas, 50000, 5000, [
        "; part sizes by destination",
        "#NRW. 3000",
        "#BAY. 3000 HOLD",
        ".EU 2500 *2",
        "LOCAL 5000",
    ], requests, rng)


def build_loop50(root, rng, scale, counts):
    build_many_areas(root, rng, scale, counts, "loop50", "many", "messages_loop50_", False)


def respell(rng, path, upper_names):
    """Gives the entries of an area folder the spellings of files copied from
    a Unix machine: INDEX and UPL in lower case, the others each in lower,
    title or mixed case (never all upper), the folders below likewise."""
    for name in sorted(os.listdir(path)):
        full = os.path.join(path, name)
        if os.path.isdir(full):
            respell(rng, full, upper_names)
        if name in upper_names:
            new = name.lower()
        else:
            new = random_case(rng, name)
            if new == name.upper():
                new = name.lower()
        os.rename(full, os.path.join(path, new))


def build_loop50_mixed(root, rng, scale, counts):
    """loop50mixed/: the loop50 mix on fifty areas spelled in lower and
    mixed case (many-mixed/m01..m50)."""
    build_many_areas(root, rng, scale, counts, "loop50mixed", "many-mixed",
                     "messages_loop50mixed_", True)


def all_calls():
    """Every call sign the requests may come from (Q, a digit, two or three
    letters), in a fixed order."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for digit in range(10):
        for a in letters:
            for b in letters:
                yield "Q%d%s%s" % (digit, a, b)
                for c in letters:
                    yield "Q%d%s%s%s" % (digit, a, b, c)


def build_callbook(root, rng, scale, counts):
    """callbook/calls.csv: a million call signs with names; nine in ten of
    the calls the requests come from are in it, the rest are calls of
    four letters that no request uses."""
    folder = os.path.join(root, "callbook")
    os.makedirs(folder, exist_ok=True)
    total = max(1000, int(1000000 * scale))
    firsts = ("Anna Bert Carl Dora Emil Fritz Gerd Hans Ilse Jan Karl Lena Max Nina Otto Paul "
              "Rosa Sven Tina Uwe Vera Walt Xaver Yann Zoe Alexander Bartholomew").split()
    written = 0
    with open(os.path.join(folder, "calls.csv"), "w", newline="") as f:
        f.write("call,name\n")
        for call in all_calls():
            if rng.random() < 0.9 and written < total:
                f.write("%s,%s\n" % (call, rng.choice(firsts)))
                written += 1
        letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        i = 0
        while written < total:
            n = i
            tail = ""
            for _ in range(4):
                tail += letters[n % 26]
                n //= 26
            f.write("Q%d%s,%s\n" % (n % 10, tail, rng.choice(firsts)))
            written += 1
            i += 1
    counts["callbook_calls"] = written


PARTS = ["search", "listing", "loop", "loop50", "callbook", "loop50mixed"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out", help="folder to write (outside the source tree)")
    parser.add_argument("--seed", type=int, default=1995)
    parser.add_argument("--scale", type=float, default=1.0,
                        help="fraction of the full size (1.0: 200 MB of INDEX, 100,000 files)")
    parser.add_argument("--only", choices=PARTS, action="append",
                        help="build only these parts (default: all)")
    args = parser.parse_args()
    if args.scale <= 0:
        parser.error("--scale must be greater than 0")
    root = os.path.abspath(args.out)
    os.makedirs(root, exist_ok=True)
    parts = args.only or PARTS
    counts = {"rare": 0, "common": 0, "lines": 0}
    builders = {"search": build_search, "listing": build_listing, "loop": build_loop,
                "loop50": build_loop50, "callbook": build_callbook,
                "loop50mixed": build_loop50_mixed}
    for index, part in enumerate(PARTS):
        if part in parts:
            # One generator per part, so a part's bytes do not depend on
            # which other parts are built.
            builders[part](root, random.Random(args.seed * 10 + index), args.scale, counts)
            print("gen_data: %s written" % part, file=sys.stderr)
    manifest = os.path.join(root, "manifest.txt")
    old = {}
    if os.path.exists(manifest):
        with open(manifest) as f:
            old = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    new = {"seed": str(args.seed), "scale": str(args.scale),
           "rare_phrase": RARE_PHRASE, "common_phrase": COMMON_PHRASE}
    if "search" in parts:
        new.update(rare_lines=str(counts["rare"]), common_lines=str(counts["common"]),
                   index_lines=str(counts["lines"]), index_bytes=str(counts["index_bytes"]))
    for key in counts:
        if key.startswith(("dir_", "messages_", "many_", "callbook_")):
            new[key] = str(counts[key])
    old.update(new)
    with open(manifest, "w") as f:
        for key, value in old.items():
            f.write("%s=%s\n" % (key, value))


if __name__ == "__main__":
    main()
