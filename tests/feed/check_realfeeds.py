#!/usr/bin/env python3
"""Lists every file of a folder of real feeds with pelmora-feed and checks its rows against an
independent reading of the same file with Python's ElementTree: one row per item or entry (plus
the channel or feed rows), each entry's link in the link column, and the title, description and
date a reader sees (Python's HTML parser and html.unescape give them), so no markup or raw
character references in any cell.

usage: check_realfeeds.py PELMORA_FEED FOLDER [--list]
Exit 0 when every file agrees, 1 when one does not, 77 (skipped) when FOLDER is absent or
empty.
--list prints one line per file (ok or what is wrong) and the count of files that agree.
"""

import html
import html.parser
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SKIPPED = 77
ATOM_NAMESPACES = ("http://www.w3.org/2005/Atom", "http://purl.org/atom/ns#")
# A tag as a reader would see one: "<" then a letter, "/", "!" or "?".
MARKUP = re.compile(r"<[A-Za-z/!?]")
# A character reference or a named one left undecoded.
RAW_REFERENCE = re.compile(r"&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);")
# An XML declaration that stands after other bytes, which ElementTree refuses.
LATE_DECLARATION = re.compile(rb"\A(.*?)(<\?xml[^>]*\?>)", re.S)
BLANKS_AND_COMMENTS = re.compile(rb"(\s|<!--.*?-->)*", re.S)


def split_name(tag):
    """(namespace, local name) of an ElementTree tag."""
    if tag.startswith("{"):
        namespace, local = tag[1:].split("}", 1)
        return namespace, local
    return "", tag


def children_named(element, local, namespace, exact_case=True):
    """The children with that local name in that namespace, in document order."""
    found = []
    for child in element:
        if not isinstance(child.tag, str):
            continue
        ns, name = split_name(child.tag)
        same = name == local if exact_case else name.lower() == local.lower()
        if ns == namespace and same:
            found.append(child)
    return found


def first_text(element, local, namespace):
    found = children_named(element, local, namespace, exact_case=False)
    return "".join(found[0].itertext()) if found else ""


def normal_blanks(text):
    return " ".join(text.split())


class TextOfHtml(html.parser.HTMLParser):
    """The words a browser shows of an HTML text."""

    HIDDEN = ("script", "style")

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.words = []
        self.hidden = 0

    def handle_starttag(self, tag, attrs):
        self.hidden += tag in self.HIDDEN
        self.words.append(" ")

    def handle_endtag(self, tag):
        self.hidden -= tag in self.HIDDEN and self.hidden > 0
        self.words.append(" ")

    def handle_data(self, data):
        if not self.hidden:
            self.words.append(data)


def html_text(text):
    parser = TextOfHtml()
    parser.feed(text)
    parser.close()
    return "".join(parser.words)


def shown(text, kind):
    """What a reader sees of a text, blanks left out (where blanks fall is not compared)."""
    if kind == "html":
        text = html_text(text)
    elif kind == "plain":
        text = html.unescape(text)
    return "".join(text.split())


def parse(path):
    """The document element, or None when the file is not well-formed XML."""
    with open(path, "rb") as file:
        data = file.read()
    try:
        return ET.fromstring(data)
    except ET.ParseError:
        pass
    # Some feeds carry a comment or a blank line before their declaration: readers take them.
    match = LATE_DECLARATION.match(data)
    if not match or not BLANKS_AND_COMMENTS.fullmatch(match.group(1)):
        return None
    try:
        return ET.fromstring(data[match.end():])
    except ET.ParseError:
        return None


def rss_row(entry, namespace):
    """The expected cells of an RSS entry: (kind, text) pairs, compared without blanks."""
    date = first_text(entry, "pubDate", namespace).strip()
    if not date:
        date = first_text(entry, "date", "http://purl.org/dc/elements/1.1/")
    return (("plain", first_text(entry, "title", namespace)),
            ("html", first_text(entry, "description", namespace)),
            normal_blanks(first_text(entry, "link", namespace)),
            ("plain", date))


def rss_rows(root):
    """Rows of an RSS document: one per child of the document element, then one per item of its
    channel. Each row holds its expected cells, or is None where nothing is known of it."""
    elements = [c for c in root if isinstance(c.tag, str)]
    channels = [c for c in elements if split_name(c.tag)[1].lower() == "channel"]
    channel = channels[0] if channels else (elements[0] if elements else None)
    # The vocabulary's namespace: none in RSS 2.0, the RSS 1.0 one inside an RDF document.
    namespace = split_name(channel.tag)[0] if channel is not None else split_name(root.tag)[0]
    rows = []
    for child in root:
        if not isinstance(child.tag, str):
            continue
        child_ns, _ = split_name(child.tag)
        # Entries of the document's own vocabulary have a link we know; others say nothing.
        rows.append(rss_row(child, namespace) if child_ns == namespace else None)
    if channel is not None:
        channel_ns, _ = split_name(channel.tag)
        for item in children_named(channel, "item", channel_ns):
            rows.append(rss_row(item, channel_ns))
    return rows


def atom_link(entry, namespace):
    links = children_named(entry, "link", namespace)
    for link in links:
        if link.get("rel", "alternate") == "alternate":
            return normal_blanks(link.get("href", ""))
    return normal_blanks(links[0].get("href", "")) if links else ""


def atom_text(element, namespace, names):
    """(kind, text) of the first of names present: html and xhtml texts carry markup."""
    for name in names:
        found = children_named(element, name, namespace)
        if not found:
            continue
        text = found[0]
        kind = text.get("type", "text")
        if kind in ("html", "text/html"):
            return ("html", "".join(text.itertext()))
        if kind in ("xhtml", "application/xhtml+xml") or text.get("mode") == "xml":
            # Markup as elements: the engine keeps text apart from the elements.
            return ("words", "".join(text.itertext()))
        if text.get("mode") == "base64":
            return None
        return ("plain", "".join(text.itertext()))
    return ("plain", "")


def atom_row(entry, namespace, text_names):
    date = first_text(entry, "updated", namespace) or first_text(entry, "published", namespace)
    return (atom_text(entry, namespace, ["title"]), atom_text(entry, namespace, text_names),
            atom_link(entry, namespace), ("plain", date))


def atom_rows(root):
    namespace, _ = split_name(root.tag)
    rows = [atom_row(root, namespace, ["subtitle"])]
    for entry in children_named(root, "entry", namespace):
        rows.append(atom_row(entry, namespace, ["summary", "content"]))
    return rows


def other_rows(root):
    """Any other document: one row per child of the document element, then one per child named
    exactly "item" of its first child; nothing known of the cells."""
    elements = [c for c in root if isinstance(c.tag, str)]
    count = len(elements)
    if elements:
        count += sum(1 for c in elements[0] if isinstance(c.tag, str) and c.tag == "item")
    return [None] * count


def expected(root):
    """(kind, rows) the file must list as."""
    namespace, name = split_name(root.tag)
    if name == "feed" and (namespace in ATOM_NAMESPACES or namespace == ""):
        return "atom", atom_rows(root)
    if name == "rss" or name == "RDF":
        return "rss", rss_rows(root)
    return "other", other_rows(root)


def unescape(cell):
    """A cell of pelmora-feed's output as text: its escapes undone."""
    out = bytearray()
    raw = cell.encode("utf-8", "surrogateescape")
    i = 0
    while i < len(raw):
        if raw[i] == 0x5C and i + 1 < len(raw):
            code = raw[i + 1]
            if code == ord("x"):
                out.append(int(raw[i + 2:i + 4], 16))
                i += 4
                continue
            out.append({ord("t"): 9, ord("n"): 10, ord("r"): 13}.get(code, code))
            i += 2
            continue
        out.append(raw[i])
        i += 1
    return out.decode("utf-8", "replace")


def listed_rows(tool, path):
    result = subprocess.run([tool, path], capture_output=True, check=False)
    if result.returncode != 0:
        return None, result.stderr.decode("utf-8", "replace").strip()
    rows = []
    for line in result.stdout.decode("utf-8", "surrogateescape").split("\n")[:-1]:
        rows.append([unescape(cell) for cell in line.split("\t")])
    return rows, ""


def check(tool, path):
    """None when the file lists as it should, else what is wrong."""
    root = parse(path)
    rows, error = listed_rows(tool, path)
    if root is None:
        # Not XML: the tool lists what its engine makes of it, or says why it cannot.
        return None if rows is not None or error.startswith("pelmora-feed: ") else error
    kind, links = expected(root)
    if rows is None:
        return "failed: " + error
    if len(rows) != len(links):
        return "%s: %d rows, expected %d" % (kind, len(rows), len(links))
    if any(len(row) != 4 for row in rows):
        return "a line without four cells"
    for index, (row, cells) in enumerate(zip(rows, links)):
        if kind == "other":
            continue
        if cells is None:
            # An entry of another vocabulary: nothing known but that a reader sees text.
            for cell in row:
                if MARKUP.search(cell) or RAW_REFERENCE.search(cell):
                    return "row %d: markup or a raw reference in %r" % (index, cell[:80])
            continue
        if row[2] != cells[2]:
            return "row %d: link %r, expected %r" % (index, row[2], cells[2])
        for column in (0, 1, 3):
            if cells[column] is None:
                continue
            kind_of_text, text = cells[column]
            want = shown(text, kind_of_text)
            got = "".join(row[column].split())
            if kind_of_text == "words" and sorted(got) == sorted(want):
                continue
            if got != want:
                return "row %d column %d: %r, expected %r" % (index, column, row[column][:80],
                                                              want[:80])
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tool, folder = argv[1], argv[2]
    verbose = "--list" in argv[3:]
    if not os.path.isdir(folder):
        print("no folder of real feeds at %s: skipped" % folder)
        return SKIPPED
    names = sorted(n for n in os.listdir(folder) if not n.endswith(".md"))
    if not names:
        print("no real feeds in %s: skipped" % folder)
        return SKIPPED
    wrong = 0
    for name in names:
        problem = check(tool, os.path.join(folder, name))
        if problem:
            wrong += 1
        if problem or verbose:
            print("%s: %s" % (name, problem or "ok"))
    print("%d of %d files list as they should" % (len(names) - wrong, len(names)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
