"""protect and unprotect convert between the two file forms; check names the form; import and export
work on both."""

import os
import pty
import select
import subprocess
import time
import zipfile

import cli_support
from cli_support import CliTestCase, folder_state, password, read_bytes, run_cli, vector_json

MAGIC = b"TARNWICK"


def form_line(form):
    return f"form: {form}\n"


class ConversionTest(CliTestCase):
    def place(self, name):
        """A folder of its own per database, so each has its own backup ring."""
        folder = self.path(name)
        os.mkdir(folder)
        db = os.path.join(folder, "db.twk")
        with open(db, "wb") as f:
            f.write(cli_support.vector_bytes(name, ".twk"))
        return folder, db

    def archived(self, folder, archive):
        with zipfile.ZipFile(os.path.join(folder, archive)) as z:
            return z.read("db.twk")

    def convert(self, command, db, secret, archive="wb1.zip"):
        """Runs protect or unprotect, which says what it did and which archive holds the previous file."""
        code, out, err = run_cli([command, db], secret)
        form = "protected" if command == "protect" else "legacy"
        said = f"{db} rewritten in the {form} form; previous version in {archive}\n"
        self.assertEqual((code, out, err), (0, said, ""), command)

    def check_output(self, db, secret):
        code, out, err = run_cli(["check", db], secret)
        self.assertEqual((code, err), (0, ""))
        return out

    def test_protect_and_unprotect_keep_the_store_and_put_the_previous_file_in_the_ring(self):
        for name in cli_support.VECTOR_NAMES:
            with self.subTest(vector=name):
                folder, db = self.place(name)
                legacy = read_bytes(db)
                counts = self.check_output(db, password(name)).splitlines()[0]

                self.convert("protect", db, password(name))
                protected = read_bytes(db)
                self.assertTrue(protected.startswith(MAGIC))
                self.assertEqual(self.archived(folder, "wb1.zip"), legacy)
                self.assertEqual(self.export(db, password(name)), vector_json(name))
                self.assertEqual(self.check_output(db, password(name)), counts + "\n" + form_line("protected"))

                self.convert("unprotect", db, password(name), "wb2.zip")
                self.assertFalse(read_bytes(db).startswith(MAGIC))
                self.assertEqual(self.archived(folder, "wb2.zip"), protected)
                self.assertEqual(self.export(db, password(name)), vector_json(name))
                self.assertEqual(self.check_output(db, password(name)), counts + "\n" + form_line("legacy"))

    def test_a_file_already_in_the_form_asked_for_is_left_alone(self):
        folder, db = self.place("basic")
        before = folder_state(folder)
        code, out, err = run_cli(["unprotect", db], password("basic"))
        self.assertEqual((code, out, err), (0, f"{db} is already in the legacy form; nothing was written\n", ""))
        self.assertEqual(folder_state(folder), before)

        self.convert("protect", db, password("basic"))
        before = folder_state(folder)
        code, out, err = run_cli(["protect", db], password("basic"))
        self.assertEqual((code, out, err), (0, f"{db} is already in the protected form; nothing was written\n", ""))
        self.assertEqual(folder_state(folder), before)

    def test_a_refused_conversion_writes_nothing(self):
        folder, db = self.place("basic")
        before = folder_state(folder)
        for command, secret, code in (("protect", b"wrong\n", 2), ("unprotect", b"wrong\n", 2), ("protect", b"\n", 1)):
            with self.subTest(command=command, secret=secret):
                self.assertEqual(run_cli([command, db], secret)[0], code)
                self.assertEqual(folder_state(folder), before)
        missing = self.path("missing.twk")
        code, _, err = run_cli(["protect", missing], password("basic"))
        self.assertEqual(code, 1)
        self.assertIn("no database file at", err)
        self.assertFalse(os.path.exists(missing))

    def test_import_keeps_a_protected_database_protected(self):
        folder, db = self.place("basic")
        self.convert("protect", db, password("basic"))
        store = cli_support.basic_store_with("after import")
        code, out, err = run_cli(["import", db, self.write_json("store.json", store)], password("basic"))
        said = f"imported {len(store['sections'])} sections into {db} (protected form); previous version in wb2.zip\n"
        self.assertEqual((code, out, err), (0, said, ""))
        self.assertTrue(read_bytes(db).startswith(MAGIC))
        self.assertEqual(self.export(db, password("basic")), store)

    def test_a_damaged_protected_file_is_refused_like_a_wrong_password(self):
        folder, db = self.place("basic")
        self.convert("protect", db, password("basic"))
        damaged = bytearray(read_bytes(db))
        damaged[len(damaged) // 2] ^= 0x01
        with open(db, "wb") as f:
            f.write(damaged)
        code, out, err = run_cli(["check", db], password("basic"))
        self.assertEqual((code, out, err), (2, "", cli_support.REJECTED + "\n"))
        self.assertEqual(read_bytes(db), bytes(damaged))


class TerminalProtectTest(CliTestCase):
    """At a terminal the password of protect is asked twice; a mismatch converts nothing."""

    def wait_for(self, fd, wanted):
        seen = b""
        deadline = time.monotonic() + 30
        while wanted not in seen and time.monotonic() < deadline:
            if select.select([fd], [], [], 0.1)[0]:
                seen += os.read(fd, 1024)
        self.assertIn(wanted, seen)

    def protect_at_terminal(self, db, first, second):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        process = subprocess.Popen([cli_support.BINARY, "protect", db], stdin=slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        for prompt, typed in (("Пароль: ", first), ("Повторите пароль: ", second)):
            self.wait_for(process.stderr.fileno(), prompt.encode("utf-8"))
            os.write(master, typed + b"\n")
        _, err = process.communicate(timeout=60)
        return process.returncode, err.decode("utf-8")

    def test_the_second_entry_must_match(self):
        db = self.copy_vector("basic")
        before = folder_state(self.dir)
        code, err = self.protect_at_terminal(db, password("basic"), password("basic") + b"x")
        self.assertEqual(code, 1, err)
        self.assertIn("passwords do not match; nothing was written", err)
        self.assertEqual(folder_state(self.dir), before)

        code, err = self.protect_at_terminal(db, password("basic"), password("basic"))
        self.assertEqual(code, 0, err)
        self.assertTrue(read_bytes(db).startswith(MAGIC))


if __name__ == "__main__":
    cli_support.main()
