"""Kills tarnwick-cli with SIGKILL inside its save, at chosen points, and checks after every kill that nothing is lost.

Two stores of about 300 KB take turns: every round imports the one the database does not hold. The save shows
itself in the folder as file events (inotify): it opens the database to archive it, creates the archive's
temporary file, renames it into its slot, deletes the next slot, creates the database's temporary file and
renames it over the database. A few whole imports record that sequence and the time between its events.
Each round then picks one event before the database is replaced and kills the import at a random moment
between that event and the next, so the kills spread over every step of the save. The events the import made
before it died say where the kill landed: inside the save (its first event seen, the database not yet
replaced), after the replace, or nowhere (the import finished first).

After every kill:
- the database holds exactly the old store (its bytes did not change) or the new one (it opens with the
  password and exports the new store); it is never changed in place;
- every wb*.zip is a sound ZIP (Python's zipfile) holding the database's one entry.
Temporary files left by a kill are counted and removed. A kill between writing an archive and deleting the
next slot leaves all three slots full, and then no later save makes a backup; the test frees the slot the
killed save would have freed, and counts how often that happened.
The test fails unless at least --minimum kills landed inside the save.

Run as `python3 test_kill_during_save.py --binary PATH [--kills N] [--minimum M] [--seed S]`.
"""

import argparse
import ctypes
import glob
import hashlib
import json
import os
import random
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

PASSWORD = "убить на лету".encode("utf-8")
DATABASE = "db.twk"
WAIT = 120  # seconds for one import or export; a hung one fails the test

IN_OPEN, IN_CLOSE_WRITE, IN_CLOSE_NOWRITE, IN_MOVED_TO, IN_CREATE, IN_DELETE = 0x20, 0x08, 0x10, 0x80, 0x100, 0x200
IN_NONBLOCK, IN_CLOEXEC = os.O_NONBLOCK, os.O_CLOEXEC


def make_store(seed, sections):
    """A valid store, about 1 KB a section: long values, a tree, notes, every attribute value."""
    rng = random.Random(seed)
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 -_.:/ЖжЯяЁё"

    def text(length):
        return "".join(rng.choice(alphabet) for _ in range(length))

    store = []
    for k in range(1, sections + 1):
        store.append({
            "id": k,
            "parent": rng.randrange(k),
            "name": text(20),
            "expanded": rng.random() < 0.5,
            "notes": "\r\n".join(text(60) for _ in range(rng.randrange(4))),
            "fields": [{"name": text(10), "value": text(120), "attr": rng.randrange(256)} for _ in range(6)],
        })
    return {"sections": store}


def role(name):
    """What a file of the folder is to the save, or None for files it does not write (the lock, the JSON)."""
    if name == DATABASE:
        return "database"
    if name in ("wb1.zip", "wb2.zip", "wb3.zip"):
        return "archive"
    if name.startswith(DATABASE + ".") or (name.startswith("wb") and ".zip." in name):
        return "temporary"
    return None


class FolderEvents:
    """The kernel's record of what happens to the files of one folder (inotify, through the C library)."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        # With the closes watched too, two opens of one file are never neighbours, which the kernel would
        # merge into one event when the first is still unread.
        mask = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE
        if self.fd < 0 or libc.inotify_add_watch(self.fd, os.fsencode(folder), mask) < 0:
            raise AssertionError("cannot watch the folder: " + os.strerror(ctypes.get_errno()))

    def read(self, timeout):
        """Events that arrive within `timeout` seconds, as (when seen, mask, role); [] if none did."""
        if not select.select([self.fd], [], [], timeout)[0]:
            return []
        seen = time.monotonic()
        data = os.read(self.fd, 65536)
        events, offset = [], 0
        while offset < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode("utf-8", "replace")
            offset += 16 + length
            if role(name):
                events.append((seen, mask & ~0x40000000, role(name)))  # without IN_ISDIR
        return events

    def drain(self):
        events = []
        while batch := self.read(0):
            events += batch
        return events


SAVE_START = (IN_OPEN, "database")  # the backup reads the file it is about to replace
REPLACED = (IN_MOVED_TO, "database")


def save_events(events, opens_before_save):
    """The events of the save: from the database's open number `opens_before_save` + 1 to its replace."""
    opens = 0
    for start, (_, mask, what) in enumerate(events):
        if (mask, what) == SAVE_START:
            opens += 1
            if opens > opens_before_save:
                save = events[start:]
                end = next((i for i, (_, mask, what) in enumerate(save) if (mask, what) == REPLACED), len(save) - 1)
                return save[:end + 1]
    return []


class Database:
    def __init__(self, binary, folder):
        self.binary = binary
        self.folder = folder
        self.path = os.path.join(folder, DATABASE)

    def start_import(self, json_path):
        process = subprocess.Popen([self.binary, "import", self.path, json_path], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        process.stdin.write(PASSWORD + b"\n")
        process.stdin.close()
        process.stdin = None  # already closed; communicate() must not flush it
        return process

    def finish(self, process, allowed):
        _, error = process.communicate(timeout=WAIT)
        if process.returncode not in allowed:
            raise AssertionError(f"import failed ({process.returncode}): " + error.decode("utf-8", "replace"))
        return process.returncode

    def export(self):
        done = subprocess.run([self.binary, "export", self.path], input=PASSWORD + b"\n", capture_output=True,
                              timeout=WAIT)
        if done.returncode != 0:
            raise AssertionError("the database does not open after a kill: " + done.stderr.decode("utf-8", "replace"))
        return done.stdout

    def read(self):
        with open(self.path, "rb") as f:
            return f.read()

    def remove_leftovers(self):
        """Temporary files of a killed save; returns how many there were."""
        leftovers = glob.glob(os.path.join(self.folder, DATABASE + ".*")) + \
            glob.glob(os.path.join(self.folder, "wb[123].zip.*"))
        for path in leftovers:
            os.remove(path)
        return len(leftovers)

    def free_full_ring(self):
        """When all three slots exist, deletes the one after the newest, as the killed save would have."""
        slots = [os.path.join(self.folder, f"wb{n}.zip") for n in (1, 2, 3)]
        if not all(os.path.exists(slot) for slot in slots):
            return False
        newest = max(range(3), key=lambda n: os.stat(slots[n]).st_mtime_ns)
        os.remove(slots[(newest + 1) % 3])
        return True


class ArchiveCheck:
    """Every archive must be a sound ZIP holding the database's entry; each content is read once."""

    def __init__(self, folder):
        self.folder = folder
        self.sound = set()

    def __call__(self):
        for archive in sorted(glob.glob(os.path.join(self.folder, "wb[123].zip"))):
            with open(archive, "rb") as f:
                digest = hashlib.sha256(f.read()).digest()
            if digest in self.sound:
                continue
            with zipfile.ZipFile(archive) as opened:
                bad = opened.testzip()
                if bad is not None or opened.namelist() != [DATABASE]:
                    raise AssertionError(f"{archive} is not a sound backup archive ({opened.namelist()}, bad {bad})")
            self.sound.add(digest)


def watch_import(db, events, json_path, opens_before_save=0, kill_at=None):
    """Imports `json_path` while reading the folder's events as they come. With `kill_at` = (event, delay),
    kills the import `delay` seconds after the save's event number `event`. Returns the exit status and the
    events the import made."""
    events.drain()
    process = db.start_import(json_path)
    seen = []
    deadline = time.monotonic() + WAIT
    while process.poll() is None:
        seen += events.read(0.05)
        if kill_at and len(steps := save_events(seen, opens_before_save)) > kill_at[0]:
            time.sleep(max(0.0, steps[kill_at[0]][0] + kill_at[1] - time.monotonic()))
            process.send_signal(signal.SIGKILL)
            break
        if time.monotonic() > deadline:
            process.kill()
            raise AssertionError("an import did not end")
    status = db.finish(process, (0, -signal.SIGKILL) if kill_at else (0,))
    return status, seen + events.drain()


def measure_save(db, events, json_paths, holds):
    """Whole imports, each of the store the database does not hold: the save's event sequence and the median
    time between its events. Returns them with the number of opens of the database before the save, and
    which store the database holds afterwards."""

    def import_other():
        nonlocal holds
        holds = 1 - holds
        return watch_import(db, events, json_paths[holds])[1]

    first = import_other()
    # The first create in the folder comes from the save; the open of the database just before it began it.
    create = next(i for i, (_, mask, _) in enumerate(first) if mask == IN_CREATE)
    opens_before_save = sum(1 for _, mask, what in first[:create] if (mask, what) == SAVE_START) - 1
    runs = [save_events(import_other(), opens_before_save) for _ in range(3)]
    shapes = {tuple((mask, what) for _, mask, what in run) for run in runs}
    if len(shapes) != 1 or not runs[0] or (runs[0][-1][1], runs[0][-1][2]) != REPLACED:
        raise AssertionError(f"the save does not show the same events every time: {shapes}")
    steps = [(mask, what) for _, mask, what in runs[0]]
    gaps = [statistics.median(run[i + 1][0] - run[i][0] for run in runs) for i in range(len(steps) - 1)]
    return opens_before_save, steps, gaps, holds


def prepare(db, folder):
    """Two stores as JSON files, what the database exports when it holds each, and a ring in its steady state."""
    json_paths = []
    for name, seed in (("a", 1), ("b", 2)):
        path = os.path.join(folder, name + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(make_store(seed, 300), f, ensure_ascii=False)
        json_paths.append(path)
    expected = []
    for path in json_paths:
        db.finish(db.start_import(path), (0,))
        expected.append(db.export())
    if expected[0] == expected[1]:
        raise AssertionError("the two stores must differ")
    # Two more saves: two archives, and the slot after the free one exists, so every save deletes it.
    for path in json_paths:
        db.finish(db.start_import(path), (0,))
    return json_paths, expected


def holds_new_store(db, before, replaced, new_export):
    """Whether the database now holds the new store; fails unless it holds exactly the old or the new one."""
    if db.read() == before:
        return False
    if not replaced:
        raise AssertionError("the database file was changed in place")
    if db.export() != new_export:
        raise AssertionError("the database holds neither the old store nor the new one")
    return True


def run(binary, kills_wanted, minimum, seed):
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarnwick-kill-") as folder:
        db = Database(binary, folder)
        json_paths, expected = prepare(db, folder)
        events = FolderEvents(folder)
        opens_before_save, steps, gaps, holds = measure_save(db, events, json_paths, 1)
        check_archives = ArchiveCheck(folder)
        check_archives()

        rng = random.Random(seed)
        counts = dict(inside=0, after=0, finished=0, new=0, leftovers=0, full_rings=0)
        kills = 0
        while kills < kills_wanted:
            if counts["finished"] > kills_wanted:
                raise AssertionError(f"{counts['finished']} imports finished before their kill")
            before = db.read()
            target = rng.randrange(len(steps) - 1)  # an event before the database is replaced
            status, made = watch_import(db, events, json_paths[1 - holds], opens_before_save,
                                        (target, rng.uniform(0, gaps[target])))
            replaced = any((mask, what) == REPLACED for _, mask, what in made)
            if status == 0:
                counts["finished"] += 1
            else:
                kills += 1
                counts["after" if replaced else "inside"] += 1
            if holds_new_store(db, before, replaced, expected[1 - holds]):
                counts["new"] += 1
                holds = 1 - holds
            check_archives()
            counts["leftovers"] += db.remove_leftovers()
            counts["full_rings"] += db.free_full_ring()

        print(f"database of {os.path.getsize(db.path)} bytes; the save's events: "
              + ", ".join(f"{what} {mask:#x}" for mask, what in steps)
              + "; median gaps " + ", ".join(f"{gap * 1000:.1f}" for gap in gaps) + " ms")
        print(f"{kills} kills (seed {seed}): {counts['inside']} inside the save, {counts['after']} after the database "
              f"was replaced; {counts['finished']} imports finished before their kill; the database held the new "
              f"store {counts['new']} times, the old one otherwise; {counts['leftovers']} temporary files left "
              f"behind; all three slots full {counts['full_rings']} times; {time.monotonic() - started:.0f} s")
        if counts["inside"] < minimum:
            raise AssertionError(f"only {counts['inside']} of {kills} kills landed inside the save, "
                                 f"fewer than the {minimum} required")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--minimum", type=int, default=150, help="kills that must land inside the save")
    parser.add_argument("--seed", type=int, default=os.getpid(), help="chooses the kill points")
    options = parser.parse_args()
    try:
        run(options.binary, options.kills, options.minimum, options.seed)
    except AssertionError as error:
        print("FAILED:", error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
