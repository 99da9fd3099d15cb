"""Refusals: command line, password, damaged files, missing files and input/output errors."""

import fcntl
import os

import cli_support
from cli_support import REJECTED, CliTestCase, enciphered_basic, folder_state, password, run_cli, vector_path


class CommandLineTest(CliTestCase):
    def test_wrong_command_lines_exit_1_with_the_usage(self):
        cases = [
            ([], "no command given"),
            (["frobnicate", "x"], 'unknown command "frobnicate"'),
            (["export"], "export takes 1 operand, got 0"),
            (["check", "a", "b"], "check takes 1 operand, got 2"),
            (["import", "a"], "import takes 2 operands, got 1"),
            (["import", "a", "b", "c"], "import takes 2 operands, got 3"),
            (["export", ""], "export: operand 1 is an empty path"),
            (["--help", "x"], "--help takes no operands"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run_cli(args, b"secret\n", cwd=self.dir)
                self.assertEqual((code, out), (1, ""))
                self.assertTrue(err.startswith(message + "\n"), err)
                self.assertIn("tarnwick-cli import DB JSON", err)
                self.assertEqual(os.listdir(self.dir), [])

    def test_help_goes_to_standard_output(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag=flag):
                code, out, err = run_cli([flag])
                self.assertEqual((code, err), (0, ""))
                for command in ("export DB", "import DB JSON", "check DB"):
                    self.assertIn("tarnwick-cli " + command, out)


class PasswordRefusalTest(CliTestCase):
    def test_empty_password_is_a_usage_error_that_writes_nothing(self):
        new_db = self.path("new.twk")
        for stdin in (b"", b"\n", b"\r\n"):
            for args in (["export", vector_path("basic", ".twk")], ["check", vector_path("basic", ".twk")],
                         ["import", new_db, vector_path("basic", ".json")]):
                with self.subTest(stdin=stdin, command=args[0]):
                    code, out, err = run_cli(args, stdin)
                    self.assertEqual((code, out), (1, ""))
                    self.assertTrue(err.startswith("empty password"), err)
                    self.assertFalse(os.path.exists(new_db))

    def test_wrong_password_exits_2(self):
        for secret in (b"Secret\n", b"secret!\n", b"secre\n"):
            for command in ("export", "check"):
                with self.subTest(secret=secret, command=command):
                    code, out, err = run_cli([command, vector_path("basic", ".twk")], secret)
                    self.assertEqual((code, out, err), (2, "", REJECTED + "\n"))

    def test_wrong_password_import_leaves_file_and_folder_unchanged(self):
        db = self.copy_vector("basic")
        self.write_file("wb2.zip", b"an earlier archive")
        source = self.write_json("store.json", cli_support.basic_store_with("never saved"))
        before = folder_state(self.dir)
        code, out, err = run_cli(["import", db, source], b"wrong\n")
        self.assertEqual((code, out, err), (2, "", REJECTED + "\n"))
        self.assertEqual(folder_state(self.dir), before)

    def test_damaged_header_exits_2(self):
        for content in (b"", b"short", os.urandom(64)):
            with self.subTest(size=len(content)):
                db = self.write_file("db.twk", content)
                code, out, err = run_cli(["check", db], password("basic"))
                self.assertEqual((code, out, err), (2, "", REJECTED + "\n"))


# Bodies behind a sound header that the body reader refuses, with the line it names and what it
# expected there; nothing of the line itself is shown.
UNREADABLE_BODIES = [
    ([b"1", b"Mail", b"1x0", b"0", b"0", b"0"], "line 3 (id line): no ':' between id and parent"),
    ([b"1", b"Mail", b"1:0", b"-1", b"0", b"0"], "line 4 (field count): a negative count"),
    ([b"2", b"Mail", b"1:0", b"0", b"0", b"0"], "line 1 (section count): the count runs past the end of the text"),
    ([b"1", b"Mail", b"1:0", b"1", b"login", b"alice", b"\x1b]0;s3cr3t\x07", b"0", b"0"], "line 7 (attribute): not an integer"),
]


class UnreadableBodyTest(CliTestCase):
    def test_export_and_check_exit_3_naming_the_line(self):
        for body, place in UNREADABLE_BODIES:
            for command in ("export", "check"):
                with self.subTest(place=place, command=command):
                    db = self.write_file("db.twk", enciphered_basic(body))
                    code, out, err = run_cli([command, db], password("basic"))
                    self.assertEqual((code, out, err), (3, "", REJECTED + ": " + place + "\n"))

    def test_import_over_an_unreadable_body_writes_nothing(self):
        db = self.write_file("db.twk", enciphered_basic(UNREADABLE_BODIES[0][0]))
        source = self.write_json("store.json", cli_support.vector_json("basic"))
        before = folder_state(self.dir)
        code, _, err = run_cli(["import", db, source], password("basic"))
        self.assertEqual(code, 3, err)
        self.assertEqual(folder_state(self.dir), before)

    def test_export_shows_ids_and_parents_as_stored(self):
        body = [b"2", b"A", b"5:9", b"0", b"0", b"0", b"B", b"1:1", b"0", b"0", b"1"]
        db = self.write_file("db.twk", enciphered_basic(body))
        sections = self.export(db, password("basic"))["sections"]
        self.assertEqual([(s["id"], s["parent"], s["expanded"]) for s in sections], [(5, 9, False), (1, 1, True)])


class LockedDatabaseTest(CliTestCase):
    def test_commands_that_write_refuse_a_database_open_elsewhere(self):
        db = self.copy_vector("basic")
        store = self.write_json("store.json", {"sections": []})
        for args in (["import", db, store], ["protect", db], ["unprotect", db]):
            with self.subTest(command=args[0]):
                # Another copy of the program holds the lock while it runs.
                with open(self.path(".db.twk.lock"), "w") as lock:
                    fcntl.flock(lock, fcntl.LOCK_EX)
                    before = folder_state(self.dir)
                    code, out, err = run_cli(args, password("basic"))
                    self.assertEqual((code, out), (1, ""))
                    self.assertIn("is open in another copy of tarnwick", err)
                    self.assertEqual(folder_state(self.dir), before)
                os.remove(self.path(".db.twk.lock"))

    def test_import_goes_through_once_the_other_copy_has_gone(self):
        db = self.copy_vector("basic")
        store = self.write_json("store.json", {"sections": []})
        self.assertEqual(run_cli(["import", db, store], password("basic"))[0], 0)
        self.assertNotIn(".db.twk.lock", os.listdir(self.dir))


class FileErrorTest(CliTestCase):
    def test_export_and_check_never_create_a_database(self):
        missing = self.path("missing.twk")
        for command in ("export", "check"):
            with self.subTest(command=command):
                code, out, err = run_cli([command, missing], password("basic"))
                self.assertEqual((code, out, err), (1, "", f"no database file at {missing}\n"))
                self.assertEqual(os.listdir(self.dir), [])

    def test_input_output_errors_give_the_reason_and_the_path(self):
        json_file = vector_path("basic", ".json")
        folder_as_db = self.path("folder.twk")
        os.mkdir(folder_as_db)
        no_folder = self.path("no/such/folder/db.twk")
        cases = [
            (["export", folder_as_db], folder_as_db, "Is a directory"),
            (["import", no_folder, json_file], no_folder, "No such file or directory"),
            (["import", self.path("db.twk"), self.path("absent.json")], self.path("absent.json"),
             "No such file or directory"),
        ]
        for args, path, reason in cases:
            with self.subTest(args=args):
                code, out, err = run_cli(args, password("basic"))
                self.assertEqual((code, out), (1, ""))
                self.assertIn(path, err)
                self.assertIn(reason, err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["folder.twk"])


if __name__ == "__main__":
    cli_support.main()
