#!/usr/bin/env python3
"""Lists every file of a folder of real feeds with pelmora-feed and checks its rows against an
independent reading of the same file with Python's ElementTree: one row per item or entry (plus
the channel or feed rows), each entry's link in the link column (made absolute against the
xml:base values in scope and the file's own address, as urljoin resolves them), and the title,
description and date a reader sees (Python's HTML parser and html.unescape give them), so no
markup or raw character references in any cell. Each cell is read from the first of its
fallbacks that is present and not empty (dc:title, content:encoded, a permalink guid and so on),
the vocabularies told by their namespaces, not by the prefixes the tool goes by.

usage: check_realfeeds.py PELMORA_FEED FOLDER [--list]
A document that is no feed must be refused with its own exit code and message.
Exit 0 when every file agrees, 1 when one does not, 77 (skipped) when FOLDER is absent or
empty.
--list prints one line per file (ok or what is wrong) and the count of files that agree.
"""

import base64
import html
import html.parser
import os
import re
import subprocess
import sys
import urllib.parse
import xml.etree.ElementTree as ET

SKIPPED = 77
# How pelmora-feed refuses a document that is no feed.
NO_FEED_EXIT = 3
NO_FEED_MESSAGE = "pelmora-feed: Dokument není kanál RSS ani Atom."
ATOM_NAMESPACES = ("http://www.w3.org/2005/Atom", "http://purl.org/atom/ns#")
# A tag as a reader would see one: "<" then a letter, "/", "!" or "?".
MARKUP = re.compile(r"<[A-Za-z/!?]")
# A character reference or a named one left undecoded.
RAW_REFERENCE = re.compile(r"&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);")
# An XML declaration that stands after other bytes, which ElementTree refuses.
LATE_DECLARATION = re.compile(rb"\A(.*?)(<\?xml[^>]*\?>)", re.S)
BLANKS_AND_COMMENTS = re.compile(rb"(\s|<!--.*?-->)*", re.S)
XML_BASE = "{http://www.w3.org/XML/1998/namespace}base"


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


# The vocabularies the fallbacks come from, each by the namespaces feeds write for it.
DC = ("http://purl.org/dc/elements/1.1/",)
DCTERMS = ("http://purl.org/dc/terms/",)
CONTENT = ("http://purl.org/rss/1.0/modules/content/",)
XHTML = ("http://www.w3.org/1999/xhtml",)
ITUNES = ("http://www.itunes.com/dtds/podcast-1.0.dtd",
          "http://www.itunes.com/DTDs/Podcast-1.0.dtd")
MEDIA = ("http://search.yahoo.com/mrss/", "http://search.yahoo.com/mrss")


def first_in(element, local, namespaces):
    """The first child with that local name in one of namespaces (letter case aside)."""
    for namespace in namespaces:
        found = children_named(element, local, namespace, exact_case=False)
        if found:
            return found[0]
    return None


def has_content(element):
    """Whether an element gives a cell anything: a text, or elements inside it."""
    return element is not None and (bool((element.text or "").strip()) or len(element) > 0)


def text_cell(element, kind):
    """(kind, text) of a text element: one holding elements gives its words, in some order."""
    if len(element) > 0:
        return ("html words" if kind == "html" else "words", "".join(element.itertext()))
    return (kind, "".join(element.itertext()))


def first_cell(element, fallbacks):
    """(kind, text) of the first of fallbacks ((local, namespaces, kind)) with content."""
    for local, namespaces, kind in fallbacks:
        found = first_in(element, local, namespaces)
        if has_content(found):
            if kind == "typed":
                kind = "html" if found.get("type") == "html" else "plain"
            return text_cell(found, kind)
    return None


HTML_BODIES = [("encoded", CONTENT, "html"), ("body", XHTML, "html")]
SUMMARIES = [("summary", ITUNES, "plain"), ("subtitle", ITUNES, "plain"),
             ("description", MEDIA, "typed")]


def normal_blanks(text):
    return " ".join(text.split())


def file_address(path):
    """The file: address pelmora-feed gives a local path."""
    quoted = urllib.parse.quote(os.path.abspath(path), safe="/-._~!$&'()*+,;=:@")
    return "file://" + quoted


def resolved(link, chain, document):
    """link made absolute: each xml:base of chain (outermost first) resolved against the one
    before, the first against the document's address; an empty link stays empty."""
    if not link:
        return link
    base = document
    for element in chain:
        value = element.get(XML_BASE)
        if value is not None:
            base = urllib.parse.urljoin(base, normal_blanks(value))
    return urllib.parse.urljoin(base, link)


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
    if kind in ("html", "html words"):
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


def rss_link(entry, namespace, chain, document):
    """The link, else a guid that is a permalink (unless isPermaLink says "false"), made
    absolute against the xml:base values in scope where it was written."""
    links = children_named(entry, "link", namespace, exact_case=False)
    link = normal_blanks(first_text(entry, "link", namespace))
    guid = first_in(entry, "guid", (namespace,))
    if link or guid is None or guid.get("isPermaLink", "true").lower() != "true":
        return resolved(link, chain + [entry] + links[:1], document)
    return resolved(normal_blanks("".join(guid.itertext())), chain + [entry, guid], document)


def rss_date(entry, namespace):
    """pubDate, dc:date, a channel's lastBuildDate, then dcterms' modified, issued, created."""
    dates = [("pubDate", (namespace,)), ("date", DC)]
    if split_name(entry.tag)[1].lower() == "channel":
        dates.append(("lastBuildDate", (namespace,)))
    dates += [("modified", DCTERMS), ("issued", DCTERMS), ("created", DCTERMS)]
    for local, namespaces in dates:
        found = first_in(entry, local, namespaces)
        date = "".join(found.itertext()).strip() if found is not None else ""
        if date:
            return date
    return ""


def rss_row(entry, namespace, chain, document):
    """The expected cells of an RSS entry: (kind, text) pairs, compared without blanks."""
    title = first_cell(entry, [("title", (namespace,), "plain"), ("title", DC, "plain")])
    description = first_cell(entry, [("description", (namespace,), "html")] + HTML_BODIES
                             + SUMMARIES)
    return (title or ("plain", ""), description or ("plain", ""),
            rss_link(entry, namespace, chain, document),
            ("plain", rss_date(entry, namespace)))


def rss_rows(root, document):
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
        rows.append(rss_row(child, namespace, [root], document) if child_ns == namespace
                    else None)
    if channel is not None:
        channel_ns, _ = split_name(channel.tag)
        for item in children_named(channel, "item", channel_ns):
            rows.append(rss_row(item, channel_ns, [root, channel], document))
    return rows


def atom_link(entry, namespace, chain, document):
    links = children_named(entry, "link", namespace)
    alternates = [link for link in links if link.get("rel", "alternate") == "alternate"]
    chosen = (alternates or links)[:1]
    href = normal_blanks(chosen[0].get("href", "")) if chosen else ""
    return resolved(href, chain + [entry] + chosen, document)


def is_base64_type(kind):
    """An Atom 1.0 media type whose content is base64: neither text nor XML."""
    kind = kind.lower()
    return ("/" in kind and not kind.startswith("text/") and kind != "application/xhtml+xml"
            and not kind.endswith("+xml") and not kind.endswith("/xml"))


def atom_text_of(text):
    """(kind, text) of one Atom text: html and xhtml texts carry markup, Atom 0.3's escaped
    text is html, base64 is decoded when it is text and shown as its type otherwise."""
    kind = text.get("type", "text")
    if text.get("mode") == "base64" or is_base64_type(kind):
        if kind.lower().startswith("text/") or kind in ("text", "html"):
            decoded = base64.b64decode("".join(text.itertext())).decode("utf-8", "replace")
            return ("html" if kind in ("html", "text/html") else "plain", decoded)
        return ("plain", "[%s]" % kind)
    if kind in ("html", "text/html") or text.get("mode") == "escaped":
        return text_cell(text, "html")
    if kind in ("xhtml", "application/xhtml+xml") or len(text) > 0:
        # Markup as elements: the engine keeps text apart from the elements.
        return ("words", "".join(text.itertext()))
    return ("plain", "".join(text.itertext()))


def atom_text(element, namespace, names):
    """(kind, text) of the first of names present with content, or None."""
    for name in names:
        found = children_named(element, name, namespace)
        if found and has_content(found[0]):
            return atom_text_of(found[0])
    return None


def atom_row(entry, namespace, text_names, chain, document):
    date = ""
    for name in ("updated", "published", "modified", "issued", "created"):
        date = first_text(entry, name, namespace)
        if date:
            break
    title = children_named(entry, "title", namespace)
    description = atom_text(entry, namespace, text_names) or first_cell(entry, HTML_BODIES)
    if description is None and "summary" in text_names:
        description = atom_text(entry, namespace, ["content"])
    description = description or first_cell(entry, SUMMARIES) or ("plain", "")
    return (atom_text_of(title[0]) if title else ("plain", ""), description,
            atom_link(entry, namespace, chain, document), ("plain", date))


def atom_rows(root, document):
    namespace, _ = split_name(root.tag)
    rows = [atom_row(root, namespace, ["subtitle", "tagline"], [], document)]
    for entry in children_named(root, "entry", namespace):
        rows.append(atom_row(entry, namespace, ["summary"], [root], document))
    return rows


def other_rows(root):
    """Any other document holding a channel or items: one row per child of the document
    element, then one per child named exactly "item" of its first child; nothing known of the
    cells. None for a document that is no feed, which lists no rows."""
    elements = [c for c in root if isinstance(c.tag, str)]
    if not elements:
        return None
    names = [split_name(c.tag)[1] for c in elements]
    channels = [c for c in elements if split_name(c.tag)[1].lower() == "channel"]
    first_items = sum(1 for c in elements[0] if isinstance(c.tag, str) and c.tag == "item")
    channel = channels[0] if channels else elements[0]
    if not channels and "item" not in names and not any(
            isinstance(c.tag, str) and c.tag == "item" for c in channel):
        return None
    return [None] * (len(elements) + first_items)


def expected(root, document):
    """(kind, rows) the file must list as; rows None when it must be refused as no feed. Links
    resolve against the address document."""
    namespace, name = split_name(root.tag)
    if name == "feed" and (namespace in ATOM_NAMESPACES or namespace == ""):
        return "atom", atom_rows(root, document)
    if name == "rss" or name == "RDF":
        return "rss", rss_rows(root, document)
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
    """The rows printed, or None with the message when the tool failed."""
    result = subprocess.run([tool, path], capture_output=True, check=False)
    if result.returncode != 0:
        message = result.stderr.decode("utf-8", "replace").strip()
        if result.returncode == NO_FEED_EXIT and not result.stdout:
            return None, "no feed: " + message
        return None, message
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
        refused = error.startswith("pelmora-feed: ") or error == "no feed: " + NO_FEED_MESSAGE
        return None if rows is not None or refused else error
    kind, links = expected(root, file_address(path))
    if links is None:
        return None if error == "no feed: " + NO_FEED_MESSAGE else "not refused as no feed"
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
            if kind_of_text.endswith("words") and sorted(got) == sorted(want):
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
