"""Shared by the tests of tarnwick-cli: running the binary, the reference databases, scratch folders.

Every test file is run as `python3 FILE --binary PATH --vectors DIR`.
"""

import argparse
import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

BINARY = None
VECTORS = None

REJECTED = "wrong password or damaged file"
VECTOR_NAMES = ("basic", "cyrillic", "empty")


def run_cli(args, stdin=b"", cwd=None):
    """Runs the tool with `stdin` as its standard input; returns (exit code, stdout text, stderr text)."""
    done = subprocess.run([BINARY, *args], input=stdin, capture_output=True, cwd=cwd, timeout=60)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def vector_path(name, suffix):
    return os.path.join(VECTORS, name + suffix)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def vector_bytes(name, suffix):
    return read_bytes(vector_path(name, suffix))


def vector_json(name):
    with open(vector_path(name, ".json"), encoding="utf-8") as f:
        return json.load(f)


def password(name):
    return vector_bytes(name, ".password")


def basic_store_with(section_name):
    """The basic store with the first section renamed, so each version is told apart."""
    store = copy.deepcopy(vector_json("basic"))
    store["sections"][0]["name"] = section_name
    return store


def folder_state(folder):
    """Every file of a folder with its bytes: equal states mean nothing was written."""
    return {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def enciphered_basic(body_lines):
    """A database file with the basic header and the given body, enciphered with the basic password.

    The file cipher xors every byte with a key stream of period 64, so the stream is simply the xor of
    basic.twk with basic.plain; this makes files the tool itself would refuse to write.
    """
    plain_reference = vector_bytes("basic", ".plain")
    stream = bytes(a ^ b for a, b in zip(vector_bytes("basic", ".twk")[:64], plain_reference[:64]))
    header = b"".join(line + b"\r\n" for line in plain_reference.split(b"\r\n")[:2])
    plain = header + b"".join(line + b"\r\n" for line in body_lines)
    padded = plain + b"\0" * (8 - len(plain) % 8)
    return bytes(byte ^ stream[i % 64] for i, byte in enumerate(padded))


class CliTestCase(unittest.TestCase):
    """A test with its own scratch folder, removed afterwards."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="tarnwick-cli-")
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        # The databases seen protected are remembered in the user's state folder: one of the test's own,
        # apart from the scratch folder whose files the tests compare.
        state = tempfile.TemporaryDirectory(prefix="tarnwick-cli-state-")
        self.addCleanup(state.cleanup)
        self.addCleanup(os.environ.__setitem__, "XDG_STATE_HOME", os.environ.get("XDG_STATE_HOME", ""))
        os.environ["XDG_STATE_HOME"] = state.name

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_file(self, name, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def write_json(self, name, store):
        return self.write_file(name, json.dumps(store, ensure_ascii=False))

    def copy_vector(self, name, target="db.twk"):
        return self.write_file(target, vector_bytes(name, ".twk"))

    def export(self, db, secret):
        code, out, err = run_cli(["export", db], secret)
        self.assertEqual((code, err), (0, ""), "export of " + db)
        return json.loads(out)


def main():
    global BINARY, VECTORS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--vectors", required=True)
    known, rest = parser.parse_known_args()
    BINARY = os.path.abspath(known.binary)
    VECTORS = os.path.abspath(known.vectors)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
