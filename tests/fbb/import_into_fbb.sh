#!/usr/bin/env bash
# Has the real fbb BBS daemon (xfbbd) import reply files, as the BBS takes
# them over from Vandrel, and reads its message store back.
#
#   import_into_fbb.sh FILE...
#
# The files are appended, whole, to the import file of a throwaway fbb tree
# in test mode (no radio, no sockets); the daemon runs until it has taken the
# import file and stored what it will. Every message of the files (a header
# line "SP ..." to its "/EX" line) must then be stored, in order, as a private
# message with the address, sender, title and body it was written with.
# The daemon takes some twenty messages a second, mostly waiting: long files
# are shared out, in runs of whole messages, among several trees and daemons
# at once (at most VANDREL_FBB_DAEMONS, 32 when unset), each of which must
# store its share.
# Prints one line
#
#   messages N stored S rejected R differing D
#
# (rejected: messages of the files that the BBS did not store; differing:
# stored ones that are not what the file says) and exits 0 only when every
# message was stored as written. Prints SKIPPED (exit 0) when fbb cannot be had.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: import_into_fbb.sh FILE..." >&2; exit 2; }
source "$(dirname "${BASH_SOURCE[0]}")/fbb_tree.sh"
find_xfbbd
command -v python3 >/dev/null || { echo "SKIPPED: python3, which reads the BBS's store, is not installed"; exit 0; }

files=()
for f in "$@"; do files+=("$(readlink -f -- "$f")"); done
work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-fbb-import.XXXXXX")
daemons=()
cleanup() {
    local pid
    for pid in "${daemons[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${daemons[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    daemons=()
    if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The tree of the fbb tests, without a server: the BBS only imports here.

# "share N TREE...": writes into each tree's "written" its run of whole
# messages of the files (a header line "SP ..." to its "/EX" line, the lines
# between messages with them). "compare TREE...": reads each tree's store
# (data/dirmes.sys: 222-byte records after a first copy; strings end with a
# NUL, the number is 8 bytes little-endian; the body in mail/mailD/m_NNNNNN.mes)
# and compares it with the messages of its "written", in order.
# The BBS's own notes to its sysop are passed over.
messages() {
    python3 - "$@" <<'END'
import os, struct, sys

def split(data):
    """The messages of a CR LF file: (bytes from the end of the one before, header, subject, body)."""
    lines = data.split(b"\r\n")
    out, i, start, at = [], 0, 0, 0
    offsets = []
    for line in lines:
        offsets.append(at)
        at += len(line) + 2
    while i < len(lines):
        if not lines[i].startswith(b"SP "):
            i += 1
            continue
        header, subject, body, j = lines[i], lines[i + 1] if i + 1 < len(lines) else b"", [], i + 2
        while j < len(lines) and lines[j] != b"/EX":
            body.append(lines[j] + b"\r\n")
            j += 1
        end = min(offsets[j] + 5, len(data)) if j < len(lines) else len(data)
        out.append((data[start:end], header, subject, b"".join(body)))
        start, i = end, j + 1
    return out

def text(record, at, size):
    return record[at:at + size].split(b"\0", 1)[0].decode("latin-1")

if sys.argv[1] == "share":
    n, trees, files = int(sys.argv[2]), sys.argv[3:3 + int(sys.argv[2])], sys.argv[3 + int(sys.argv[2]):]
    data = b"".join(open(f, "rb").read() for f in files)
    found = split(data)
    for k, tree in enumerate(trees):
        part = found[len(found) * k // n:len(found) * (k + 1) // n]
        open(os.path.join(tree, "written"), "wb").write(b"".join(m[0] for m in part))
    sys.exit(0)

total = stored_total = differing = 0
for tree in sys.argv[2:]:
    written = split(open(os.path.join(tree, "written"), "rb").read())
    path = os.path.join(tree, "data", "dirmes.sys")
    data = open(path, "rb").read() if os.path.exists(path) else b""
    stored = []
    for at in range(222, len(data) - 221, 222):
        r = data[at:at + 222]
        # The BBS's own notes to its sysop ("*** UNKNOWN ROUTE ***" for a
        # home it has no route to) are none of the files' messages.
        if r[0] != 0 and not (text(r, 74, 7) == "Q9BBS" and text(r, 81, 7) == "Q9SYS"):
            stored.append((struct.unpack_from("<Q", r, 2)[0], chr(r[0]) + chr(r[1]), text(r, 33, 41),
                           text(r, 74, 7), text(r, 81, 7), text(r, 101, 61)))
    total += len(written)
    stored_total += len(stored)
    differing += max(0, len(stored) - len(written))
    for n, (w, s) in enumerate(zip(written, stored)):
        number, kind, via, sender, to, title = s
        address, _, w_sender = w[1][3:].decode("latin-1").partition(" < ")
        w_to, _, w_via = address.partition("@")
        w_via = w_via.upper()
        wrong = []
        if kind != "PN": wrong.append("type/status " + kind)
        if to != w_to: wrong.append("to %r, written %r" % (to, w_to))
        if sender != w_sender.split()[0]: wrong.append("from %r, written %r" % (sender, w_sender))
        if title != w[2].decode("latin-1")[:60]: wrong.append("title %r, written %r" % (title, w[2][:60]))
        # The BBS completes the route of a BBS it knows (Q7HOME becomes
        # Q7HOME.#RGN.ST.CTY) and drops one to itself.
        if not (via == w_via or (w_via and via.startswith(w_via + ".")) or
                (via == "" and w_via.split(".")[0] == "Q9BBS")):
            wrong.append("via %r, written %r" % (via, w_via))
        body = os.path.join(tree, "mail", "mail%d" % (number % 10), "m_%06d.mes" % number)
        if not os.path.exists(body) or open(body, "rb").read() != w[3]:
            wrong.append("its body differs")
        if wrong:
            differing += 1
            if differing <= 5:
                print("%s, message %d (stored #%d): %s" % (os.path.basename(tree), n + 1, number, "; ".join(wrong)))
print("messages %d stored %d rejected %d differing %d" %
      (total, stored_total, max(0, total - stored_total), differing))
sys.exit(0 if differing == 0 and stored_total == total else 1)
END
}

count=$(cat "${files[@]}" | tr -d '\r' | grep -c '^/EX$')
n=$(( (count + 399) / 400 ))
limit=${VANDREL_FBB_DAEMONS:-32}
[ "$n" -le "$limit" ] || n=$limit
[ "$n" -ge 1 ] || n=1
trees=()
for ((k = 0; k < n; k++)); do trees+=("$work/fbb$k"); make_bbs "$work/fbb$k"; done
messages share "$n" "${trees[@]}" "${files[@]}" || { echo "FAIL: cannot read ${files[*]}"; exit 1; }

# Each daemon asks "Creating file ... (Y/N) ?" for each file of a fresh tree
# and takes all input there is at each question; at the end of its input it
# asks again forever, so the answers come from yes (which ends with it).
# (The daemon waits for its children as it ends: yes must not be one.)
for b in "${trees[@]}"; do
    cp "$b/written" "$b/import/mail.in"
    cd "$b" || exit 1
    yes Y 2>/dev/null | FBBCONF="$b/fbb.conf" "$xfbbd" -n > xfbbd.log 2>&1 &
    daemons+=($!)
    cd - > /dev/null || exit 1
done

# Done once every import file is taken and no store has grown for two
# seconds: a store that grows is given time without a fixed end, one that
# stands still for a minute with its import file not taken is given up.
stores_size() { cat "${trees[@]/%//data/dirmes.sys}" 2>/dev/null | wc -c; }
last=-1 grew=$SECONDS
while :; do
    sleep 0.5
    for k in "${!daemons[@]}"; do
        kill -0 "${daemons[$k]}" 2>/dev/null ||
            { tail -n 20 "${trees[$k]}/xfbbd.log"; echo "FAIL: a BBS daemon ended by itself"; exit 1; }
    done
    size=$(stores_size)
    if [ "$size" -ne "$last" ]; then last=$size grew=$SECONDS; fi
    waiting=$(ls "${trees[@]/%//import/mail.in}" 2>/dev/null | wc -l)
    if [ "$waiting" -eq 0 ] && [ $((SECONDS - grew)) -ge 2 ]; then break; fi
    if [ $((SECONDS - grew)) -ge 60 ]; then echo "the BBS stopped importing with $waiting import files not taken"; break; fi
done
for pid in "${daemons[@]}"; do kill -TERM "$pid" 2>/dev/null; done
for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null; done
daemons=()
messages compare "${trees[@]}"
