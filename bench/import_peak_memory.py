#!/usr/bin/env python3
"""Peak resident memory of `tarnwick-cli import` against the size of the JSON it reads.

A generated database of SECTIONS sections is exported to a JSON file, which is then imported into an
empty legacy database under /usr/bin/time -v (the legacy key costs no memory worth counting; the
protected form's key derivation would add its own fixed share). Three runs:
- an empty store, for the program's own baseline;
- the whole import: read, check, then the save with its backup;
- the same import with a wrong password, which ends after the JSON is read and checked and before
  anything is saved: the reader's own share.
Each peak above the baseline is compared with the JSON's size. Nothing here fails on a missed target.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the benchmarks
from target_verdicts import print_targets  # noqa: E402

PASSWORD = "Bench-import-1"
MAX_IMPORT_PEAK_FACTOR = 2  # peak above the baseline, times the JSON's size
WAIT = 600


def make_database(maker, folder, sections):
    os.makedirs(folder)
    subprocess.run([maker, folder, str(sections), PASSWORD], check=True, capture_output=True, timeout=WAIT)
    return os.path.join(folder, "base.twk")


def peak_kib(cli, args, password, expected_code):
    """The peak resident set of one run of the tool, in KiB."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".txt") as report:
        done = subprocess.run(["/usr/bin/time", "-v", "-o", report.name, cli, *args],
                              input=(password + "\n").encode(), capture_output=True, timeout=WAIT)
        if done.returncode != expected_code:
            sys.exit(f"{' '.join(args)} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read()).group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True, help="the built tarnwick-cli")
    parser.add_argument("--maker", required=True, help="the built tarnwick-bench-database")
    parser.add_argument("--sections", type=int, default=100_000)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tarnwick-import-peak-") as folder:
        source = make_database(args.maker, os.path.join(folder, "source"), args.sections)
        store_json = os.path.join(folder, "store.json")
        subprocess.run([args.cli, "export", source, "-o", store_json], input=(PASSWORD + "\n").encode(),
                       check=True, timeout=WAIT, stdout=subprocess.DEVNULL)
        empty_json = os.path.join(folder, "empty.json")
        with open(empty_json, "w", encoding="utf-8") as out:
            out.write('{"sections": []}')

        def target(name):
            return make_database(args.maker, os.path.join(folder, name), 0)

        baseline = peak_kib(args.cli, ["import", target("baseline"), empty_json], PASSWORD, 0)
        whole = peak_kib(args.cli, ["import", target("whole"), store_json], PASSWORD, 0)
        reading = peak_kib(args.cli, ["import", target("reading"), store_json], "not-" + PASSWORD, 2)
        size = os.path.getsize(store_json)

    print(f"JSON of {args.sections} sections: {size / 2**20:.1f} MiB")
    print(f"peak resident, import of an empty store: {baseline / 1024:.1f} MiB")
    verdicts = []
    for what, peak in (("import (read, check, save)", whole), ("import up to the check (nothing saved)", reading)):
        factor = (peak - baseline) * 1024 / size
        print(f"peak resident, {what}: {peak / 1024:.1f} MiB, ×{factor:.2f} the JSON above the baseline")
        verdicts.append((f"{what}: peak ×{factor:.2f} the JSON's size above the baseline, at most "
                         f"×{MAX_IMPORT_PEAK_FACTOR}", factor <= MAX_IMPORT_PEAK_FACTOR))
    print_targets(verdicts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
