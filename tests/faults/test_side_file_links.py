"""Links planted beside a database in a folder others can write are never written through.

A sticky, world-writable folder (mode 1777) belongs to a second user, who plants a symbolic link at one of
the names the program keeps beside the database (recovery file, lock, prepared archive, the ring slot the
save writes next, a temporary file's name), aimed either at a file of the first user's elsewhere or at a
name where the first user has no file yet. The first user then saves the database with
`tarnwick-cli import`. Whatever the import's outcome, the first user's files must stay byte for byte and
no file may appear where a dangling link pointed.

The second user is nobody (as in test_no_core_dumps.py); only root can act as two users, so the test is
skipped otherwise. The folder is the second user's own, so the kernel's protected_symlinks setting (which
stops following links of others in sticky folders) does not hide what the program itself does.

Run as `python3 test_side_file_links.py --cli PATH`.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

NOBODY = 65534
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for this test
WAIT = 120
PASSWORD = "ссылки чужие".encode("utf-8")
DATABASE = "db.twk"

# The name a link is planted at, and the regular files that must stand before it so that the save writes
# that name next (the ring writes the first free slot).
PLANTED = [
    (".db.twk.lock", []),
    ("db.twk.unsaved", []),
    (".db.twk.prepared.zip", []),
    ("wb1.zip", []),
    ("wb2.zip", ["wb1.zip"]),
    ("wb3.zip", ["wb1.zip", "wb2.zip"]),
    ("db.twk.partial-Ab12Cd", []),
]


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def plant_link(target, at):
    """The second user makes the link, so it is theirs, as an attacker's would be (in a forked child: the
    interpreter's own folder may be closed to that user)."""
    pid = os.fork()
    if pid == 0:
        try:
            as_nobody()
            os.symlink(target, at)
            os._exit(0)
        except BaseException:
            os._exit(1)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise AssertionError(f"the second user could not plant a link at {at}")


def import_store(cli, db_path, json_path):
    done = subprocess.run([cli, "import", db_path, json_path], input=PASSWORD + b"\n", capture_output=True,
                          timeout=WAIT)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def snapshot(folder):
    """Every file in the first user's folder, with its bytes."""
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def run_case(cli, base, name, before, dangling, stores):
    case = os.path.join(base, name.strip(".") + ("-dangling" if dangling else "-existing"))
    own = os.path.join(case, "home")
    shared = os.path.join(case, "shared")
    os.makedirs(own)
    os.makedirs(shared)
    os.chown(shared, NOBODY, NOBODY)
    os.chmod(shared, 0o1777)
    for file_name in ("notes.txt", "id_key"):
        with open(os.path.join(own, file_name), "wb") as f:
            f.write(b"the first user's " + file_name.encode() + b"\n")
    os.chmod(own, 0o700)
    before_files = snapshot(own)

    db_path = os.path.join(shared, DATABASE)
    code, error = import_store(cli, db_path, stores[0])
    if code != 0:
        return [f"{name}: the first import failed ({code}): {error}"]
    for taken in before:
        with open(os.path.join(shared, taken), "wb") as f:
            f.write(b"an older archive")
    target = os.path.join(own, "created-by-link" if dangling else "notes.txt")
    plant_link(target, os.path.join(shared, name))

    # Another store, so the save really writes: the previous file goes into the ring first.
    code, error = import_store(cli, db_path, stores[1])
    failures = []
    after_files = snapshot(own)
    if after_files != before_files:
        changed = sorted(set(after_files) ^ set(before_files)) + sorted(
            n for n in set(after_files) & set(before_files) if after_files[n] != before_files[n])
        failures.append(f"{name} -> {target}: the first user's files changed: {changed}")
    outcome = "saved" if code == 0 else "refused: " + error.strip().splitlines()[-1]
    print(f"{name} -> {'dangling' if dangling else 'existing'} target: untouched; import {outcome}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: only root can act as the two users this test needs (run the tests as root, as CI does)")
        return SKIPPED

    base = tempfile.mkdtemp(prefix="tarnwick-links-")
    try:
        os.chmod(base, 0o755)  # the second user must reach the shared folder
        stores = []
        for password in ("ёжик", "отозван"):
            stores.append(os.path.join(base, password + ".json"))
            with open(stores[-1], "w", encoding="utf-8") as f:
                json.dump({"sections": [{"id": 1, "parent": 0, "name": "Почта", "expanded": False, "notes": "",
                                         "fields": [{"name": "password", "value": password, "attr": 1}]}]}, f,
                          ensure_ascii=False)
        failures = []
        for name, before in PLANTED:
            for dangling in (False, True):
                failures += run_case(args.cli, base, name, before, dangling, stores)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
