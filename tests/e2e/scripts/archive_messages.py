#!/usr/bin/env python3
"""Lists the messages of an archive cvx wrote, read by Python's own readers: one
line per message, its Message-ID, a digest of its body and its subject, tab
between them, in the archive's order (a maildir's sorted by ID). The bodies are
compared as the readers give them, so the same message gives the same line from a
mailbox and from a maildir.

    archive_messages.py mbox ARCHIVE.MBOX
    archive_messages.py maildir DIRECTORY
    archive_messages.py jsonl ARCHIVE.JSONL
"""
import email.policy
import hashlib
import json
import mailbox
import sys


def digest(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()[:16]


def mail_line(message):
    body = message.get_payload(decode=True).decode("utf-8")
    return "\t".join([message["Message-ID"], digest(body), str(message["Subject"])])


def main():
    form, path = sys.argv[1], sys.argv[2]
    lines = []
    if form == "mbox":
        box = mailbox.mbox(path, factory=None, create=False)
        for message in box:
            # The reader leaves out the empty line before the next From line, and
            # keeps the mboxrd quoting.
            body = message.get_payload(decode=True).decode("utf-8")
            unquoted = []
            for line in body.split("\n"):
                stripped = line.lstrip(">")
                # mboxrd: one ">" less on a line that is a From line under its quotes.
                unquoted.append(line[1:] if stripped.startswith("From ") and line.startswith(">") else line)
            lines.append("\t".join([message["Message-ID"], digest("\n".join(unquoted)), str(message["Subject"])]))
    elif form == "maildir":
        box = mailbox.Maildir(path, factory=None, create=False)
        for key in box.iterkeys():
            lines.append(mail_line(box.get_message(key)))
        lines.sort()
    elif form == "jsonl":
        with open(path, encoding="utf-8") as f:
            for line in f:
                record = json.loads(line)
                lines.append("\t".join([record["message_id"], digest(record["text"]), record["subject"]]))
    else:
        sys.exit("unknown form " + form)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
