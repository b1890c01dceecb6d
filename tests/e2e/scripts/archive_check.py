#!/usr/bin/env python3
"""Reads an archive cvx wrote (a mailbox or JSON Lines) with Python's own readers
and compares every message, field by field, with the UTF-8 text export of the same
selection; in a mailbox, each encoded word of the text fields is also decoded on its
own, as strict readers do. Each Message-ID is checked against its own making: the
first 16 hex digits of SHA-256 over the board number, date, time, sender, recipient
and subject as stored (code page 437), each with a NUL, and ".N" for the N-th repeat
in the file. "ids" compares the IDs of a mailbox and a JSON Lines file of the same
selection. Prints the number of messages compared; exits 1 with the first
difference.

    archive_check.py mbox TEXT.TXT ARCHIVE.MBOX DOMAIN
    archive_check.py jsonl TEXT.TXT ARCHIVE.JSONL
    archive_check.py ids ARCHIVE.MBOX ARCHIVE.JSONL
"""
import base64
import binascii
import email.policy
import hashlib
import json
import mailbox
import re
import sys

DOUBLE = "\u2550" * 79
SINGLE = "\u2500" * 79
# Code page 437's glyphs of the bytes 1 to 31 and of 127.
GLYPHS = dict(zip(range(1, 32), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"))
GLYPHS[127] = "⌂"


def fail(text):
    print(text)
    sys.exit(1)


def glyphs(text):
    return "".join(GLYPHS.get(ord(c), c) for c in text)


def text_export(path):
    """The messages of a UTF-8 text export, each a dict of its header lines and body."""
    with open(path, encoding="utf-8", newline="") as f:
        content = f.read()
    if "\r" in content:
        fail("a CR in the UTF-8 text export")
    messages = []
    for block in content.split(DOUBLE + "\n")[1:]:
        head, _, body = block.partition(SINGLE + "\n")
        lines = head.split("\n")
        m = re.fullmatch(r"Message : #(-?\d+) - (.*) \((\d+) of (\d+)\) ", lines[0])
        if not m:
            fail("not a message line: %r" % lines[0])
        message = {
            "number": int(m.group(1)), "board_name": m.group(2),
            "position": int(m.group(3)), "count": int(m.group(4)),
            "date_time": lines[1][len("   Date : "):],
            "from": lines[2][len("   From : "):],
            "to": lines[3][len("     To : "):],
            "subject": lines[4][len("Subject : "):],
            "prev": None, "next": None,
        }
        if len(lines) > 6 and lines[5].startswith("Replies : "):
            links = lines[5][len("Replies : "):]
            p = re.match(r"#(\d+) <-", links)
            n = re.search(r"-> #(\d+)$", links)
            message["prev"] = int(p.group(1)) if p else None
            message["next"] = int(n.group(1)) if n else None
        if not body.endswith("\n\n") and body != "\n":
            fail("message %d does not end in its empty line" % message["number"])
        message["body"] = body[:-1]  # without the closing empty line
        messages.append(message)
    return messages


def address(name, domain):
    local = re.sub(r"[^a-z0-9]+", ".", name.encode("cp437", "replace").decode("ascii", "replace").lower()
                   if False else "".join(c.lower() if c.isascii() and c.isalnum() else "." for c in name))
    local = re.sub(r"\.+", ".", local).strip(".")
    return (local or "unknown") + "@" + domain


def stem(board, date, time, sender, recipient, subject):
    """The ID's stem from the fields as text: each back to its stored bytes."""
    fields = [str(board).encode("ascii")] + [f.encode("cp437") for f in (date, time, sender, recipient, subject)]
    return hashlib.sha256(b"".join(f + b"\0" for f in fields)).hexdigest()[:16]


class Ids:
    """The IDs of one file in their order: the copy of each stem counted."""

    def __init__(self):
        self.copies = {}

    def next(self, stem_digits, domain):
        copy = self.copies.get(stem_digits, 0) + 1
        self.copies[stem_digits] = copy
        return "<%s%s@%s>" % (stem_digits, "" if copy == 1 else ".%d" % copy, domain)


def id_parts(message_id):
    m = re.fullmatch(r"<([0-9a-f]{16})(?:\.([2-9]|[1-9]\d+))?@([a-z0-9.-]+)>", message_id or "")
    return m and m.groups()


def expect(what, got, wanted, number, source="the text export"):
    if got != wanted:
        fail("message %d, %s: %r, %s says %r" % (number, what, got, source, wanted))


ENCODED_WORD = re.compile(r"=\?UTF-8\?([BQ])\?([^?]*)\?=")


def decode_word(encoding, text, number):
    """One encoded word on its own, as a strict reader decodes it."""
    try:
        if encoding == "B":
            raw = base64.b64decode(text, validate=True)
        else:
            if not re.fullmatch(r"(?:[A-Za-z0-9!*+/_-]|=[0-9A-F]{2})*", text):
                fail("message %d: %r is not Q-encoded" % (number, text))
            raw = re.sub(rb"=([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), text.replace("_", " ").encode())
    except binascii.Error:
        fail("message %d: %r is not base64" % (number, text))
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        fail("message %d: the encoded word %r is not whole UTF-8 characters" % (number, text))


def check_header_words(raw, number):
    """The text fields as strict readers take them, which never join encoded words
    before decoding: each word whole UTF-8 characters, only a field's last one padded,
    and no line of a text field past 78 columns."""
    head = raw.split(b"\n\n", 1)[0].decode("ascii")
    fields = []
    for line in head.split("\n"):
        if line[:1] == " ":
            fields[-1].append(line)
        else:
            fields.append([line])
    for lines in fields:
        name = lines[0].partition(":")[0]
        if name not in ("From", "To", "Subject", "X-BBS-Date", "X-BBS-Board"):
            continue
        if name not in ("From", "To"):  # an address cannot be folded
            for line in lines:
                if len(line) > 78:
                    fail("message %d: a %s line of %d columns: %r" % (number, name, len(line), line))
        tokens = "".join(lines)[len(name) + 1:].split()
        words = [ENCODED_WORD.fullmatch(t) for t in tokens]
        words = [w for w in words if w]
        for i, w in enumerate(words):
            if len(w.group(0)) > 75:
                fail("message %d: an encoded word of %d characters" % (number, len(w.group(0))))
            decode_word(w.group(1), w.group(2), number)
            if w.group(1) == "B" and w.group(2).endswith("=") and i + 1 < len(words):
                fail("message %d: %s: a padded word before another: %r" % (number, name, w.group(0)))


def check_mbox(texts, path, domain):
    box = mailbox.mbox(path, create=False)
    keys = list(box.keys())
    if len(keys) != len(texts):
        fail("%d messages in the mailbox, %d in the text export" % (len(keys), len(texts)))
    ids = set()
    made = Ids()
    for key, t in zip(keys, texts):
        n = t["number"]
        raw = box.get_bytes(key)
        check_header_words(raw, n)
        m = email.message_from_bytes(raw, policy=email.policy.default)
        for field, name in (("From", t["from"]), ("To", t["to"])):
            a = m[field].addresses
            expect(field + " count", len(a), 1, n)
            expect(field + " name", a[0].display_name, glyphs(name), n)
            expect(field + " address", a[0].addr_spec, address(name, domain), n)
        expect("Subject", str(m["Subject"]), glyphs(t["subject"]), n)
        date, _, time = t["date_time"].rpartition(" ")
        stored = date + (" " + time if time else "")
        expect("X-BBS-Date", str(m["X-BBS-Date"]), glyphs(stored), n)
        expect("X-BBS-Message", str(m["X-BBS-Message"]), "%d (%d of %d)" % (n, t["position"], t["count"]), n)
        board = str(m["X-BBS-Board"])
        expect("X-BBS-Board name", board.partition(" ")[2], glyphs(t["board_name"]), n)
        board_number = int(board.partition(" ")[0])
        message_id = str(m["Message-ID"])
        if message_id in ids:
            fail("message %d: Message-ID %s given twice" % (n, message_id))
        ids.add(message_id)
        expect("Message-ID", message_id,
               made.next(stem(board_number, date, time, t["from"], t["to"], t["subject"]), domain), n)
        expect("X-BBS-ID-Rule", m.get_all("X-BBS-ID-Rule"), ["2"], n)
        # RFC 2919: the phrase, then the list's identifier, which differs by board.
        list_id = m["List-Id"]
        expect("List-Id identifier", re.sub(r".*<(.*)>$", r"\1", str(list_id)), "board-%d.%s" % (board_number, domain),
               n)
        expect("List-Id phrase", str(list_id).rpartition(" <")[0] if " <" in str(list_id) else "",
               glyphs(t["board_name"]), n)
        # Only a parent the index holds is named, and the root of the list comes first.
        references = str(m["References"]).split() if m["References"] else []
        expect("In-Reply-To", m["In-Reply-To"] and str(m["In-Reply-To"]), references[-1] if references else None, n)
        if len(references) > 10 or any(not id_parts(r) or id_parts(r)[1] for r in references):
            fail("message %d: References %r" % (n, references))
        if references and t["prev"] is None:
            fail("message %d names a parent without a reply link" % n)
        expect("X-BBS-Next-Reply", m["X-BBS-Next-Reply"] and int(str(m["X-BBS-Next-Reply"])), t["next"], n)
        if m["Date"] is None or m["Date"].datetime is None:
            fail("message %d: no Date Python can read" % n)
        expect("Content-Type", m.get_content_type() + ";" + m.get_content_charset(), "text/plain;utf-8", n)
        body = m.get_content()
        # mboxrd: every ^>*From line got one more > on its way in.
        body = re.sub(r"(?m)^>(>*From )", r"\1", body)
        expect("body", body, t["body"], n)
        sender = box.get_message(key).get_from()
        expect("From line's address", sender.split(" ")[0], address(t["from"], domain), n)
    return len(keys)


def check_jsonl(texts, path):
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        fail("a byte-order mark")
    lines = raw.split(b"\n")
    if lines[-1] != b"":
        fail("the last line has no line end")
    lines = lines[:-1]
    if len(lines) != len(texts):
        fail("%d lines, %d messages in the text export" % (len(lines), len(texts)))
    keys = ["board", "board_name", "number", "position", "count", "date", "time", "datetime", "from", "to",
            "subject", "reply_to", "next_reply", "text", "kludges", "message_id", "in_reply_to", "references"]
    made = Ids()

    def no_constants(name):
        fail("%s is not JSON" % name)

    for line, t in zip(lines, texts):
        o = json.loads(line.decode("utf-8"), parse_constant=no_constants)
        n = t["number"]
        expect("keys", list(o.keys()), keys, n)
        expect("number", o["number"], n, n)
        for key in ("board_name", "position", "count", "from", "to", "subject"):
            expect(key, o[key], t[key], n)
        expect("date and time", o["date"] + " " + o["time"], t["date_time"], n)
        expect("reply_to", o["reply_to"], t["prev"], n)
        expect("next_reply", o["next_reply"], t["next"], n)
        expect("text", o["text"], t["body"], n)
        if o["datetime"] is not None and not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:00", o["datetime"]):
            fail("message %d: datetime %r" % (n, o["datetime"]))
        if not all(isinstance(k, str) for k in o["kludges"]):
            fail("message %d: kludges %r" % (n, o["kludges"]))
        parts = id_parts(o["message_id"])
        if not parts:
            fail("message %d: message_id %r" % (n, o["message_id"]))
        expect("message_id", o["message_id"],
               made.next(stem(o["board"], o["date"], o["time"], o["from"], o["to"], o["subject"]), parts[2]), n)
        references = o["references"]
        expect("in_reply_to", o["in_reply_to"], references[-1] if references else None, n)
    return len(lines)


def check_ids(mbox_path, jsonl_path):
    """The mailbox's Message-ID, In-Reply-To and References of each message against the
    JSON Lines keys of the same message."""
    box = mailbox.mbox(mbox_path, create=False)
    with open(jsonl_path, encoding="utf-8") as f:
        objects = [json.loads(line) for line in f]
    if len(box) != len(objects):
        fail("%d messages in the mailbox, %d lines" % (len(box), len(objects)))
    for key, o in zip(box.keys(), objects):
        m = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
        n = o["number"]
        expect("message_id", o["message_id"], str(m["Message-ID"]), n, "the mailbox")
        expect("in_reply_to", o["in_reply_to"], m["In-Reply-To"] and str(m["In-Reply-To"]), n, "the mailbox")
        expect("references", o["references"], str(m["References"]).split() if m["References"] else [], n, "the mailbox")
    return len(objects)


def main():
    mode, first, second = sys.argv[1:4]
    if mode == "ids":
        print(check_ids(first, second))
        return
    texts = text_export(first)
    count = check_mbox(texts, second, sys.argv[4]) if mode == "mbox" else check_jsonl(texts, second)
    print(count)


main()
