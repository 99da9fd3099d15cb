#!/usr/bin/env python3
"""The find bar finds a section in a large database: the real program in a virtual X display.

A database of 10 000 sections, in groups of a hundred that open collapsed, holds one section with a
name no other has, deep in the store. Ctrl+F, its name and Enter must select it: the bar is closed,
the selected section renamed with F2, and the program ended with SIGTERM, which saves. The database
then holds the new name in that section and in no other.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from crash_recovery import open_database, section_names, start_display, wait_for_file
from first_runs import PASSWORD, WAIT, Failure, expect, focus, run, wait_for_exit, wait_for_window

SECTIONS = 10_000
GROUP = 100  # each group's first section is the parent of the next 99
TARGET = 7_345  # the position of the section to find, inside a collapsed group
TARGET_NAME = "маяк-северный"
NEW_NAME = "renamed-after-find"


def generated_store():
    sections = []
    for number in range(1, SECTIONS + 1):
        parent = 0 if number % GROUP == 1 else number - (number - 1) % GROUP
        # Every other name shares the target's first word, so the name typed narrows the matches to one.
        name = TARGET_NAME if number == TARGET else f"маяк-{number}"
        sections.append({"id": number, "parent": parent, "name": name, "expanded": False,
                         "notes": f"заметка {number}",
                         "fields": [{"name": "логин", "value": f"user{number}", "attr": 0},
                                    {"name": "пароль", "value": f"secret-{number}", "attr": 1}]})
    return {"sections": sections}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--screenshot", required=True, help="where the picture of the found section goes")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="tarnwick-e2e-find-")
    xvfb = None
    try:
        program = os.path.join(folder, "tarnwick")
        shutil.copy2(args.program, program)
        database = os.path.join(folder, "my.twk")
        store = os.path.join(folder, "store.json")
        with open(store, "w") as file:
            json.dump(generated_store(), file, ensure_ascii=False)
        subprocess.run([args.cli, "import", database, store], input=PASSWORD + "\n", text=True, check=True,
                       timeout=WAIT, capture_output=True)
        with open(os.path.join(folder, "nastr.tkv"), "wb") as file:
            file.write((database + "\r\n700\r\n560\r\n200\r\n150\r\n150\r\n").encode())

        xvfb, env = start_display(folder)
        process = open_database(env, program)
        window = wait_for_window(env, "^Tarnwick$")
        focus(env, window, False)
        run(env, "xdotool", "key", "ctrl+f")
        run(env, "xdotool", "type", "--delay", "60", TARGET_NAME)
        # Enter at once, whether or not the search has shown its results: it steps to the one match.
        run(env, "xdotool", "key", "Return")
        run(env, "import", "-window", window, args.screenshot)
        run(env, "xdotool", "key", "Escape", "F2", "ctrl+a")
        run(env, "xdotool", "type", "--delay", "40", NEW_NAME)
        run(env, "xdotool", "key", "Return")
        wait_for_file(database + ".unsaved")  # the rename has reached the program
        process.send_signal(signal.SIGTERM)
        expect(wait_for_exit(process, "SIGTERM") == 0, "the program ended with an error")

        names = section_names(args.cli, database)
        renamed = [number for number, name in enumerate(names, 1) if name == NEW_NAME]
        expect(renamed == [TARGET], f"sections renamed after the find: {renamed}")
        expect(TARGET_NAME not in names, "the section found still has its old name")
        expect(len(names) == SECTIONS, f"{len(names)} sections after the find")
        print(f"the find bar selected section {TARGET} of {SECTIONS}; picture in {args.screenshot}")
        return 0
    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        if xvfb and xvfb.poll() is None:
            xvfb.terminate()
            xvfb.wait(timeout=WAIT)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
