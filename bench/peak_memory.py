#!/usr/bin/env python3
"""Peak resident memory of the real program with a large database open.

Each run copies the program into a fresh directory holding a generated database and its settings
file, starts it under /usr/bin/time -v in a private Xvfb display, types the password, waits for the
main window (the store is loaded and the tree built before it shows), lets it settle and ends it
with SIGTERM, which closes it as a user would. A run with an empty store gives the toolkit's
baseline; the large store's share is its peak above that baseline, compared with its plain text.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PASSWORD = "Bench-peak-1"  # ASCII, so xdotool types it under any keyboard layout
WAIT = 120  # seconds for any one step; a hung step fails instead of blocking


def start_xvfb():
    for display in random.sample(range(200, 900), 20):
        if os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", f":{display}", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            if pipe.readline().strip():
                return xvfb, f":{display}"
        xvfb.wait(timeout=WAIT)
    sys.exit("no free display for Xvfb")


def wait_for_window(env, title):
    deadline = time.monotonic() + WAIT
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=env,
                               capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        if time.monotonic() > deadline:
            sys.exit(f"no window named {title} appeared")
        time.sleep(0.1)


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
        dialog = wait_for_window(env, "^Введите пароль$")
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], env=env, check=True)
        subprocess.run(["xdotool", "type", "--delay", "30", PASSWORD], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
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
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the built tarnwick")
    parser.add_argument("--maker", required=True, help="the built tarnwick-bench-database")
    parser.add_argument("--sections", type=int, default=100_000)
    args = parser.parse_args()

    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        _, baseline = peak_kib(env, args.program, args.maker, 0)
        plain, peak = peak_kib(env, args.program, args.maker, args.sections)
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=WAIT)

    share = (peak - baseline) * 1024 / plain
    print(f"plain text of {args.sections} sections: {plain / 1e6:.1f} MB")
    print(f"peak resident, empty database:        {baseline / 1024:.1f} MiB")
    print(f"peak resident, {args.sections} sections:     {peak / 1024:.1f} MiB")
    print(f"peak above the baseline / plain text: {share:.2f} (target at most 4)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
