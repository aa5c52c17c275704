#!/usr/bin/env python3
"""Checks the page that chromium rendered (see check_page.sh).

    check_page.py FIGURES.json DOM.html NETLOG.json CONTROL_NETLOG.json WIDE.png NARROW.png \
        MEASURED.html...
"""
import html
import json
import re
import struct
import sys
import zlib
from html.parser import HTMLParser

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Dom(HTMLParser):
    """Counts the bars of each chart and notes what could load anything."""

    def __init__(self):
        super().__init__()
        self.svg = None
        self.bars = {}
        self.tags = set()
        self.outside = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.add(tag)
        if tag == "svg":
            self.svg = attrs.get("id")
            self.bars.setdefault(self.svg, 0)
        if "bar" in (attrs.get("class") or "").split() and self.svg:
            self.bars[self.svg] += 1
        for name in ("src", "href", "xlink:href", "action", "data", "poster", "srcset"):
            if name in attrs:
                self.outside.append("%s %s=%s" % (tag, name, attrs[name]))
        if "url(" in (attrs.get("style") or ""):
            self.outside.append("%s style=%s" % (tag, attrs["style"]))

    def handle_endtag(self, tag):
        if tag == "svg":
            self.svg = None


def page_requests(net_path):
    """The URLs of the requests that a page, not the browser itself, made."""
    net = json.load(open(net_path))
    start = net["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    return sorted(event["params"]["url"] for event in net.get("events", [])
                  if event.get("type") == start and "url" in event.get("params", {})
                  and event["params"].get("initiator") != "not an origin")


def png_pixels(path):
    """The RGB(A) rows of an 8-bit, non-interlaced PNG such as chromium writes."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    return width, rows, channels


def colour_counts(path, colours):
    width, rows, channels = png_pixels(path)
    wanted = {bytes.fromhex(c[1:]): c for c in colours}
    counts = dict.fromkeys(colours, 0)
    for line in rows:
        for x in range(0, width * channels, channels):
            colour = wanted.get(bytes(line[x:x + 3]))
            if colour:
                counts[colour] += 1
    return width, counts


def main():
    figures_path, dom_path, net_path, control_path, wide_path, narrow_path = sys.argv[1:7]
    measured_paths = sys.argv[7:]
    figures = json.load(open(figures_path))
    dom = Dom()
    dom.feed(open(dom_path, encoding="latin-1").read())

    per_day = sum(1 for day in figures["per_day"]
                  for kind in ("catalogue", "listing", "search", "information", "not_recognized")
                  if day[kind] > 0)
    expected = {
        "per-day": per_day,
        "kinds": 5,
        "outcomes": len(figures["outcomes"]),
        "hours": 24,
        "areas": len(figures["areas_listed"]),
        "unknown-areas": len(figures["unknown_areas"]),
        "phrases": len(figures["search_phrases"]),
        "unfound-phrases": len(figures["phrases_finding_nothing"]),
        "listings-none": len(figures["listings_finding_nothing"]),
        "requesters": len(figures["requesters"]),
        "home-bbses": len(figures["home_bbses"]),
    }
    check(figures["requests"] == 4000, "requests: %s" % figures["requests"])
    check(any(entry["area"] == "ABCDEFGHIJKLMNOPQR" for entry in figures["unknown_areas"]),
          "the long area word is not among the unknown areas")
    check(len(figures["per_day"]) == 30, "days: %d" % len(figures["per_day"]))
    for chart, bars in expected.items():
        check(bars > 0, "the generated log gives chart %s no bar" % chart)
        check(dom.bars.get(chart) == bars,
              "chart %s: %s bars in the page, %d figures" % (chart, dom.bars.get(chart), bars))
    for tag in ("script", "link", "img", "iframe", "object", "embed", "base"):
        check(tag not in dom.tags, "the page holds <%s>" % tag)
    check(not dom.outside, "the page refers to: %s" % dom.outside[:3])

    # Every request is in the browser's network log. Its own background
    # traffic (update checks and the like) starts with no origin; what a page
    # asks for carries the page's origin, "null" for a file:// page. The
    # control page, which asks for an outside image and style sheet, shows
    # that such requests are seen.
    outside = page_requests(net_path)
    check(not outside, "the page made the browser ask for: %s" % outside[:5])
    check(len(page_requests(control_path)) >= 2, "the control page's requests were not seen")

    # The charts drew: the bars' colours fill a fair share of both screenshots.
    kind_colours = ["#4e79a7", "#f28e2b", "#59a14f"]
    for path, least_width in ((wide_path, 900), (narrow_path, 300)):
        width, counts = colour_counts(path, kind_colours)
        check(width >= least_width, "%s is %d pixels wide" % (path, width))
        for colour, count in counts.items():
            check(count > 500, "%s shows %d pixels of %s" % (path, count, colour))

    # Laid out at each width: nothing wider than the window, the dates of the
    # per-day chart readable, apart and inside the chart (the last one too),
    # the bar charts' labels ending before their bars.
    check(figures["what_went_wrong"]["aborts"] == 1, "the abort of ERROR.LOG is not counted")
    check("What went wrong" in open(dom_path, encoding="latin-1").read().split("Requests per day")[0],
          "What went wrong is not before the charts")
    for path in measured_paths:
        found = re.search(r'<pre id="out">(.*?)</pre>', open(path, encoding="utf-8").read(), re.S)
        check(found is not None, "%s: nothing measured" % path)
        if not found:
            continue
        try:
            m = json.loads(html.unescape(found.group(1)))
        except ValueError:
            check(False, "%s: %s" % (path, found.group(1)[:200]))
            continue
        width = m["width"]
        check(m["scroll"] <= m["client"], "at %d px the page is %d px wide" % (width, m["scroll"]))
        check(not m["beyond"], "at %d px beyond the window: %s" % (width, m["beyond"][:5]))
        check(len(m["dates"]) >= 2, "at %d px %d dates under the per-day chart" % (width, len(m["dates"])))
        check(all(re.match(r"^\d{4}-\d\d-\d\d$", d["text"]) for d in m["dates"]),
              "at %d px dates without their year: %s" % (width, [d["text"] for d in m["dates"]]))
        check(all(d["inside"] for d in m["dates"]), "at %d px a date outside the chart: %s" % (width, m["dates"]))
        check(all(a["right"] <= b["left"] for a, b in zip(m["dates"], m["dates"][1:])),
              "at %d px dates run into each other: %s" % (width, m["dates"]))
        check(m["date_font"] >= 10, "at %d px the dates are %s px" % (width, m["date_font"]))
        check(m["label_height"] >= 10, "at %d px the labels are %s px high" % (width, m["label_height"]))
        check(not m["labels_under_bars"], "at %d px labels run under their bars: %s"
              % (width, m["labels_under_bars"][:5]))
    check(len(measured_paths) == 2, "measured at %d widths" % len(measured_paths))

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("page checked: %s" % ", ".join("%s %d" % kv for kv in sorted(dom.bars.items())))


main()
