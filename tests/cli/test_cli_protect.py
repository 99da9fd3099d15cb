"""protect and unprotect convert between the two file forms, and protect leaves no legacy file beside the
database; check names the form; import and export work on both; a new database is protected unless asked
otherwise; a legacy file where a protected one was is refused for writing and warned about."""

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

    def convert(self, command, db, secret):
        """Runs protect or unprotect, which say in one line what they did."""
        keep = ["--keep-password"] if command == "protect" else []
        code, out, err = run_cli([command, db, *keep], secret)
        form = "protected" if command == "protect" else "legacy"
        self.assertEqual((code, err), (0, ""), command)
        self.assertTrue(out.startswith(f"{db} rewritten in the {form} form; "), out)

    def archived_check(self, folder, archive, secret):
        """check of a ring archive's entry, copied into a folder of its own (exit code, output)."""
        entry = os.path.join(self.dir, "entry-" + archive)
        os.makedirs(entry, exist_ok=True)
        copy = os.path.join(entry, "db.twk")
        with open(copy, "wb") as f:
            f.write(self.archived(folder, archive))
        code, out, _ = run_cli(["check", copy], secret)
        return code, out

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
                # The previous file went into the ring and was sealed again: no legacy copy stays.
                self.assertNotEqual(self.archived(folder, "wb1.zip"), legacy)
                self.assertEqual(self.archived_check(folder, "wb1.zip", password(name)),
                                 (0, counts + "\n" + form_line("protected")))
                self.assertEqual(self.export(db, password(name)), vector_json(name))
                self.assertEqual(self.check_output(db, password(name)), counts + "\n" + form_line("protected"))

                self.convert("unprotect", db, password(name))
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
        code, out, err = run_cli(["protect", db, "--keep-password"], password("basic"))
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


class NewPasswordProtectTest(CliTestCase):
    """protect takes a new password (current, new, new) and leaves no legacy file in the ring."""

    NEW = "новый пароль".encode("utf-8")

    def history(self):
        """db.twk after two imports, so wb1 and wb2 hold older legacy versions; wb3 is a legacy file under
        another password, which cannot be sealed again and must go."""
        db = self.copy_vector("basic")
        for name in ("v1", "v2"):
            store = self.write_json(name + ".json", cli_support.basic_store_with(name))
            self.assertEqual(run_cli(["import", db, store], password("basic"))[0::2], (0, ""))
        with zipfile.ZipFile(self.path("wb3.zip"), "w") as z:
            z.writestr("db.twk", cli_support.vector_bytes("cyrillic", ".twk"))
        return db

    def assert_ring_protected(self):
        """The foreign archive is gone; the two versions of the database left are sealed in the protected form."""
        archives = sorted(n for n in os.listdir(self.dir) if n.endswith(".zip"))
        self.assertEqual(len(archives), 2, archives)
        for archive in archives:
            with self.subTest(archive=archive), zipfile.ZipFile(self.path(archive)) as z:
                self.assertEqual(z.read("db.twk")[:8], MAGIC)

    def test_the_database_and_its_ring_open_only_with_the_new_password(self):
        db = self.history()
        secrets = password("basic") + b"\n" + self.NEW + b"\n" + self.NEW + b"\n"
        code, out, err = run_cli(["protect", db], secrets)
        self.assertEqual(code, 0, err)
        self.assertRegex(err, r"wb\d\.zip was removed: .*legacy-form file under another password")
        self.assert_ring_protected()
        self.assertTrue(read_bytes(db).startswith(MAGIC))
        self.assertEqual(self.export(db, self.NEW + b"\n")["sections"][0]["name"], "v2")
        self.assertEqual(run_cli(["check", db], password("basic"))[0], 2)

    def test_a_mismatched_new_password_writes_nothing(self):
        db = self.history()
        before = folder_state(self.dir)
        code, _, err = run_cli(["protect", db], password("basic") + b"\n" + self.NEW + b"\n" + self.NEW + b"x\n")
        self.assertEqual(code, 1)
        self.assertIn("do not match", err)
        self.assertEqual(folder_state(self.dir), before)

    def test_keep_password_seals_the_ring_under_the_current_one(self):
        db = self.history()
        code, out, err = run_cli(["protect", db, "--keep-password"], password("basic"))
        self.assertEqual(code, 0, err)
        self.assert_ring_protected()
        self.assertEqual(self.export(db, password("basic"))["sections"][0]["name"], "v2")


class NewDatabaseFormTest(CliTestCase):
    def test_import_into_a_new_file_is_protected_unless_legacy_is_asked_for(self):
        for options, magic in (([], True), (["--legacy"], False)):
            with self.subTest(options=options):
                db = self.path("new%d.twk" % len(options))
                code, out, err = run_cli(["import", db, cli_support.vector_path("basic", ".json"), *options],
                                         password("basic") + b"\n" + password("basic") + b"\n")
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(read_bytes(db).startswith(MAGIC), magic)
                self.assertEqual(self.export(db, password("basic")), vector_json("basic"))


class DowngradeTest(CliTestCase):
    """A legacy file copied over a database once seen protected is not written without --allow-legacy."""

    def downgraded(self):
        db = self.copy_vector("basic")
        self.assertEqual(run_cli(["protect", db, "--keep-password"], password("basic"))[0], 0)
        with open(db, "wb") as f:
            f.write(cli_support.vector_bytes("basic", ".twk"))
        return db

    def test_writing_commands_refuse_and_check_warns(self):
        db = self.downgraded()
        store = self.write_json("store.json", cli_support.basic_store_with("replaced"))
        before = folder_state(self.dir)
        for args in (["import", db, store], ["passwd", db], ["unprotect", db]):
            with self.subTest(command=args[0]):
                code, out, err = run_cli(args, password("basic") + b"\nnew\nnew\n")
                self.assertEqual((code, out), (1, ""))
                self.assertIn("was in the protected form when last seen", err)
                self.assertIn("--allow-legacy", err)
                self.assertEqual(folder_state(self.dir), before)
        code, out, err = run_cli(["check", db], password("basic"))
        self.assertEqual(code, 0)
        self.assertTrue(out.endswith(form_line("legacy")))
        self.assertEqual(len(err.splitlines()), 1)
        self.assertTrue(err.startswith("warning: " + db + " was in the protected form when last seen"), err)

    def test_allow_legacy_writes_it_and_protect_ends_the_warning(self):
        db = self.downgraded()
        store = cli_support.basic_store_with("replaced")
        code, out, err = run_cli(["import", db, self.write_json("store.json", store), "--allow-legacy"],
                                 password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertFalse(read_bytes(db).startswith(MAGIC))
        self.assertEqual(run_cli(["protect", db, "--keep-password"], password("basic"))[0::2], (0, ""))
        self.assertEqual(run_cli(["unprotect", db], password("basic"))[0::2], (0, ""))
        # Unprotected on purpose: the legacy file is expected now.
        self.assertEqual(run_cli(["check", db], password("basic"))[2], "")


class TerminalProtectTest(CliTestCase):
    """At a terminal a kept password of protect is asked twice; a mismatch converts nothing."""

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
        process = subprocess.Popen([cli_support.BINARY, "protect", db, "--keep-password"], stdin=slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        for prompt, typed in (("Password: ", first), ("Repeat the password: ", second)):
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
