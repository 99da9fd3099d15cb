#!/usr/bin/env python3
"""Two real Syncthing instances leave a conflict copy of a database; `tarnwick-cli merge` folds it back.

A creates the database and Syncthing carries it to B. With the devices paused, A and B each change it
their own way; once resumed, Syncthing keeps one version and leaves the other as a sync-conflict copy.
`merge DB COPY --remove` on the device that made the copy must give both devices the same file holding
the changes of both sides.

The test runs in a network namespace of its own, where only loopback exists: it re-executes itself
under `unshare --net` (mapping the user to root when not started as root) and brings `lo` up.
"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from syncthing_device import Failure, SyncthingDevice, expect

SKIP = 77  # SKIP_RETURN_CODE of the test
INSIDE = "TARNWICK_SYNC_TEST_NAMESPACE"
PASSWORD = "пароль-Tarn7"
CLI_WAIT = 30  # seconds for one run of tarnwick-cli
START_WAIT = 30  # seconds for Syncthing to answer its REST interface
SYNC_WAIT = 60  # seconds for one change to reach the other device


def section(number, name, fields):
    return {"id": number, "parent": 0, "name": name, "expanded": False, "notes": "",
            "fields": [{"name": n, "value": v, "attr": 0} for n, v in fields]}


def store(*sections):
    return {"sections": [section(i, name, fields) for i, (name, fields) in enumerate(sections, start=1)]}


BASE = store(("Mail", [("login", "ann")]), ("Bank", [("pin", "1234")]))
# A changes the login and adds a section; B changes the pin and adds another.
ON_A = store(("Mail", [("login", "bob")]), ("Bank", [("pin", "1234")]), ("Laptop", [("user", "ann")]))
ON_B = store(("Mail", [("login", "ann")]), ("Bank", [("pin", "9999")]), ("Phone", [("code", "0000")]))
BOTH = {"Mail": [("login", "bob")], "Bank": [("pin", "9999")], "Laptop": [("user", "ann")],
        "Phone": [("code", "0000")]}


def contents(exported):
    """Each section by name with its fields, whatever the ids and order."""
    return {s["name"]: [(f["name"], f["value"]) for f in s["fields"]] for s in exported["sections"]}


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def enter_private_network():
    """Re-executes this script in a new network namespace; returns only inside it, with loopback up."""
    if os.environ.get(INSIDE) == "1":
        try:
            subprocess.run(["ip", "link", "set", "lo", "up"], check=True, capture_output=True, timeout=CLI_WAIT)
        except (OSError, subprocess.CalledProcessError) as error:
            skip(f"cannot bring up loopback in the private network namespace: {error}")
        interfaces = [name for _, name in socket.if_nameindex()]
        if interfaces != ["lo"]:
            sys.exit(f"FAILED: the network namespace is not private, it has {interfaces}")
        return
    if shutil.which("unshare") is None:
        skip("unshare is not installed")
    command = ["unshare", "--net"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    probe = subprocess.run(command + ["true"], capture_output=True, text=True, timeout=CLI_WAIT)
    if probe.returncode != 0:
        skip(f"cannot make a private network namespace: {probe.stderr.strip()}")
    os.environ[INSIDE] = "1"
    os.execvp("unshare", command + [sys.executable, "-B", *sys.argv])


def cli(program, *args):
    result = subprocess.run([program, *args], input=PASSWORD + "\n", capture_output=True, text=True,
                            timeout=CLI_WAIT)
    expect(result.returncode == 0, f"tarnwick-cli {' '.join(args)} failed ({result.returncode}): {result.stderr}")
    return result.stdout


def import_store(program, folder, database, content):
    source = os.path.join(folder, "store.json")
    with open(source, "w", encoding="utf-8") as file:
        json.dump(content, file, ensure_ascii=False)
    cli(program, "import", database, source)
    os.remove(source)


def wait_for(what, condition, devices):
    """Scans both folders until `condition()` holds; fails after SYNC_WAIT seconds."""
    started = time.monotonic()
    deadline = started + SYNC_WAIT
    while True:
        for device in devices:
            device.scan()
        if condition():
            print(f"{what}: after {time.monotonic() - started:.1f} s")
            return
        expect(time.monotonic() < deadline, f"after {SYNC_WAIT} s: {what}")
        time.sleep(0.5)


def wait_for_connection(a, b, connected):
    state = "connected" if connected else "apart"
    started = time.monotonic()
    while (a.connected_to(b), b.connected_to(a)) != (connected, connected):
        expect(time.monotonic() < started + SYNC_WAIT, f"A and B not {state} after {SYNC_WAIT} s")
        time.sleep(0.3)
    print(f"A and B {state}: after {time.monotonic() - started:.1f} s")


def conflict_copies(device):
    return [name for name in device.databases() if ".sync-conflict-" in name]


def run_scenario(program, folder, a, b):
    devices = (a, b)
    for device in devices:
        device.start()
    deadline = time.monotonic() + START_WAIT
    for device in devices:
        device.wait_until_serving(deadline)
    wait_for_connection(a, b, True)

    import_store(program, folder, a.path("db.twk"), BASE)
    wait_for("B has A's new database", lambda: b.databases() == a.databases() != {}, devices)

    for this, other in ((a, b), (b, a)):
        this.pause(other)
    wait_for_connection(a, b, False)
    import_store(program, folder, a.path("db.twk"), ON_A)
    import_store(program, folder, b.path("db.twk"), ON_B)
    for device in devices:
        device.scan()
    for this, other in ((a, b), (b, a)):
        this.resume(other)

    wait_for("both devices hold the same database and one conflict copy",
             lambda: a.databases() == b.databases() and len(conflict_copies(a)) == 1, devices)
    copy = conflict_copies(a)[0]
    versions = [contents(json.loads(cli(program, "export", a.path(name)))) for name in ("db.twk", copy)]
    edits = [contents(ON_A), contents(ON_B)]
    expect(versions in (edits, edits[::-1]), f"the database and its conflict copy are not the two edits: {versions}")
    # The device whose version lost moved it aside: that one made the copy.
    maker = a if versions[1] == edits[0] else b
    print(f"Syncthing kept {maker.name}'s edit as {copy}")

    merged = cli(program, "merge", maker.path("db.twk"), maker.path(copy), "--remove")
    print(merged, end="")
    expect(merged.endswith("conflicts kept: 0\n"), f"the merge reported conflicts: {merged}")
    expect(not os.path.exists(maker.path(copy)), "--remove left the conflict copy")
    wait_for("both devices hold the merged database and no conflict copy",
             lambda: a.databases() == b.databases() and not conflict_copies(a), devices)
    for device in devices:
        found = contents(json.loads(cli(program, "export", device.path("db.twk"))))
        expect(found == BOTH, f"the database on {device.name} lacks changes: {found}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    if shutil.which("syncthing") is None:
        skip("syncthing is not installed")
    enter_private_network()

    # Ended from outside, the cleanup below still stops both Syncthing process groups.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAILED: ended by SIGTERM"))
    folder = tempfile.mkdtemp(prefix="tarnwick-e2e-sync-")
    devices = []
    try:
        try:
            a = SyncthingDevice("A", folder, gui_port=18384, listen_port=22001)
            b = SyncthingDevice("B", folder, gui_port=18385, listen_port=22002)
        except subprocess.CalledProcessError as error:
            skip(f"syncthing generate failed: {error.stderr.decode(errors='replace').strip()}")
        devices = [a, b]
        a.configure(b)
        b.configure(a)
        run_scenario(os.path.abspath(args.cli), folder, a, b)
        print("sync conflict merge passed")
        return 0
    except (Failure, OSError, subprocess.SubprocessError) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        for device in devices:
            print(f"--- end of Syncthing {device.name}'s log ---\n{device.log_tail()}", file=sys.stderr)
        return 1
    finally:
        for device in devices:
            device.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
