"""import into an existing database saves like the program at exit: archive ring first."""

import os
import resource
import signal
import subprocess
import zipfile

import cli_support
from cli_support import CliTestCase, folder_state, password, read_bytes, run_cli, vector_path


def run_cli_with_file_size_limit(args, stdin, limit):
    """Runs the tool unable to grow any file past `limit` bytes: such a write fails with EFBIG."""
    def limit_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    done = subprocess.run([cli_support.BINARY, *args], input=stdin, capture_output=True, timeout=60,
                          preexec_fn=limit_files)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")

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


    def zips(self):
        return sorted(f for f in os.listdir(self.dir) if f.endswith(".zip"))

    def test_failed_imports_retried_in_separate_runs_archive_the_unchanged_file_once(self):
        db = self.copy_vector("basic")
        original = read_bytes(db)
        first = self.write_json("first.json", cli_support.basic_store_with("version 1"))
        self.assertEqual(run_cli(["import", db, first], password("basic"))[0], 0)
        version1 = read_bytes(db)
        # Far past the limit once enciphered, while the archive of the small version 1 fits under it.
        grown = cli_support.basic_store_with("grown")
        grown["sections"][0]["notes"] = "x" * 200_000 + "\r\n"
        source = self.write_json("grown.json", grown)
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                code, out, err = run_cli_with_file_size_limit(["import", db, source], password("basic"), 64 * 1024)
                self.assertEqual((code, out), (1, ""))
                self.assertIn(db + " (the previous file was kept)", err)
                self.assertEqual(read_bytes(db), version1)
                self.assertEqual(self.zips(), ["wb1.zip", "wb2.zip"])
                self.assertEqual(self.archived_file("wb1.zip"), original)
                self.assertEqual(self.archived_file("wb2.zip"), version1)
        # Once there is room, the save names the archive that already holds version 1 and adds none.
        code, out, err = run_cli(["import", db, source], password("basic"))
        said = f"imported {len(grown['sections'])} sections into {db} (legacy form); previous version in wb2.zip\n"
        self.assertEqual((code, out, err), (0, said, ""))
        self.assertEqual(self.zips(), ["wb1.zip", "wb2.zip"])
        self.assertEqual(self.archived_file("wb1.zip"), original)
        self.assertEqual(self.export(db, password("basic")), grown)

    def test_import_of_the_store_the_database_holds_writes_and_archives_nothing(self):
        for form in ("legacy", "protected"):
            with self.subTest(form=form):
                folder = self.path(form)
                os.mkdir(folder)
                db = os.path.join(folder, "db.twk")
                with open(db, "wb") as f:
                    f.write(cli_support.vector_bytes("basic", ".twk"))
                if form == "protected":
                    self.assertEqual(run_cli(["protect", db, "--keep-password"], password("basic"))[0], 0)
                before = folder_state(folder)
                written = os.stat(db).st_mtime_ns
                code, out, err = run_cli(["import", db, vector_path("basic", ".json")], password("basic"))
                self.assertEqual((code, out, err), (0, f"{db} unchanged: it already holds this store\n", ""))
                self.assertEqual(folder_state(folder), before)
                self.assertEqual(os.stat(db).st_mtime_ns, written)

    def test_a_database_name_of_250_bytes_is_imported_saved_and_archived(self):
        name = "б" * 100 + "n" * 46 + ".twk"
        self.assertEqual(len(name.encode("utf-8")), 250)
        db = self.path(name)
        code, out, err = run_cli(["import", db, vector_path("basic", ".json"), "--legacy"], password("basic"))
        said = f"imported 3 sections into {db} (legacy form); new file, no previous version\n"
        self.assertEqual((code, out, err), (0, said, ""))
        first = read_bytes(db)
        store = cli_support.basic_store_with("second")
        code, out, err = run_cli(["import", db, self.write_json("store.json", store)], password("basic"))
        said = f"imported 3 sections into {db} (legacy form); previous version in wb1.zip\n"
        self.assertEqual((code, out, err), (0, said, ""))
        with zipfile.ZipFile(self.path("wb1.zip")) as z:
            self.assertEqual(z.namelist(), [name])
            self.assertEqual(z.read(name), first)
        self.assertEqual(run_cli(["protect", db, "--keep-password"], password("basic"))[0], 0)
        self.assertEqual(self.export(db, password("basic")), store)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted([name, "store.json", "wb1.zip", "wb2.zip"]))


if __name__ == "__main__":
    cli_support.main()
