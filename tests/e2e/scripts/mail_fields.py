#!/usr/bin/env python3
"""Prints header fields of each message of a mailbox cvx wrote, as Python's mailbox
and email modules read them, one line a message.

    mail_fields.py ids MBOX      Message-ID, In-Reply-To, References ("-" for none)
    mail_fields.py list-id MBOX  List-Id's identifier, the length of its phrase as
                                 written (unfolded), and the phrase as a reader shows it
"""
import email.header
import email.utils
import mailbox
import sys


def ids(message):
    references = " ".join(message["References"].split()) if message["References"] else "-"
    return "%s %s %s" % (message["Message-ID"], message["In-Reply-To"] or "-", references)


def list_id(message):
    written = message["List-Id"].replace("\n", "")  # unfolded: a fold is a line end before a blank
    phrase = written.rpartition("<")[0].rstrip(" ")
    shown = str(email.header.make_header(email.header.decode_header(written)))
    name, identifier = email.utils.parseaddr(shown)
    return "%s|%d|%s" % (identifier, len(phrase), name)


def main():
    mode, path = sys.argv[1:3]
    show = ids if mode == "ids" else list_id
    for message in mailbox.mbox(path, create=False):
        print(show(message))


main()
