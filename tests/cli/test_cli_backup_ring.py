"""import into an existing database saves like the program at exit: archive ring first."""

import os
import zipfile

import cli_support
from cli_support import CliTestCase, password, read_bytes, run_cli

# Archives present after saves 1..6 of an existing file, and the slot each save wrote.
RING = [
    (["wb1.zip"], "wb1.zip"),
    (["wb1.zip", "wb2.zip"], "wb2.zip"),
    (["wb2.zip", "wb3.zip"], "wb3.zip"),
    (["wb1.zip", "wb3.zip"], "wb1.zip"),
    (["wb1.zip", "wb2.zip"], "wb2.zip"),
    (["wb2.zip", "wb3.zip"], "wb3.zip"),
]


class BackupRingTest(CliTestCase):
    def archived_file(self, archive):
        with zipfile.ZipFile(self.path(archive)) as z:
            self.assertEqual(z.namelist(), ["db.twk"])
            return z.read("db.twk")

    def test_six_imports_walk_the_ring_and_each_archive_holds_the_previous_file(self):
        db = self.copy_vector("basic")
        versions = [read_bytes(db)]
        for save, (archives, written) in enumerate(RING, start=1):
            with self.subTest(save=save):
                store = cli_support.basic_store_with(f"version {save}")
                source = self.write_json("store.json", store)
                code, out, err = run_cli(["import", db, source], password("basic"))
                said = f"imported {len(store['sections'])} sections into {db} (legacy form); previous version in {written}\n"
                self.assertEqual((code, out, err), (0, said, ""))
                self.assertEqual(sorted(f for f in os.listdir(self.dir) if f.endswith(".zip")), archives)
                self.assertEqual(self.archived_file(written), versions[-1])
                for older in (a for a in archives if a != written):
                    self.assertEqual(self.archived_file(older), versions[-2])
                self.assertEqual(self.export(db, password("basic")), store)
            versions.append(read_bytes(db))

    def test_archived_file_opens_with_the_password_of_its_time(self):
        db = self.copy_vector("cyrillic")
        source = self.write_json("store.json", cli_support.basic_store_with("replaced"))
        self.assertEqual(run_cli(["import", db, source], password("cyrillic"))[0], 0)
        self.write_file("restored.twk", self.archived_file("wb1.zip"))
        self.assertEqual(self.export(self.path("restored.twk"), password("cyrillic")),
                         cli_support.vector_json("cyrillic"))


if __name__ == "__main__":
    cli_support.main()
