"""export, check and import against the reference databases."""

import json
import os

import cli_support
from cli_support import CliTestCase, password, run_cli, vector_json, vector_path


class ExportTest(CliTestCase):
    def test_export_gives_the_reference_json_pretty_printed(self):
        cases = [(name, name) for name in cli_support.VECTOR_NAMES] + [("basic-trailing", "basic")]
        for file_name, store_name in cases:
            with self.subTest(file=file_name):
                code, out, err = run_cli(["export", vector_path(file_name, ".twk")], password(store_name))
                self.assertEqual((code, err), (0, ""))
                expected = vector_json(store_name)
                self.assertEqual(json.loads(out), expected)
                # Indent 2, keys in order, non-ASCII characters as they are, one final line break.
                self.assertEqual(out, json.dumps(expected, indent=2, ensure_ascii=False) + "\n")

    def test_check_counts_sections_and_fields(self):
        for name in cli_support.VECTOR_NAMES:
            with self.subTest(vector=name):
                sections = vector_json(name)["sections"]
                fields = sum(len(section["fields"]) for section in sections)
                code, out, err = run_cli(["check", vector_path(name, ".twk")], password(name))
                self.assertEqual((code, out, err), (0, f"sections: {len(sections)}, fields: {fields}\nform: legacy\n", ""))


class ImportIntoNewPathTest(CliTestCase):
    def test_import_then_export_gives_the_same_json_and_no_archive(self):
        for name in cli_support.VECTOR_NAMES:
            with self.subTest(vector=name):
                db = self.path(name + ".twk")
                code, out, err = run_cli(["import", db, vector_path(name, ".json")], password(name))
                sections = len(vector_json(name)["sections"])
                said = f"imported {sections} sections into {db} (protected form); new file, no previous version\n"
                self.assertEqual((code, out, err), (0, said, ""))
                self.assertEqual(self.export(db, password(name)), vector_json(name))
                self.assertEqual([f for f in os.listdir(self.dir) if f.endswith(".zip")], [])

    def test_new_database_takes_the_given_password_only(self):
        db = self.path("new.twk")
        code, _, _ = run_cli(["import", db, vector_path("basic", ".json")], b"first\n")
        self.assertEqual(code, 0)
        code, out, err = run_cli(["check", db], b"second\n")
        self.assertEqual((code, out, err), (2, "", cli_support.REJECTED + "\n"))


if __name__ == "__main__":
    cli_support.main()
