#!/usr/bin/env python3
"""The window locks when the desktop's screen saver says the screen is locked.

Run inside a private session bus (dbus-run-session). The real program opens a database whose first
section holds a hidden value and renames that section; a stand-in screen saver owning
org.freedesktop.ScreenSaver then sends ActiveChanged(true). The window must lock: its picture shows
nothing of the tree, and (as root) its memory holds no copy of the hidden value. The password typed into
the unlock view brings the rename back, and the database saved at SIGTERM holds it.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from crash_recovery import open_database, rename_first_section, section_names, start_display, wait_for_file
from first_runs import PASSWORD, WAIT, Failure, expect, focus, run, wait_for_exit, wait_for_window

HIDDEN_VALUE = "Hid7en-Vault"  # short enough to live inside a string object, where copies hide best
RENAMED = "renamed-before-lock"


def write_database(cli, database):
    store = database + ".json"
    with open(store, "w") as file:
        json.dump({"sections": [{"id": 1, "parent": 0, "name": "first", "expanded": False, "notes": "",
                                 "fields": [{"name": "login", "value": "someone", "attr": 0},
                                            {"name": "password", "value": HIDDEN_VALUE, "attr": 1}]}]}, file)
    subprocess.run([cli, "import", database, store], input=PASSWORD + "\n", text=True, check=True, timeout=WAIT,
                   capture_output=True)
    os.remove(store)


def window_picture(env, window, path):
    """The window's pixels as rows of RGB triples, and the same picture saved as PNG at `path`."""
    run(env, "import", "-window", window, path)
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                         timeout=WAIT).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = ppm[header.end():]
    return [[pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] for x in range(width)] for y in range(height)]


def top_left_is_blank(picture):
    """True when the window's top left third (where the tool bar and the tree's first names are) is one colour."""
    height, width = len(picture), len(picture[0])
    colours = {picture[y][x] for y in range(height // 3) for x in range(width // 3)}
    return len(colours) == 1


# A mapping this large is a sanitizer's shadow or another reservation, not memory the program filled.
LARGEST_MAPPING_READ = 1 << 30
BLOCK = 16 << 20


def memory_holding(pid, needles):
    """Which of `needles` (bytes) occur anywhere in the process's readable memory."""
    found = set()
    overlap = max(len(needle) for needle in needles) - 1
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", buffering=0) as memory:
        for line in maps:
            fields = line.split()
            start, end = (int(part, 16) for part in fields[0].split("-"))
            if (not fields[1].startswith("r") or end - start > LARGEST_MAPPING_READ
                    or (len(fields) > 5 and fields[5] in ("[vvar]", "[vsyscall]"))):
                continue
            tail = b""
            for block_start in range(start, end, BLOCK):
                try:
                    memory.seek(block_start)
                    block = tail + memory.read(min(BLOCK, end - block_start))
                except OSError:
                    break
                found.update(needle for needle in needles if needle in block)
                tail = block[-overlap:]
    return found


def lock_through_screen_saver(saver):
    service = subprocess.Popen([saver], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    expect(service.stdout.readline().strip() == "ready", "the stand-in screen saver did not start")
    service.stdin.write("lock\n")
    service.stdin.flush()
    return service


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--screen-saver", required=True)
    parser.add_argument("--screenshot", required=True, help="where the locked window's picture goes")
    args = parser.parse_args()
    expect("DBUS_SESSION_BUS_ADDRESS" in os.environ, "run this inside dbus-run-session")

    folder = tempfile.mkdtemp(prefix="tarnwick-e2e-lock-")
    xvfb = service = None
    try:
        program = os.path.join(folder, "tarnwick")
        shutil.copy2(args.program, program)
        database = os.path.join(folder, "my.twk")
        recovery = database + ".unsaved"
        write_database(args.cli, database)
        with open(os.path.join(folder, "nastr.tkv"), "wb") as file:
            file.write((database + "\r\n400\r\n400\r\n160\r\n79\r\n79\r\n").encode())

        xvfb, env = start_display(folder)
        process = open_database(env, program)
        rename_first_section(env, RENAMED)  # the first section stays selected, its card shown
        wait_for_file(recovery)
        window = wait_for_window(env, "^Tarnwick$")
        expect(not top_left_is_blank(window_picture(env, window, os.path.join(folder, "open.png"))),
               "the open window's tree and tool bar did not show")

        needles = {HIDDEN_VALUE.encode(), HIDDEN_VALUE.encode("utf-16-le")}
        reads_memory = os.geteuid() == 0
        if reads_memory:  # the look below would see a copy: the open store holds one
            expect(memory_holding(process.pid, needles), "the memory look misses the open store's hidden value")

        service = lock_through_screen_saver(args.screen_saver)
        deadline = time.monotonic() + WAIT
        while not top_left_is_blank(window_picture(env, window, args.screenshot)):
            expect(time.monotonic() < deadline,
                   f"the window did not lock when the screen saver did, or still shows the tree: see {args.screenshot}")
            time.sleep(0.2)

        if reads_memory:
            found = memory_holding(process.pid, needles)
            expect(not found, f"the locked program's memory holds the hidden value ({found})")
            print("memory of the locked program: no copy of the hidden value")
        else:
            print("memory check skipped: reading another process's memory takes root")

        focus(env, window, False)
        run(env, "xdotool", "type", "--delay", "60", PASSWORD)
        run(env, "xdotool", "key", "Return")
        deadline = time.monotonic() + WAIT
        while top_left_is_blank(window_picture(env, window, os.path.join(folder, "unlocked.png"))):
            expect(time.monotonic() < deadline, "the password did not unlock the window")
            time.sleep(0.2)

        process.send_signal(signal.SIGTERM)
        expect(wait_for_exit(process, "SIGTERM") == 0, "the program ended with an error")
        names = section_names(args.cli, database)
        expect(names == [RENAMED], f"sections saved after the unlock: {names}")
        expect(not os.path.exists(recovery), "the recovery file was left after an orderly exit")
        print("lock when away passed")
        return 0
    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        if service:
            service.stdin.close()
            service.wait(timeout=WAIT)
        if xvfb and xvfb.poll() is None:
            xvfb.terminate()
            xvfb.wait(timeout=WAIT)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
