#!/usr/bin/env bash
# End-to-end test of Vandrel as a server of the real fbb BBS daemon (xfbbd).
#
#   run_fbb_e2e.sh VANDREL_EXE
#
# Builds a throwaway fbb tree in test mode (no radio, no sockets) with
# examples/fbb/vandrel-fbb as server REQDIR, feeds request messages through
# the BBS's import file, lets the BBS run the server, and reads the BBS's
# message store back: every reply Vandrel wrote must be stored as a private
# message from REQDIR, addressed and titled as written, with its body.
# Two more requests arrive while a run is under way and must be answered too,
# and the installation starts with a reply file that a killed run left torn:
# the first run mends it, and the BBS stores every message of it as its own.
# Then the wrapper is run by hand: two runs at once, a run that finds the
# BBS's import lock taken, runs that keep a request, config files, and a run
# that meets a vandrel stopped with SIGSTOP.  Prints SKIPPED (exit 0) when
# fbb cannot be had.
set -uo pipefail

vandrel=${1:?usage: run_fbb_e2e.sh VANDREL_EXE}
vandrel=$(readlink -f -- "$vandrel")
here=$(cd "$(dirname "$0")" && pwd)
wrapper=$(readlink -f -- "$here/../../examples/fbb/vandrel-fbb")

# XFBBD names another daemon binary (or a missing one, to try the skip).
source "$(dirname "${BASH_SOURCE[0]}")/fbb_tree.sh"
find_xfbbd
# The kills at a chosen write of a reply are injected with strace.
if ! command -v strace >/dev/null; then
    echo "SKIPPED: strace, with which the test kills vandrel in the middle of a reply, is not installed"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-fbb-e2e.XXXXXX")
# A callbook folder of the test's own, holding none: a callbookd that serves
# this machine's default folder must not answer the runs the BBS starts.
export SAMAPI_DIR="$work/no-callbook"
daemon_pid=
failures=0

cleanup() {
    touch "$work/hooks/go" 2>/dev/null   # release a test double that waits
    if [ -n "$daemon_pid" ]; then stop_daemon; fi
    wait 2>/dev/null
    if [ "$failures" -eq 0 ] || [ -z "${KEEP_WORK:-}" ]; then rm -rf "$work"; else echo "kept $work"; fi
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
die() { echo "FAIL: $*"; failures=$((failures + 1)); exit 1; }

stop_daemon() {
    kill -TERM "$daemon_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$daemon_pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$daemon_pid" 2>/dev/null
    wait "$daemon_pid" 2>/dev/null
    daemon_pid=
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
    local limit=$(( $1 * 5 )); shift
    for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.2; done
    return 1
}

# feed FILE < MESSAGES: append whole messages to an import file while
# holding its lock, as every writer of the BBS's import file must.
feed() {
    local file=$1 lock=${1%.*}.lck text
    text=$(cat; echo .)   # read it all first; the dot keeps the last line end
    until ( set -C; : > "$lock" ) 2>/dev/null; do sleep 0.1; done
    printf '%s' "${text%.}" >> "$file"
    rm -f "$lock"
}

# --- the Vandrel installation ------------------------------------------------
make_installation() {
    local d=$1
    mkdir -p "$d/home" "$d/areas/docs" "$d/areas/packet"
    printf '%s\r\n' REQDIR Q9BBS '' '' '' '' '' '' 50000 300 home/ '' 2 \
        '~ DOCS ~ areas/docs/ ~ Manuals and guides' \
        '~ PACKET ~ areas/packet/ ~ Packet radio software and a description long enough to pass the BBS line width' \
        > "$d/VANDCONF.CFG"
    local i
    for i in $(seq -w 1 30); do printf 'guide %s\r\n' "$i" > "$d/areas/docs/GUIDE$i.TXT"; done
    printf 'x\r\n' > "$d/areas/packet/KISS.ZIP"
    printf '%s\r\n' 'KISS.ZIP     A KISS driver for packet radio modems' \
        'NODES.TXT    List of nodes' \
        'BIGLINE.TXT  Packet radio: a very long index line that runs well past the eighty characters of one line' \
        > "$d/areas/packet/INDEX"
    printf '%s\r\n' 'This BBS answers directory requests.' 'Send W for the list of databases.' \
        > "$d/home/VANDREL.REP"
}

# The wrapper runs this test double in place of vandrel: it runs the real
# program and keeps a copy of every reply it wrote.  When hooks/slow exists
# it first signals hooks/running and waits for hooks/go.  Only what this run
# added to REQDIR.OUT is kept, since a reply file left by an earlier run
# goes out with this one: what it holds once vandrel --mend has cut back a
# torn reply of its own.
make_double() {
    mkdir -p "$work/hooks"
    cat > "$work/vandrel-double" <<EOF
#!/bin/sh
if [ -e "$work/hooks/slow" ]; then
    rm -f "$work/hooks/slow"; : > "$work/hooks/running"
    n=0; while [ ! -e "$work/hooks/go" ] && [ \$n -lt 300 ]; do sleep 0.1; n=\$((n + 1)); done
fi
[ \$# -eq 0 ] || exec "$vandrel" "\$@"  # a command word (--mend)
before=0
if [ -f REQDIR.OUT ]; then
    "$vandrel" --mend > /dev/null
    before=\$(wc -c < REQDIR.OUT)
fi
"$vandrel" "\$@"; rc=\$?
[ -f REQDIR.OUT ] && tail -c +\$((before + 1)) REQDIR.OUT >> "$work/written"
exit \$rc
EOF
    chmod +x "$work/vandrel-double"
}

# --- the BBS ---------------------------------------------------------------------

# --- reading the BBS's message store ------------------------------------------
# Prints one line per stored message: number|type|status|to|via|from|title.
# data/dirmes.sys holds 222-byte records (record 0 is a copy); strings end
# with a NUL, numbers are 8-byte little-endian.
store_records() {
    local f=$1/data/dirmes.sys size n r
    [ -f "$f" ] || return 0
    size=$(stat -c %s "$f")
    for ((r = 1; r < size / 222; r++)); do
        local base=$((r * 222))
        field() { dd if="$f" bs=1 skip=$((base + $1)) count="$2" 2>/dev/null | tr '\0' '\n' | head -n 1; }
        [ "$(field 0 1)" = "" ] && continue
        n=$(od -An -t u8 -j $((base + 2)) -N 8 "$f" | tr -d ' ')
        printf '%s|%s|%s|%s|%s|%s|%s\n' "$n" "$(field 0 1)" "$(field 1 1)" "$(field 81 7)" \
            "$(field 33 41)" "$(field 74 7)" "$(field 101 61)"
    done
}
body_file() { printf '%s/mail/mail%d/m_%06d.mes' "$1" $(($2 % 10)) "$2"; }

# The replies Vandrel wrote, one per line: to|via|from|subject|index of the
# first body line|number of body lines, from the CR LF file $work/written.
written_messages() {
    LC_ALL=C awk '
        { sub(/\r$/, "") }
        !inmsg && /^SP / {
            hdr = substr($0, 4); split(hdr, p, " < "); to = p[1]; from = p[2]; via = ""
            if (index(to, "@")) { via = substr(to, index(to, "@") + 1); to = substr(to, 1, index(to, "@") - 1) }
            inmsg = 1; state = "subject"; next
        }
        inmsg && state == "subject" { subj = $0; state = "body"; first = NR + 1; next }
        inmsg && /^\/EX$/ { print to "|" via "|" from "|" subj "|" first "|" (NR - first); inmsg = 0 }
    ' "$work/written"
}

# Compares every reply written with the BBS's stored messages from REQDIR,
# in order.  Prints the number of replies compared.
check_store() {
    local bbs=$1 stored written i=0
    mapfile -t stored < <(store_records "$bbs" | awk -F'|' '$6 == "REQDIR"')
    mapfile -t written < <(written_messages)
    [ "${#written[@]}" -gt 0 ] || fail "Vandrel wrote no reply"
    [ "${#stored[@]}" -eq "${#written[@]}" ] ||
        fail "the BBS stores ${#stored[@]} messages from REQDIR, Vandrel wrote ${#written[@]}"
    for ((i = 0; i < ${#written[@]} && i < ${#stored[@]}; i++)); do
        IFS='|' read -r w_to w_via w_from w_subj w_first w_count <<< "${written[$i]}"
        IFS='|' read -r s_num s_type s_status s_to s_via s_from s_title <<< "${stored[$i]}"
        local row="reply $((i + 1)) '$w_subj' to $w_to@$w_via (stored #$s_num)"
        [ "$s_type$s_status" = "PN" ] || fail "$row: type/status $s_type$s_status, want PN"
        [ "$s_to" = "$w_to" ] || fail "$row: stored to '$s_to'"
        # The BBS stores the route upper-cased and completes the address of a
        # BBS it knows (Q7HOME becomes Q7HOME.#RGN.ST.CTY).
        [[ "$s_via" == "${w_via^^}" || ( -n "$w_via" && "$s_via" == "${w_via^^}".* ) ]] ||
            fail "$row: stored via '$s_via'"
        [ "$s_from" = "$w_from" ] || fail "$row: stored from '$s_from'"
        [ "$s_title" = "${w_subj:0:60}" ] || fail "$row: stored title '$s_title'"
        if ! cmp -s <(sed -n "${w_first},$((w_first + w_count - 1))p" "$work/written") "$(body_file "$bbs" "$s_num")"; then
            fail "$row: stored body differs"
            diff <(sed -n "${w_first},$((w_first + w_count - 1))p" "$work/written" | cat -A) \
                 <(cat -A "$(body_file "$bbs" "$s_num")") | head -n 10
        fi
    done
}

# Each request must have got the reply it asks for: CALL|VIA/TITLE|... lists
# the stored replies to CALL in order.
check_titles() {
    local bbs=$1; shift
    local -a rows; mapfile -t rows < <(store_records "$bbs" | awk -F'|' '$6 == "REQDIR"')
    local expected call want got
    for expected in "$@"; do
        call=${expected%%|*}; want=${expected#*|}
        got=$(printf '%s\n' "${rows[@]}" | awk -F'|' -v c="$call" '$4 == c { printf "%s|", $5 "/" $7 }')
        [ "$got" = "$want" ] || fail "replies to $call: got '$got', want '$want'"
    done
}

msg() {  # msg CALL SUBJECT [HOME]: one request message to REQDIR
    local r=''
    [ -n "${3:-}" ] && r="R:261223/0900Z @:$3\r\n"
    printf "SP REQDIR < %s \$%s_Q1BBS\r\n%s\r\n${r}\r\nPlease answer.\r\n/EX\r\n" "$1" "$1" "$2"
}

# ================================================================================
# 1. Through the BBS: five requests waiting at start-up, two more arriving
#    while the first run is under way.
bbs=$work/fbb
make_installation "$work/vandrel"
make_double
make_bbs "$bbs" "$wrapper"
cat > "$work/vandrel-fbb.conf" <<EOF
# settings for this test
VANDREL_HOME=$work/vandrel
VANDREL_EXE=$work/vandrel-double
FBB_IMPORT=$bbs/import/mail.in
VANDREL_FBB_WAIT=60
EOF

# What a run killed in the middle of a reply leaves: the requests kept in
# REQDIR.IN, the run journal naming the reply under way (here the listing
# of three parts to Q0CUT) open, and the reply file cut inside it, as a kill
# between two pages of its write leaves it. The run is killed as it is about
# to write that reply, and half of it put into the file.
for nth in $(seq 1 200); do
    rm -f "$work/vandrel/REQDIR.OUT" "$work/vandrel/VANDREL.JNL"
    (cd "$work/vandrel" && { msg Q0OLD 'I' Q7HOME; msg Q0CUT 'w docs' Q8HOME.#RGN.ST.CTY; } > REQDIR.IN &&
        "$here/../support/killed_vandrel.sh" "$vandrel" "$nth" < /dev/null > /dev/null 2>&1)
    line=$(tr -d '\000' < "$work/vandrel/VANDREL.JNL" 2>/dev/null | awk '
        /^sequence / { s = $2 + 0; r = "" }
        /^reply / { r = $0 }
        /^end / { if (s >= best) { best = s; latest = r } }
        END { if (latest ~ / open REQDIR.OUT$/) print latest }')
    set -- $line
    if [ -n "$line" ] && [ "$2" -gt 0 ] && [ "$(wc -c < "$work/vandrel/REQDIR.OUT")" -lt $(($2 + $3)) ]; then break; fi
    line=
done
[ -n "$line" ] || die "no kill left the listing to Q0CUT open in the journal"
whole=$2
torn=$(($(wc -c < "$work/vandrel/REQDIR.OUT") - whole))
head -c "$whole" "$work/vandrel/REQDIR.OUT" > "$work/written"  # it reaches the BBS too

{
    msg Q1AAA 'W' Q7HOME.#RGN.ST.CTY
    msg Q2BBB 'w docs' Q8HOME.#RGN.ST.CTY
    msg Q3CCC 'FIND packet radio' Q7HOME.#RGN.ST.CTY
    msg Q4DDD 'I' Q7HOME
    msg Q5EEE 'hello there' Q8HOME.#RGN.ST.CTY
} | feed "$bbs/import/mail.in"
: > "$work/hooks/slow"

# The daemon asks "Creating file ... (Y/N) ?" for each file of a fresh tree
# and takes all input there is at each question; at the end of its input it
# asks again forever, so the answers come from yes (which ends with it).
cd "$bbs" || die "no $bbs"
yes Y 2>/dev/null | FBBCONF="$bbs/fbb.conf" VANDREL_FBB_CONF="$work/vandrel-fbb.conf" \
    "$xfbbd" -n > "$bbs/xfbbd.log" 2>&1 &
daemon_pid=$!
cd - >/dev/null || die "cannot go back"

if ! wait_for 60 test -e "$work/hooks/running"; then
    tail -n 20 "$bbs/xfbbd.log"
    die "the BBS never ran the server, or the server never ran vandrel"
fi
{ msg Q6FFF 'W PACKET' Q7HOME.#RGN.ST.CTY; msg Q7GGG 'index RADIO'; } | feed "$bbs/import/mail.in"
: > "$work/hooks/go"

first_parts() { written_messages | grep -vc '|Vandpart #'; }
stored_count() { store_records "$bbs" | awk -F'|' '$6 == "REQDIR"' | wc -l; }
all_stored() {
    [ ! -e "$bbs/import/mail.in" ] && [ "$(first_parts)" -eq 9 ] &&
        [ "$(stored_count)" -eq "$(written_messages | wc -l)" ]
}
wait_for 120 all_stored || fail "not every request was answered and stored in time: $(first_parts) answered, $(stored_count) stored"
kill -0 "$daemon_pid" 2>/dev/null || fail "the BBS daemon ended by itself"
stop_daemon

check_store "$bbs"
check_titles "$bbs" \
    'Q0OLD|Q7HOME.#RGN.ST.CTY/Accepted > Information|' \
    'Q0CUT|Q8HOME.#RGN.ST.CTY/Accepted > W DOCS|Q8HOME.#RGN.ST.CTY/Vandpart # 2 > DOCS *.*|Q8HOME.#RGN.ST.CTY/Vandpart # 3 > DOCS *.*|' \
    'Q1AAA|Q7HOME.#RGN.ST.CTY/Accepted > W|' \
    'Q2BBB|Q8HOME.#RGN.ST.CTY/Accepted > W DOCS|Q8HOME.#RGN.ST.CTY/Vandpart # 2 > DOCS *.*|Q8HOME.#RGN.ST.CTY/Vandpart # 3 > DOCS *.*|' \
    'Q3CCC|Q7HOME.#RGN.ST.CTY/Accepted >FIND PACKET RADIO|' \
    'Q4DDD|Q7HOME.#RGN.ST.CTY/Accepted > Information|' \
    'Q5EEE|Q8HOME.#RGN.ST.CTY/Not recognized > HELLO THERE|' \
    'Q6FFF|Q7HOME.#RGN.ST.CTY/Accepted > W PACKET|' \
    'Q7GGG|/Accepted >INDEX RADIO|'
# The torn reply was cut back before the first reply of the run, and said
# so; each request was answered once.
grep -q "Repair > cut back $torn bytes at its end" <(tr -d '\r' < "$work/vandrel/ERROR.LOG") ||
    fail "no record of the mend in ERROR.LOG: $(cat "$work/vandrel/ERROR.LOG" 2>/dev/null)"
# The requests themselves are done with: stored killed, nothing left over.
left=$(store_records "$bbs" | awk -F'|' '$4 == "REQDIR" && $3 != "K"')
[ -z "$left" ] || fail "requests to REQDIR not killed by the BBS: $left"
for f in "$work/vandrel/REQDIR.IN" "$work/vandrel/REQDIR.OUT" "$bbs/import/mail.lck"; do
    [ ! -e "$f" ] || fail "$f left behind"
done
ls "$bbs"/data/l_serv*.in >/dev/null 2>&1 && fail "the server left its message files: $(ls "$bbs"/data/l_serv*.in)"

# ================================================================================
# 2. The wrapper by hand, as a second program would run it beside the BBS.
direct=$work/direct
make_installation "$direct/vandrel"
mkdir -p "$direct/import"
rm -f "$work/written" "$work/hooks/"*
export VANDREL_HOME=$direct/vandrel VANDREL_EXE=$work/vandrel-double \
    FBB_IMPORT=$direct/import/mail.in VANDREL_FBB_CONF=/nonexistent
# A message file as the BBS writes it for its server program.
server_message() { printf 'SP REQDIR < %s\n%s\nR:261223/0900Z @:Q7HOME.#RGN.ST.CTY\r\n\n/EX\n' "$1" "$2" > "$direct/$1.in"; }
replies_in() { tr -d '\r' < "$1" | grep -c '^SP '; }

# 2a. Two messages at once: the second run waits for the first; both answered.
server_message Q1AAA W; server_message Q2BBB 'W PACKET'
: > "$work/hooks/slow"
"$wrapper" "$direct/Q1AAA.in" > "$direct/run1.log" 2>&1 & run1=$!
wait_for 30 test -e "$work/hooks/running" || fail "first run never started vandrel"
"$wrapper" "$direct/Q2BBB.in" > "$direct/run2.log" 2>&1 & run2=$!
sleep 1
kill -0 "$run2" 2>/dev/null || fail "second run ended while the first was under way"
[ -e "$direct/Q2BBB.in" ] || fail "second run took its message while the first was under way"
: > "$work/hooks/go"
wait "$run1" || fail "first run failed: $(cat "$direct/run1.log")"
wait "$run2" || fail "second run failed: $(cat "$direct/run2.log")"
grep -q "waiting up to 300 s for another run, which holds $direct/vandrel" "$direct/run2.log" ||
    fail "the second run does not say what it waits for: $(cat "$direct/run2.log")"
[ "$(replies_in "$direct/import/mail.in")" -eq 2 ] || fail "import file holds $(replies_in "$direct/import/mail.in") replies, want 2"
grep -q '^SP Q1AAA@Q7HOME.#RGN.ST.CTY < REQDIR' <(tr -d '\r' < "$direct/import/mail.in") || fail "no reply to Q1AAA"
grep -q '^SP Q2BBB@Q7HOME.#RGN.ST.CTY < REQDIR' <(tr -d '\r' < "$direct/import/mail.in") || fail "no reply to Q2BBB"
cmp -s "$work/written" "$direct/import/mail.in" || fail "import file is not the replies appended whole"
for f in "$direct/Q1AAA.in" "$direct/Q2BBB.in" "$direct/vandrel/REQDIR.IN" "$direct/vandrel/REQDIR.OUT"; do
    [ ! -e "$f" ] || fail "$f left behind"
done

# 2a'. vandrel killed in the middle of a reply: the import file gets only
#      whole messages, and the next message's run answers the rest once.
whole_messages() {
    tr -d '\r' < "$1" | awk '
        /^SP / { if (open) bad = 1; open = 1; next }
        /^\/EX$/ { if (!open) bad = 1; open = 0; n++; next }
        END { if (open || bad) exit 1; print n + 0 }'
}
for nth in 2 3 4 5 6 7; do
    killed=$work/killed-$nth
    make_installation "$killed/vandrel"
    mkdir -p "$killed/import"
    printf '#!/bin/sh\nexec "%s" "%s" %s "$@"\n' "$here/../support/killed_vandrel.sh" "$vandrel" "$nth" > "$killed/exe"
    chmod +x "$killed/exe"
    printf 'SP REQDIR < Q1AAA \r\nW\r\n/EX\r\nSP REQDIR < Q2BBB \r\nW DOCS\r\n/EX\r\nSP REQDIR < Q3CCC \r\nI\r\n/EX\r\n' > "$killed/vandrel/REQDIR.IN"
    printf 'SP REQDIR < Q4DDD\nW\n/EX\n' > "$killed/m1.in"
    VANDREL_HOME=$killed/vandrel VANDREL_EXE=$killed/exe FBB_IMPORT=$killed/import/mail.in \
        "$wrapper" "$killed/m1.in" > "$killed/run1.log" 2>&1
    if [ -e "$killed/import/mail.in" ]; then
        whole_messages "$killed/import/mail.in" > /dev/null ||
            fail "killed at write $nth: a torn reply reached the import file"
    fi
    printf 'SP REQDIR < Q5EEE\nW\n/EX\n' > "$killed/m2.in"
    VANDREL_HOME=$killed/vandrel VANDREL_EXE=$vandrel FBB_IMPORT=$killed/import/mail.in \
        "$wrapper" "$killed/m2.in" > "$killed/run2.log" 2>&1 ||
        fail "the run after a kill at write $nth failed: $(cat "$killed/run2.log")"
    for call in Q1AAA Q2BBB Q3CCC Q4DDD Q5EEE; do
        n=$(tr -d '\r' < "$killed/import/mail.in" |
            awk -v h="SP $call < " 'index($0, h) == 1 { getline s; if (s !~ /^Vandpart #/) n++ } END { print n + 0 }')
        [ "$n" -eq 1 ] || fail "killed at write $nth: $call has $n first replies, want 1"
    done
done

# 2b. The BBS's import lock stands: the replies stay in REQDIR.OUT, the
#     import file is untouched, and the next run delivers them with its own.
: > "$direct/import/mail.lck"
cp "$direct/import/mail.in" "$direct/import.before"
server_message Q3CCC I
VANDREL_FBB_WAIT=2 "$wrapper" "$direct/Q3CCC.in" > "$direct/run3.log" 2>&1 && fail "run with the import lock taken reported success"
[ ! -e "$direct/Q3CCC.in" ] || fail "request not taken in while the import lock stood"
[ -s "$direct/vandrel/REQDIR.OUT" ] || fail "replies not kept in REQDIR.OUT"
[ -e "$direct/import/mail.lck" ] || fail "the BBS's lock was removed by a run that did not take it"
cmp -s "$direct/import/mail.in" "$direct/import.before" || fail "import file changed while the BBS's lock stood"
grep -q "waiting up to 2 s for the BBS's import lock $direct/import/mail.lck (there since " "$direct/run3.log" ||
    fail "no word on what the run waits for: $(cat "$direct/run3.log")"
rm -f "$direct/import/mail.lck"
server_message Q4DDD W
"$wrapper" "$direct/Q4DDD.in" > "$direct/run4.log" 2>&1 || fail "run after the lock was gone failed: $(cat "$direct/run4.log")"
[ "$(replies_in "$direct/import/mail.in")" -eq 4 ] || fail "import file holds $(replies_in "$direct/import/mail.in") replies, want 4"
cmp -s "$work/written" "$direct/import/mail.in" || fail "import file is not the replies appended whole, in order"
[ ! -e "$direct/import/mail.lck" ] || fail "import lock left behind"

# 2c. A request file left by an aborted run that ends without its last line
#     end: the new request starts on a line of its own, and both are answered.
printf 'SP REQDIR < Q5EEE $B5\r\nI\r\n/EX' > "$direct/vandrel/REQDIR.IN"
server_message Q6FFF W
"$wrapper" "$direct/Q6FFF.in" > "$direct/run5.log" 2>&1 || fail "run after a cut request file failed"
grep -q '^SP Q5EEE < REQDIR' <(tr -d '\r' < "$direct/import/mail.in") || fail "no reply to the request left over"
grep -q '^SP Q6FFF@Q7HOME.#RGN.ST.CTY < REQDIR' <(tr -d '\r' < "$direct/import/mail.in") ||
    fail "the request appended to a cut request file was not answered"

# 2d. A request kept for the next run fails the run, so that the BBS sends
#     its sysop a server error: vandrel cannot be started (127), then the
#     setup file is broken.  The message is taken in all the same, and the
#     run after the fault is mended answers it.
server_message Q7GGG W
VANDREL_EXE=$direct/no-such-vandrel "$wrapper" "$direct/Q7GGG.in" > "$direct/run6.log" 2>&1 &&
    fail "a run whose vandrel cannot start reported success"
grep -q 'no-such-vandrel ended with status 127' "$direct/run6.log" || fail "no word on vandrel not starting: $(cat "$direct/run6.log")"
[ ! -e "$direct/Q7GGG.in" ] || fail "the message was not taken in when vandrel could not start"
grep -q '^SP REQDIR < Q7GGG' <(tr -d '\r' < "$direct/vandrel/REQDIR.IN") || fail "the request is not kept in REQDIR.IN"
cp "$direct/vandrel/VANDCONF.CFG" "$direct/VANDCONF.good"
printf 'REQDIR\r\n' > "$direct/vandrel/VANDCONF.CFG"
server_message Q8HHH I
"$wrapper" "$direct/Q8HHH.in" > "$direct/run7.log" 2>&1 && fail "a run over a broken setup file reported success"
grep -q 'was not answered in full' "$direct/run7.log" || fail "no word on the requests kept: $(cat "$direct/run7.log")"
mv "$direct/VANDCONF.good" "$direct/vandrel/VANDCONF.CFG"
server_message Q9III W
"$wrapper" "$direct/Q9III.in" > "$direct/run8.log" 2>&1 || fail "the run after the mend failed: $(cat "$direct/run8.log")"
for call in Q7GGG Q8HHH Q9III; do
    grep -q "^SP $call@Q7HOME.#RGN.ST.CTY < REQDIR" <(tr -d '\r' < "$direct/import/mail.in") ||
        fail "the request of $call kept over the faults was not answered"
done

# 2e. A config file written on Windows (CR LF) works; a line that is no
#     setting is reported and fails the run, whose work is done all the same.
printf '%s\r\n' '# written on Windows' "VANDREL_HOME=$direct/vandrel" "VANDREL_EXE=$work/vandrel-double" \
    "FBB_IMPORT=$direct/import/mail.in" '' > "$direct/crlf.conf"
server_message Q1JJJ W
(unset VANDREL_HOME VANDREL_EXE FBB_IMPORT
 VANDREL_FBB_CONF=$direct/crlf.conf "$wrapper" "$direct/Q1JJJ.in") > "$direct/run9.log" 2>&1 ||
    fail "a run with a CR LF config file failed: $(cat "$direct/run9.log")"
grep -q '^SP Q1JJJ@Q7HOME.#RGN.ST.CTY < REQDIR' <(tr -d '\r' < "$direct/import/mail.in") ||
    fail "the request of a run with a CR LF config file was not answered"
printf '%s\r\n' 'VANDREL_FBB_WAIT = 5' >> "$direct/crlf.conf"
server_message Q2KKK W
(unset VANDREL_HOME VANDREL_EXE FBB_IMPORT
 VANDREL_FBB_CONF=$direct/crlf.conf "$wrapper" "$direct/Q2KKK.in") > "$direct/run10.log" 2>&1 &&
    fail "a run with an ill-formed config line reported success"
grep -q 'crlf.conf line 6 is not a setting NAME=value .*passed over: VANDREL_FBB_WAIT = 5$' "$direct/run10.log" ||
    fail "the ill-formed config line is not reported: $(cat "$direct/run10.log")"
grep -q '^SP Q2KKK@Q7HOME.#RGN.ST.CTY < REQDIR' <(tr -d '\r' < "$direct/import/mail.in") ||
    fail "the request of a run with an ill-formed config line was not answered"

# 2f. A vandrel run started beside the wrapper (cron, a timer, the sysop)
#     and stopped with SIGSTOP while it holds VANDREL.LCK: the wrapper keeps
#     its VANDREL_FBB_WAIT (the BBS stands still while it runs) and fails
#     then, the message taken into REQDIR.IN, nothing handed over (the
#     stopped run may be in the middle of a reply). Once the stopped run goes
#     on, the next message's run hands every reply over.
for n in $(seq 1000 2999); do msg "Q$n" W Q7HOME.#RGN.ST.CTY; done > "$direct/vandrel/REQDIR.IN"
# shellcheck source=../support/stopped_run.sh
. "$here/../support/stopped_run.sh"
stopped='' held=''
start_stopped_run "$vandrel" "$direct/vandrel"
if [ -z "$held" ]; then
    fail "the run beside the wrapper ended before it could be stopped holding its lock"
else
    cp "$direct/import/mail.in" "$direct/import.before"
    size_of() { if [ -e "$1" ]; then wc -c < "$1"; else echo 0; fi; }
    reply_bytes=$(size_of "$direct/vandrel/REQDIR.OUT")
    server_message Q3LLL I
    started=$(date +%s)
    VANDREL_FBB_WAIT=2 timeout 60 "$wrapper" "$direct/Q3LLL.in" > "$direct/run11.log" 2>&1
    status=$?
    took=$(($(date +%s) - started))
    [ "$status" -eq 1 ] || fail "a run meeting a stopped vandrel exits $status, not 1 (124: it hung)"
    [ "$took" -le 12 ] || fail "a run meeting a stopped vandrel took $took s, past its wait of 2 s"
    grep -q "another vandrel run holds $direct/vandrel/VANDREL.LCK" "$direct/run11.log" ||
        fail "no word on the stopped run: $(cat "$direct/run11.log")"
    [ ! -e "$direct/Q3LLL.in" ] || fail "the message was not taken into REQDIR.IN"
    grep -q '^SP REQDIR < Q3LLL' <(tr -d '\r' < "$direct/vandrel/REQDIR.IN") || fail "the message is not kept in REQDIR.IN"
    cmp -s "$direct/import/mail.in" "$direct/import.before" || fail "replies were handed over while another run held the lock"
    [ "$(size_of "$direct/vandrel/REQDIR.OUT")" = "$reply_bytes" ] || fail "the reply file changed while its run was stopped"
    kill -CONT "$stopped"
    wait "$stopped" || fail "the stopped run, continued, exits $?"
    server_message Q4MMM W
    "$wrapper" "$direct/Q4MMM.in" > "$direct/run12.log" 2>&1 || fail "the run after the stop failed: $(cat "$direct/run12.log")"
    for call in Q1000 Q2999 Q3LLL Q4MMM; do
        grep -q "^SP $call@Q7HOME.#RGN.ST.CTY < REQDIR" <(tr -d '\r' < "$direct/import/mail.in") ||
            fail "the request of $call was not answered after the stop"
    done
    [ "$(tr -d '\r' < "$direct/import/mail.in" | grep -c '^SP Q[12][0-9][0-9][0-9]@')" -eq 2000 ] ||
        fail "not every request of the stopped run was handed over once"
fi

# 2g. A vandrel beside the wrapper that takes VANDREL.LCK between the
#     wrapper's run and its hand-over and keeps it (hung), once before the
#     wrapper's vandrel --mend and once just after it: the hand-over waits
#     for it only what is left of VANDREL_FBB_WAIT (the BBS stands still
#     meanwhile), hands nothing over and says so; once it is gone, the next
#     message's run hands every reply over once.
# shellcheck source=../support/lock_taker.sh
. "$here/../support/lock_taker.sh"
for moment in run mend; do
    make_lock_taker "$direct/beside" "$vandrel" "$moment" "$direct"
    cp "$direct/import/mail.in" "$direct/import.before"
    server_message "Q5${moment^^}" W
    started=$(date +%s)
    VANDREL_EXE=$direct/beside VANDREL_FBB_WAIT=3 timeout 60 "$wrapper" "$direct/Q5${moment^^}.in" > "$direct/run13.log" 2>&1
    status=$?
    took=$(($(date +%s) - started))
    [ -s "$direct/holder" ] || fail "$moment: no run took the lock beside the wrapper"
    [ "$status" -eq 1 ] || fail "$moment: a hand-over meeting a hung vandrel exits $status, not 1 (124: it hung)"
    [ "$took" -le 15 ] || fail "$moment: the hand-over waited $took s for the hung run, past its wait of 3 s"
    grep -q "another vandrel run holds $direct/vandrel/VANDREL.LCK (stopped or hung?); the replies wait in" "$direct/run13.log" ||
        fail "$moment: no word on the run that holds the lock: $(cat "$direct/run13.log")"
    cmp -s "$direct/import/mail.in" "$direct/import.before" || fail "$moment: replies were handed over while another run held the lock"
    [ -s "$direct/vandrel/REQDIR.OUT" ] || fail "$moment: the replies kept for the next run are gone"
    [ -s "$direct/holder" ] && kill -- "-$(cat "$direct/holder")" 2>/dev/null
    for _ in $(seq 500); do flock -n "$direct/vandrel/VANDREL.LCK" true && break; sleep 0.01; done
    server_message "Q6${moment^^}" W
    "$wrapper" "$direct/Q6${moment^^}.in" > "$direct/run14.log" 2>&1 || fail "$moment: the run after the hung one failed: $(cat "$direct/run14.log")"
    for call in "Q5${moment^^}" "Q6${moment^^}"; do
        [ "$(tr -d '\r' < "$direct/import/mail.in" | grep -c "^SP $call@Q7HOME.#RGN.ST.CTY < REQDIR")" -eq 1 ] ||
            fail "$moment: the request of $call was not handed over once"
    done
done
# ================================================================================
# 3. A reply file that already holds another writer's tail: vandrel keeps
#    every byte but a final ^Z, its replies start on a line of their own, and
#    the BBS stores every whole message of the file, the foreign ones and the
#    replies.
unset VANDREL_HOME VANDREL_EXE FBB_IMPORT VANDREL_FBB_CONF
tails=$work/tails
mkdir -p "$tails"
whole='SP Q7AAA < OTHER\r\nForeign whole\r\n\r\nbody\r\n/EX\r\n'
tail_cases=(
    'stray|stray line of another program\r\n|0'
    'half|SP Q7BBB < OTHER\r\nForeign half\r\n\r\nhalf a bo|1'
    'exblank|SP Q7CCC < OTHER\r\nForeign ex blank\r\n\r\nbody\r\n/EX \r\n|1'
    'exctrlz|SP Q7DDD < OTHER\r\nForeign ex ctrl-z\r\n\r\nbody\r\n/EX\032|1'
    'noend|SP Q7EEE < OTHER\r\nForeign no line end\r\n\r\nbody\r\n/EX|1'
    'ctrlz|SP Q7FFF < OTHER\r\nForeign then ctrl-z\r\n\r\nbody\r\n/EX\r\n\032|1'
)
: > "$tails/import"
foreign_expected=0
i=0
for c in "${tail_cases[@]}"; do
    IFS='|' read -r name tail count <<< "$c"
    i=$((i + 1))
    inst=$tails/$name
    make_installation "$inst"
    printf "$whole$tail" > "$inst/REQDIR.OUT"
    before=$(wc -c < "$inst/REQDIR.OUT")
    kept=$before
    case $name in ctrlz|exctrlz) kept=$((before - 1)) ;; esac
    cp "$inst/REQDIR.OUT" "$inst/before"
    (cd "$inst" && msg "Q1T$i" 'W' > REQDIR.IN && "$vandrel" < /dev/null > /dev/null) || fail "$name: the run failed"
    cmp -s -n "$kept" "$inst/before" "$inst/REQDIR.OUT" || fail "$name: a byte of the other writer changed"
    grep -q "^SP Q1T$i < REQDIR" <(tr -d '\r' < "$inst/REQDIR.OUT") || fail "$name: the reply does not start on a line of its own"
    cat "$inst/REQDIR.OUT" >> "$tails/import"
    foreign_expected=$((foreign_expected + 1 + count))
done
bbs=$tails/fbb
make_bbs "$bbs" "$wrapper"
feed "$bbs/import/mail.in" < "$tails/import"
cd "$bbs" || die "no $bbs"
yes Y 2>/dev/null | FBBCONF="$bbs/fbb.conf" "$xfbbd" -n > "$bbs/xfbbd.log" 2>&1 &
daemon_pid=$!
cd - >/dev/null || die "cannot go back"
stored_from() { store_records "$bbs" | awk -F'|' -v f="$1" '$6 == f' | wc -l; }
tails_stored() { [ ! -e "$bbs/import/mail.in" ] && [ "$(stored_from REQDIR)" -eq "${#tail_cases[@]}" ] &&
    [ "$(stored_from OTHER)" -eq "$foreign_expected" ]; }
wait_for 60 tails_stored ||
    fail "the BBS stored $(stored_from OTHER) foreign messages (want $foreign_expected) and $(stored_from REQDIR) replies (want ${#tail_cases[@]})"
stop_daemon

if [ "$failures" -eq 0 ]; then echo "PASS: fbb end-to-end"; exit 0; fi
echo "$failures failure(s)"
exit 1
