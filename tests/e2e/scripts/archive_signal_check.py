#!/usr/bin/env python3
"""Runs cvx exporting an archive into a pipe (its standard output) or a FIFO, reads
it, and sends cvx a signal once a chosen number of bytes has come: SIGTERM, SIGINT
and SIGHUP in turn, after a random count each time. What the reader got must be the
start of the whole archive, end where a message ends, and read back whole with
Python's mailbox or json; cvx must end by the signal (or have finished before it).

With "stalled" the reader stops reading once the bytes have come, waits until cvx
sleeps on the full pipe, and then sends the signal (twice with "stalled-twice"):
cvx must still end by it.

Prints a line per run; exits 1 with the first fault.

    archive_signal_check.py CVX FORMAT WAY REFERENCE RUNS SEED
        FORMAT  mbox or jsonl
        WAY     pipe, fifo, stalled or stalled-twice (the last two on a pipe)
        REFERENCE  the whole archive, as a run without a signal wrote it
The base is the one CV names; cvx runs in the current directory.
"""
import fcntl
import json
import mailbox
import os
import random
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
# A run that does not end is killed after this long, and that is a fault.
DEADLINE_S = 20
# A stalled reader stops this far before the end at the latest, so that what is left
# cannot all go into the pipe.
STALLED_LEFT = 512 * 1024


def fail(text):
    print(text)
    sys.exit(1)


def message_ends(archive, form):
    """The offsets at which a message of the archive ends (0 included)."""
    ends = [0]
    if form == "jsonl":
        at = archive.find(b"\n")
        while at >= 0:
            ends.append(at + 1)
            at = archive.find(b"\n", at + 1)
        return ends
    # A "From " line only ever begins a message: the bodies' own are quoted.
    at = archive.find(b"\nFrom ", 1)
    while at >= 0:
        ends.append(at + 1)
        at = archive.find(b"\nFrom ", at + 1)
    ends.append(len(archive))
    return ends


def whole_messages(got, form):
    """How many messages Python reads from the bytes, each read through."""
    if form == "jsonl":
        count = 0
        for line in got.split(b"\n")[:-1]:
            json.loads(line.decode("utf-8"))
            count += 1
        return count
    with tempfile.NamedTemporaryFile(suffix=".mbox") as f:
        f.write(got)
        f.flush()
        box = mailbox.mbox(f.name, create=False)
        count = 0
        for message in box:
            if message.get_from() is None or message["Message-ID"] is None:
                fail("a message without its From line or Message-ID")
            message.get_payload(decode=True)
            count += 1
        return count


def default_signals():
    # As an operator's shell leaves them, whatever ran this script ignores.
    for s in SIGNALS:
        signal.signal(s, signal.SIG_DFL)


def start(cvx, form, way):
    args = [cvx, "EXPORT", "-B", "*", "--format=" + form, "-OUT"]
    if way == "fifo":
        if os.path.exists("OUT.FIFO"):
            os.unlink("OUT.FIFO")
        os.mkfifo("OUT.FIFO")
        # Opened without waiting, then waited on until cvx opens it (a FIFO that never
        # had a writer does not read as ended).
        fd = os.open("OUT.FIFO", os.O_RDONLY | os.O_NONBLOCK)
        run = subprocess.Popen(args + ["OUT.FIFO"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=default_signals)
        waiting = select.poll()
        waiting.register(fd, select.POLLIN)
        if not waiting.poll(DEADLINE_S * 1000):
            run.kill()
            fail("cvx never wrote to the FIFO")
        os.set_blocking(fd, True)
        return run, fd
    # Standard output by /proc, where no name taken wrongly can make a file.
    run = subprocess.Popen(args + ["/proc/self/fd/1"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, preexec_fn=default_signals)
    return run, run.stdout.fileno()


def read_until(fd, got, count):
    while len(got) < count:
        piece = os.read(fd, 65536)
        if not piece:
            return False
        got += piece
    return True


def state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rpartition(")")[2].split()[0]


def waiting_bytes(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


def wait_until_blocked(run, fd):
    """Until cvx sleeps with the pipe as full as it gets, a few looks in a row."""
    deadline = time.monotonic() + DEADLINE_S
    seen, still = -1, 0
    while still < 5:
        if time.monotonic() > deadline or state(run.pid) == "Z":
            run.kill()
            fail("cvx never came to wait on the full pipe")
        now = waiting_bytes(fd)
        still = still + 1 if now == seen and state(run.pid) == "S" else 0
        seen = now
        time.sleep(0.01)


def taken(run, sent):
    """Until cvx has taken the signal (it is no longer pending), or has ended."""
    bit = 1 << (sent - 1)
    deadline = time.monotonic() + DEADLINE_S
    while run.poll() is None and time.monotonic() < deadline:
        try:
            with open("/proc/%d/status" % run.pid) as f:
                pending = [int(line.split()[1], 16) for line in f if line.startswith(("SigPnd:", "ShdPnd:"))]
        except OSError:
            return
        if not any(p & bit for p in pending):
            return
        time.sleep(0.01)


def ended(run):
    try:
        return run.wait(timeout=DEADLINE_S)
    except subprocess.TimeoutExpired:
        run.kill()
        run.wait()
        fail("cvx still ran %d s after its signal" % DEADLINE_S)


def main():
    cvx, form, way, reference_path, runs, seed = sys.argv[1:7]
    with open(reference_path, "rb") as f:
        reference = f.read()
    ends = set(message_ends(reference, form))
    chooser = random.Random(int(seed))
    cut_short = 0
    for n in range(int(runs)):
        sent = SIGNALS[n % len(SIGNALS)]
        last = len(reference) - STALLED_LEFT if way.startswith("stalled") else len(reference)
        after = chooser.randrange(1, last)
        run, fd = start(cvx, form, way)
        got = bytearray()
        came = read_until(fd, got, after)
        if came and way.startswith("stalled"):
            wait_until_blocked(run, fd)
        if came:
            run.send_signal(sent)
            if way == "stalled-twice":
                taken(run, sent)
                if run.poll() is None:
                    run.send_signal(sent)
        if way.startswith("stalled"):
            status = ended(run)
            run.stdout.close()
            what = "ended by %s" % signal.Signals(-status).name if status < 0 else "status %d" % status
            print("run %d: %s after %d bytes, the reader stopped: %s" % (n, sent.name, after, what))
            if came and status != -sent:
                fail("run %d: not ended by %s once the reader stopped" % (n, sent.name))
            cut_short += came
            continue
        read_until(fd, got, len(reference) + 1)
        if way == "fifo":
            os.close(fd)
        else:
            run.stdout.close()
        status = ended(run)
        got = bytes(got)
        if reference[:len(got)] != got:
            fail("run %d: the bytes differ from the whole archive's" % n)
        if len(got) not in ends:
            fail("run %d: %s after %d bytes: the reader got %d bytes, which end inside a message"
                 % (n, sent.name, after, len(got)))
        messages = whole_messages(got, form)
        if len(got) < len(reference):
            cut_short += 1
            if status != -sent:
                fail("run %d: cut short, but the status is %d, not the signal" % (n, status))
        elif status not in (0, -sent):
            fail("run %d: status %d" % (n, status))
        print("run %d: %s after %d bytes: %d whole messages in %d bytes, status %d"
              % (n, sent.name, after, messages, len(got), status))
    print("cut short: %d" % cut_short)


main()
