#!/usr/bin/env python3
"""Peak resident memory of the real program with a large database open.

Each run copies the program into a fresh directory holding a generated database and its settings
file, starts it under /usr/bin/time -v in a private Xvfb display, types the password, waits for the
main window (the store is loaded and the tree built before it shows), lets it settle and ends it
with SIGTERM, which closes it as a user would. A run with an empty store gives the toolkit's
baseline; the large store's share is its peak above that baseline, compared with its plain text.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written beside the benchmarks
from real_program import PASSWORD, WAIT, private_display, program_arguments, type_password, wait_for_window  # noqa: E402

def peak_kib(env, program, maker, sections):
    """Plain text bytes of the database and the program's peak resident set in KiB."""
    folder = tempfile.mkdtemp(prefix="tarnwick-peak-")
    try:
        copy = os.path.join(folder, "tarnwick")
        shutil.copy2(program, copy)
        plain = int(subprocess.run([maker, folder, str(sections), PASSWORD], check=True, capture_output=True,
                                   text=True).stdout)
        report = os.path.join(folder, "time.txt")
        timed = subprocess.Popen(["/usr/bin/time", "-v", "-o", report, copy], env=env, cwd="/")
        type_password(env)
        window = wait_for_window(env, "^Tarnwick$")
        time.sleep(2)  # the first layout and paint of the tree
        program_pid = int(subprocess.run(["xdotool", "getwindowpid", window], env=env, capture_output=True,
                                         text=True, check=True).stdout)
        os.kill(program_pid, signal.SIGTERM)
        timed.wait(timeout=WAIT)
        with open(report, encoding="utf-8") as file:
            kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", file.read()).group(1))
        return plain, kib
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = program_arguments(__doc__)
    with private_display() as env:
        _, baseline = peak_kib(env, args.program, args.maker, 0)
        plain, peak = peak_kib(env, args.program, args.maker, args.sections)

    share = (peak - baseline) * 1024 / plain
    print(f"plain text of {args.sections} sections: {plain / 1e6:.1f} MB")
    print(f"peak resident, empty database:        {baseline / 1024:.1f} MiB")
    print(f"peak resident, {args.sections} sections:     {peak / 1024:.1f} MiB")
    print(f"peak above the baseline / plain text: {share:.2f} (target at most 4)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
