"""merge folds a sync tool's conflict copies into the database, three-way against a backup archive."""

import copy
import os
import shutil

import cli_support
from cli_support import CliTestCase, folder_state, password, read_bytes, run_cli

CONFLICT = "db.sync-conflict-20261216-153012-ABCDEFG.twk"


def section(name, fields=(), notes=""):
    return {"id": 0, "parent": 0, "name": name, "expanded": False, "notes": notes,
            "fields": [{"name": n, "value": v, "attr": 0} for n, v in fields]}


def numbered(sections):
    """Top-level sections with ids in order, as the JSON form wants them."""
    store = {"sections": copy.deepcopy(sections)}
    for i, s in enumerate(store["sections"], start=1):
        s["id"] = i
    return store


def contents(store):
    """Each section by name with its card and notes: what a merge must keep, whatever ids and order."""
    return {s["name"]: ([(f["name"], f["value"]) for f in s["fields"]], s["notes"]) for s in store["sections"]}


BASE = [section("Mail", [("login", "ann")]), section("Bank", [("pin", "1234")]), section("Old")]
# Ours changes the login and adds a section; theirs changes the pin, deletes Old and adds another.
OURS = [section("Mail", [("login", "bob")]), section("Bank", [("pin", "1234")]), section("Old"), section("Ours")]
THEIRS = [section("Mail", [("login", "ann")]), section("Bank", [("pin", "9999")]), section("Theirs")]
BOTH = {"Mail": ([("login", "bob")], ""), "Bank": ([("pin", "9999")], ""), "Ours": ([], ""), "Theirs": ([], "")}


class MergeTest(CliTestCase):
    def import_store(self, db, sections):
        source = self.write_json("store.json", numbered(sections))
        self.assertEqual(run_cli(["import", db, source], password("basic"))[0::2], (0, ""))
        os.remove(source)

    def convert(self, db, *commands):
        for command in commands:
            keep = ["--keep-password"] if command == "protect" else []
            self.assertEqual(run_cli([command, db, *keep], password("basic"))[0::2], (0, ""))

    def diverged(self, ours, theirs, conflict=CONFLICT, protected=False):
        """db.twk and a conflict copy beside it, both changed from BASE; wb1.zip beside db.twk holds BASE.

        The other side is saved in a folder of its own, as on the other device, so its ring stays there.
        Protected, each side's file has a salt of its own.
        """
        db = self.copy_vector("basic")
        self.import_store(db, BASE)
        if protected:
            self.convert(db, "protect")
        device = self.path("device")
        os.mkdir(device)
        shutil.copy(db, os.path.join(device, "db.twk"))
        for archive in ("wb1.zip", "wb2.zip"):
            if os.path.exists(self.path(archive)):
                os.remove(self.path(archive))
        self.import_store(db, ours)
        if protected:
            self.convert(os.path.join(device, "db.twk"), "unprotect", "protect")
        self.import_store(os.path.join(device, "db.twk"), theirs)
        os.rename(os.path.join(device, "db.twk"), self.path(conflict))
        shutil.rmtree(device)
        return db, self.path(conflict)

    def test_both_sides_changes_are_kept_against_the_ring_base_and_the_copy_stays(self):
        db, other = self.diverged(OURS, THEIRS)
        code, out, err = run_cli(["merge", db, other], password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, f"{other}: base {self.path('wb1.zip')}; took 1 added, 1 removed, 1 updated sections;"
                              " conflicts kept: 0\n")
        self.assertEqual(contents(self.export(db, password("basic"))), BOTH)
        self.assertTrue(os.path.exists(other), "without --remove the copy stays")
        self.assertTrue(os.path.exists(self.path("wb2.zip")), "the merge saved through the ring")

    def test_a_value_both_changed_keeps_theirs_labelled_with_the_date_from_the_copys_name(self):
        theirs = copy.deepcopy(OURS)
        theirs[0]["fields"][0]["value"] = "carol"
        db, other = self.diverged(OURS, theirs)
        code, out, err = run_cli(["merge", db, other], password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.endswith("; conflicts kept: 1\n"), out)
        self.assertEqual(contents(self.export(db, password("basic")))["Mail"],
                         ([("login", "bob"), ("login (конфликт 2026-12-16 15:30)", "carol")], ""))

    def test_remove_deletes_the_merged_copy_after_the_save(self):
        db, other = self.diverged(OURS, THEIRS, "db (conflicted copy 2026-12-16 153012).twk")
        code, out, err = run_cli(["merge", db, "--remove", other], password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertFalse(os.path.exists(other))
        self.assertEqual(contents(self.export(db, password("basic"))), BOTH)

    def test_a_copy_of_another_password_is_named_and_nothing_is_written_or_removed(self):
        db, other = self.diverged(OURS, THEIRS)
        stranger = self.write_file("db (Ann's conflicted copy 2026-12-16).twk",
                                   cli_support.vector_bytes("cyrillic", ".twk"))
        before = folder_state(self.dir)
        code, out, err = run_cli(["merge", db, other, stranger, "--remove"], password("basic"))
        self.assertEqual((code, out), (2, ""))
        self.assertIn(stranger, err)
        self.assertNotIn(other, err)
        self.assertEqual(folder_state(self.dir), before)

    def test_an_identical_copy_needs_no_merge_and_nothing_is_saved(self):
        db = self.copy_vector("basic")
        other = self.write_file(CONFLICT, read_bytes(db))
        before = folder_state(self.dir)
        code, out, err = run_cli(["merge", db, other], password("basic"))
        self.assertEqual((code, out, err), (0, f"{other}: the same as {db}, nothing to merge\n", ""))
        self.assertEqual(folder_state(self.dir), before)

    def test_without_an_archive_the_merge_is_two_way_and_deleted_sections_come_back(self):
        db, other = self.diverged(OURS, THEIRS)
        os.remove(self.path("wb1.zip"))
        code, out, err = run_cli(["merge", db, other], password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertIn(f"{other}: base none, two-way merge;", out)
        self.assertIn("sections one side deleted came back", out)
        self.assertEqual(set(contents(self.export(db, password("basic")))), {"Mail", "Bank", "Old", "Ours", "Theirs"})

    def test_a_protected_copy_under_another_salt_opens_with_the_same_password(self):
        db, other = self.diverged(OURS, THEIRS, protected=True)
        salt = slice(17, 33)  # docs/protected-format.md
        self.assertNotEqual(read_bytes(db)[salt], read_bytes(other)[salt])
        code, out, err = run_cli(["merge", db, other], password("basic"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, f"{other}: base {self.path('wb1.zip')}; took 1 added, 1 removed, 1 updated sections;"
                              " conflicts kept: 0\n")
        self.assertEqual(contents(self.export(db, password("basic"))), BOTH)

    def test_wrong_operands_are_refused_before_the_password(self):
        db = self.copy_vector("basic")
        before = folder_state(self.dir)
        for args in (["merge", db], ["merge", db, "--keep", db + "x"], ["merge", db, db],
                     ["merge", db, self.path("missing.twk")]):
            with self.subTest(args=args):
                code, out, _ = run_cli(args, password("basic"))
                self.assertEqual((code, out), (1, ""))
        self.assertEqual(folder_state(self.dir), before)


if __name__ == "__main__":
    cli_support.main()
