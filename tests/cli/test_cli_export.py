"""export -o FILE writes a file only its owner can read; export to a file others can read warns."""

import json
import os
import stat
import subprocess

import cli_support
from cli_support import CliTestCase, password, read_bytes, run_cli, vector_json, vector_path


def run_cli_with(args, stdin, umask=0o022, stdout=subprocess.PIPE):
    """Runs the tool under `umask`, its standard output going to `stdout` (a pipe unless a file is given)."""
    done = subprocess.run([cli_support.BINARY, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=60, preexec_fn=lambda: os.umask(umask))
    return done.returncode, (done.stdout or b"").decode("utf-8"), done.stderr.decode("utf-8")


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class ExportTestCase(CliTestCase):
    def setUp(self):
        super().setUp()
        self.basic = vector_path("basic", ".twk")


class ExportToFileTest(ExportTestCase):
    def exported(self, path):
        with open(path, encoding="utf-8") as f:
            return json.load(f)

    def test_the_file_is_created_private_whatever_the_umask(self):
        for umask in (0o000, 0o022, 0o077):
            with self.subTest(umask=oct(umask)):
                out = self.path(f"export-{umask:o}.json")
                self.assertEqual(run_cli_with(["export", self.basic, "-o", out], password("basic"), umask), (0, "", ""))
                self.assertEqual(mode(out), 0o600)
                self.assertEqual(self.exported(out), vector_json("basic"))

    def test_an_existing_file_or_link_is_refused_without_force(self):
        target = self.write_file("target.json", "kept")
        os.symlink(target, self.path("link.json"))
        os.symlink(self.path("nowhere.json"), self.path("dangling.json"))
        for name in ("target.json", "link.json", "dangling.json"):
            with self.subTest(name=name):
                code, out, err = run_cli(["export", self.basic, "-o", self.path(name)], password("basic"))
                self.assertEqual((code, out), (1, ""))
                self.assertIn("exists; give --force to replace it. Nothing was written", err)
                self.assertEqual(read_bytes(target), b"kept")
                self.assertFalse(os.path.lexists(self.path("nowhere.json")))

    def test_force_replaces_a_file_atomically_with_a_private_one(self):
        out = self.write_file("export.json", "old export")
        os.chmod(out, 0o644)
        replaced = os.stat(out).st_ino
        self.assertEqual(run_cli(["export", self.basic, "-o", out, "--force"], password("basic")), (0, "", ""))
        self.assertEqual(mode(out), 0o600)
        self.assertNotEqual(os.stat(out).st_ino, replaced)
        self.assertEqual(self.exported(out), vector_json("basic"))
        self.assertEqual(os.listdir(self.dir), ["export.json"])

    def test_force_replaces_a_link_and_leaves_the_file_it_named(self):
        target = self.write_file("target.json", "kept")
        link = self.path("link.json")
        os.symlink(target, link)
        self.assertEqual(run_cli(["export", "--force", self.basic, "-o", link], password("basic")), (0, "", ""))
        self.assertFalse(os.path.islink(link))
        self.assertEqual(mode(link), 0o600)
        self.assertEqual(read_bytes(target), b"kept")

    def test_a_wrong_password_creates_no_file(self):
        out = self.path("export.json")
        code, _, _ = run_cli(["export", self.basic, "-o", out], b"wrong\n")
        self.assertEqual(code, 2)
        self.assertEqual(os.listdir(self.dir), [])

    def test_wrong_export_options_exit_1_with_the_usage(self):
        cases = [
            (["export", self.basic, "--force"], "export: --force only goes with -o FILE"),
            (["export", self.basic, "-o"], "export: -o needs a FILE"),
            (["export", self.basic, "-o", "a.json", "-o", "b.json"], "export: -o given twice"),
            (["export", self.basic, "-x"], 'export: unknown option "-x"'),
            (["export", "-o", "a.json"], "export takes 1 operand, got 0"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run_cli(args, password("basic"), cwd=self.dir)
                self.assertEqual((code, out), (1, ""))
                self.assertTrue(err.startswith(message + "\n"), err)
                self.assertIn("tarnwick-cli export DB [-o FILE [--force]]", err)
                self.assertEqual(os.listdir(self.dir), [])


class ExportToStandardOutputTest(ExportTestCase):
    def test_a_file_others_may_read_gets_a_warning(self):
        for file_mode, warned in ((0o644, True), (0o640, True), (0o604, True), (0o600, False)):
            with self.subTest(mode=oct(file_mode)):
                out = self.write_file(f"out-{file_mode:o}.json", "")
                os.chmod(out, file_mode)
                with open(out, "wb") as f:
                    code, _, err = run_cli_with(["export", self.basic], password("basic"), stdout=f)
                self.assertEqual(code, 0)
                self.assertEqual("warning: standard output is a file other users may read" in err, warned, err)
                with open(out, encoding="utf-8") as f:
                    self.assertEqual(json.load(f), vector_json("basic"))

    def test_a_pipe_gets_no_warning(self):
        code, out, err = run_cli(["export", self.basic], password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(json.loads(out), vector_json("basic"))


if __name__ == "__main__":
    cli_support.main()
