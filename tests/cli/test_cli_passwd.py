"""passwd gives a database a new password and seals its backup archives again under it."""

import os
import zipfile

import cli_support
from cli_support import CliTestCase, basic_store_with, folder_state, password, run_cli

NEW = "новый пароль 7".encode("utf-8")


class ChangePasswordTest(CliTestCase):
    def history(self, form):
        """db.twk in `form` with the basic password, after two imports: the ring holds two older versions."""
        db = self.copy_vector("basic")
        if form == "protected":
            self.assertEqual(run_cli(["protect", db, "--keep-password"], password("basic"))[0], 0)
        for name in ("v1", "v2"):
            store = self.write_json(name + ".json", basic_store_with(name))
            self.assertEqual(run_cli(["import", db, store], password("basic"))[0::2], (0, ""))
            os.remove(store)
        return db

    def passwd(self, db, stdin):
        return run_cli(["passwd", db], stdin)

    def archives(self):
        return sorted(name for name in os.listdir(self.dir) if name.startswith("wb") and name.endswith(".zip"))

    def entry_as_database(self, archive):
        """The archive's entry, read by Python's own ZIP reader, written out as a database file."""
        with zipfile.ZipFile(self.path(archive)) as z:
            self.assertEqual(z.namelist(), ["db.twk"])
            return self.write_file("out-" + archive + ".twk", z.read("db.twk"))

    def test_through_a_pipe_the_new_password_opens_the_database_and_every_archive(self):
        for form in ("legacy", "protected"):
            with self.subTest(form=form):
                self.setUp()
                db = self.history(form)
                code, out, err = self.passwd(db, password("basic") + b"\n" + NEW + b"\n" + NEW + b"\n")
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, f"password of {db} changed; 2 backup archives re-sealed\n")
                code, out, _ = run_cli(["check", db], NEW)
                self.assertEqual((code, out.splitlines()[-1]), (0, f"form: {form}"))
                self.assertEqual(self.export(db, NEW), basic_store_with("v2"))
                self.assertEqual(run_cli(["check", db], password("basic"))[0], 2)
                # The save turned the ring, so the version before the change is archived too.
                archived = []
                for archive in self.archives():
                    copy = self.entry_as_database(archive)
                    self.assertEqual(run_cli(["check", copy], password("basic"))[0], 2, archive)
                    archived.append(self.export(copy, NEW))
                self.assertCountEqual(archived, [basic_store_with("v1"), basic_store_with("v2")])

    def test_refusals_write_nothing(self):
        cases = (
            ("wrong current password", b"not it\n" + NEW + b"\n" + NEW + b"\n", 2),
            ("repetition differs", password("basic") + b"\n" + NEW + b"\nother\n", 1),
            ("new password empty", password("basic") + b"\n\n\n", 1),
            ("repetition missing", password("basic") + b"\n" + NEW + b"\n", 1),
        )
        db = self.history("legacy")
        before = folder_state(self.dir)
        for name, stdin, expected in cases:
            with self.subTest(name):
                code, out, err = self.passwd(db, stdin)
                self.assertEqual((code, out), (expected, ""))
                self.assertNotEqual(err, "")
                self.assertEqual(folder_state(self.dir), before)

    def test_usage_names_the_command(self):
        code, out, _ = run_cli(["--help"])
        self.assertEqual(code, 0)
        self.assertIn("tarnwick-cli passwd DB", out)
        self.assertEqual(run_cli(["passwd"])[0], 1)


if __name__ == "__main__":
    cli_support.main()
