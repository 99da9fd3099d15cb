"""Kills tarnwick-cli with SIGKILL while it saves, at many moments, and checks that nothing is lost.

Two large stores take turns: every round imports the one the database does not hold and kills the
process after a random delay spread over the save (from a little before the save's first file
appears, measured beforehand, to the end of the quickest import). Afterwards the database must open with its
password and hold exactly one of the two stores, and every backup archive must be a sound ZIP.
Temporary files left by a kill are allowed; they are counted and removed.

Run as `python3 test_kill_during_save.py --binary PATH [--kills N] [--budget SECONDS]`.
"""

import argparse
import glob
import json
import math
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

PASSWORD = "убить на лету".encode("utf-8")


def make_store(seed, sections):
    """A valid store of a few megabytes: long values, a tree, notes, every attribute value."""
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


class Database:
    def __init__(self, binary, folder):
        self.binary = binary
        self.folder = folder
        self.path = os.path.join(folder, "db.twk")

    def start_import(self, json_path):
        process = subprocess.Popen([self.binary, "import", self.path, json_path], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        process.stdin.write(PASSWORD + b"\n")
        process.stdin.close()
        process.stdin = None  # already closed; communicate() must not flush it
        return process

    def import_fully(self, json_path):
        process = self.start_import(json_path)
        _, error = process.communicate(timeout=120)
        if process.returncode != 0:
            raise AssertionError("import failed: " + error.decode("utf-8", "replace"))

    def watched_import(self, json_path, kill_after=math.inf):
        """Runs an import, watching the folder every millisecond, and kills it after `kill_after` seconds.
        Calibration and kills watch the same way, so their timings agree.
        Returns (seconds until the save's first file appeared or None, seconds until the end, exit status)."""
        before = set(os.listdir(self.folder))
        started = time.monotonic()
        process = self.start_import(json_path)
        first = None
        while process.poll() is None:
            elapsed = time.monotonic() - started
            if first is None and set(os.listdir(self.folder)) - before:
                first = elapsed
            if elapsed >= kill_after:
                process.send_signal(signal.SIGKILL)
                break
            time.sleep(0.001)
        _, error = process.communicate(timeout=120)
        if process.returncode not in (0, -signal.SIGKILL):
            raise AssertionError("import failed: " + error.decode("utf-8", "replace"))
        return first, time.monotonic() - started, process.returncode

    def export(self):
        done = subprocess.run([self.binary, "export", self.path], input=PASSWORD + b"\n", capture_output=True,
                              timeout=120)
        if done.returncode != 0:
            raise AssertionError("the database does not open after a kill: " + done.stderr.decode("utf-8", "replace"))
        return done.stdout

    def check_archives(self):
        for archive in sorted(glob.glob(os.path.join(self.folder, "wb[123].zip"))):
            with zipfile.ZipFile(archive) as opened:
                bad = opened.testzip()
                if bad is not None or opened.namelist() != ["db.twk"]:
                    raise AssertionError(f"{archive} is not a sound backup archive ({opened.namelist()}, bad {bad})")

    def remove_leftovers(self):
        """Temporary files of a killed save; returns how many there were."""
        leftovers = glob.glob(os.path.join(self.folder, "db.twk.*")) + glob.glob(os.path.join(self.folder, "wb*.zip.*"))
        for path in leftovers:
            os.remove(path)
        return len(leftovers)


def run(binary, kills_wanted, budget):
    with tempfile.TemporaryDirectory(prefix="tarnwick-kill-") as folder:
        db = Database(binary, folder)
        json_paths = []
        for name, seed in (("a", 1), ("b", 2)):
            path = os.path.join(folder, name + ".json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(make_store(seed, 1000), f, ensure_ascii=False)
            json_paths.append(path)

        expected = []
        for path in json_paths:
            db.import_fully(path)
            expected.append(db.export())
        if expected[0] == expected[1]:
            raise AssertionError("the two stores must differ")
        size = os.path.getsize(db.path)

        # Where the save lies within an import: from a little before its first file appears to the end.
        timings = [db.watched_import(json_paths[k % 2]) for k in range(4)]
        holds = 1  # the last import was store b
        save_starts = min(first or 0.0 for first, _, _ in timings) * 0.8  # a save too quick to see starts at 0
        span = min(total for _, total, _ in timings)

        kills = finished = leftovers = 0
        outcomes = {"old": 0, "new": 0}
        deadline = time.monotonic() + budget
        rng = random.Random(os.getpid())
        while kills < kills_wanted and time.monotonic() < deadline:
            target = 1 - holds
            _, _, status = db.watched_import(json_paths[target], rng.uniform(save_starts, span))
            killed = status == -signal.SIGKILL
            kills += killed
            finished += not killed

            content = db.export()
            if content == expected[target]:
                outcomes["new"] += killed
                holds = target
            elif content == expected[holds] and killed:
                outcomes["old"] += 1
            else:
                raise AssertionError("the database holds neither the old store nor the new one")
            db.check_archives()
            leftovers += db.remove_leftovers()

        print(f"database of {size} bytes; an import takes {span * 1000:.0f} ms, its first file appears after "
              f"{save_starts / 0.8 * 1000:.0f} ms; kills from {save_starts * 1000:.0f} ms to the end")
        print(f"{kills} kills: {outcomes['old']} left the old store, {outcomes['new']} the new one; "
              f"{finished} imports finished before their kill; {leftovers} temporary files left behind")
        if kills < kills_wanted:
            print(f"stopped by the time budget of {budget} s")
        if kills == 0:
            raise AssertionError("no import was ever killed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--budget", type=float, default=180)
    options = parser.parse_args()
    try:
        run(options.binary, options.kills, options.budget)
    except AssertionError as error:
        print("FAILED:", error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
