# Sourced by the fbb tests: find_xfbbd sets xfbbd to the BBS daemon (XFBBD,
# or the fbb package's, installed when it is missing and the test runs as
# root) or ends the test as SKIPPED; make_bbs DIR [WRAPPER] makes a
# throwaway fbb tree in DIR for xfbbd in test mode; with WRAPPER, the
# REQDIR server line and the wrapper as its server program.

find_xfbbd() {
    xfbbd=${XFBBD:-$(command -v xfbbd || echo /usr/sbin/xfbbd)}
    if [ ! -x "$xfbbd" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q fbb >/dev/null 2>&1
    fi
    if [ ! -x "$xfbbd" ]; then
        echo "SKIPPED: the fbb BBS daemon (xfbbd, Debian package fbb) is not installed and cannot be installed here"
        exit 0
    fi
}

make_bbs() {
    local b=$1 wrapper=${2:-} i server_line=
    [ -z "$wrapper" ] || server_line="server = REQDIR vandrel-fbb Directory request
"
    mkdir -p "$b"/{conf,data/wp,data/oldmail,data/sat,data/log,fbbdos/yapp,docs,server,pg,filter,tool,import}
    for i in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$b/mail/mail$i" "$b/binmail/mail$i"; done
    cp -R /etc/ax25/fbb/. "$b/conf/"
    rm -f "$b/conf/port.sys.sample"
    # One telnet port, which test mode never opens, and the file-forward line.
    cat > "$b/conf/port.sys" <<'EOF'
  1      1
 1   9        189C         0
  0   0    0   0        0     0     0     0      00/01   ----  File-fwd.
  1   4    1   0        250   2     4     10     13/60   TUY   Telnet
EOF
    cat > "$b/fbb.conf" <<EOF
version = FBB7.0.11
callsign = Q9BBS.#RGN.ST.CTY
ssid = 0
qraloc = JN03QL
city = Testcity
name = Sysop
sysop = Q9SYS
${server_line}data = $b/data
config = $b/conf
messages = $b/mail
compressed = $b/binmail
fbbdos = *,*,$b/fbbdos,*,*,*,*,*
yapp = $b/fbbdos/yapp
docs = $b/docs
pg = $b/pg
fdir = $b/filter
sdir = $b/server
tdir = $b/tool
import = $b/import/mail.in
logs = OK
test = OK
EOF
    [ -z "$wrapper" ] || ln -s "$wrapper" "$b/server/vandrel-fbb"
}
