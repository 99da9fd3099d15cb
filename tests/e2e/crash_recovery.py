#!/usr/bin/env python3
"""Changes survive a crash: the real program in a virtual X display.

Run 1: a section is renamed, then the program is killed with SIGKILL. Run 2: the restart offers the
unsaved changes, Enter takes them; another rename follows and the X server itself is killed at once,
before the change's recovery write is due. Run 3, on a new X server: both renames are offered again,
taken, and saved at SIGTERM. The database then holds both.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from first_runs import (PASSWORD, WAIT, Failure, display_session, expect, focus, private_home, run, start_xvfb,
                        wait_for_exit, wait_for_window)


def start_display(folder):
    xvfb, display = start_xvfb()
    return xvfb, display_session(display, private_home(folder))


def open_database(env, program):
    process = subprocess.Popen([program], env=env, cwd="/")
    dialog = wait_for_window(env, "^Введите пароль$")
    focus(env, dialog, False)
    run(env, "xdotool", "type", "--delay", "60", PASSWORD)
    run(env, "xdotool", "key", "Return")
    return process


def take_recovered_changes(env):
    question = wait_for_window(env, "^Подтверждение$")
    focus(env, question, False)
    run(env, "xdotool", "key", "Return")  # restoring is the default answer


def rename_first_section(env, name):
    window = wait_for_window(env, "^Tarnwick$")
    focus(env, window, False)
    run(env, "xdotool", "key", "Home", "F2", "ctrl+a")
    run(env, "xdotool", "type", "--delay", "40", name)
    run(env, "xdotool", "key", "Return")


def wait_for_file(path):
    deadline = time.monotonic() + WAIT
    while not os.path.exists(path):
        expect(time.monotonic() < deadline, f"{path} did not appear")
        time.sleep(0.1)


def section_names(cli, database):
    result = subprocess.run([cli, "export", database], input=PASSWORD + "\n", capture_output=True, text=True,
                            timeout=WAIT)
    expect(result.returncode == 0, f"export failed: {result.stderr}")
    return [section["name"] for section in json.loads(result.stdout)["sections"]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="tarnwick-e2e-crash-")
    displays = []
    try:
        program = os.path.join(folder, "tarnwick")
        shutil.copy2(args.program, program)
        database = os.path.join(folder, "my.twk")
        recovery = database + ".unsaved"
        store = os.path.join(folder, "store.json")
        with open(store, "w") as file:
            json.dump({"sections": [{"id": 1, "parent": 0, "name": "first", "expanded": False, "notes": "",
                                     "fields": []}]}, file)
        subprocess.run([args.cli, "import", database, store], input=PASSWORD + "\n", text=True, check=True,
                       timeout=WAIT, capture_output=True)
        with open(os.path.join(folder, "nastr.tkv"), "wb") as file:
            file.write((database + "\r\n400\r\n400\r\n160\r\n79\r\n79\r\n").encode())
        with open(database, "rb") as file:
            saved = file.read()

        xvfb, env = start_display(folder)
        displays.append(xvfb)
        process = open_database(env, program)
        rename_first_section(env, "after-kill")
        wait_for_file(recovery)
        process.kill()
        process.wait(timeout=WAIT)
        with open(database, "rb") as file:
            expect(file.read() == saved, "the killed program changed the database")
        expect(os.stat(recovery).st_mode & 0o777 == 0o600, "the recovery file is not private")

        mtime = os.stat(recovery).st_mtime_ns
        process = open_database(env, program)
        take_recovered_changes(env)
        rename_first_section(env, "after-display-loss")
        time.sleep(0.3)  # the rename reaches the program; its recovery write is due only after a second
        xvfb.kill()
        xvfb.wait(timeout=WAIT)
        status = wait_for_exit(process, "its X server was killed")
        print(f"the program ended with status {status} when its display went away")
        expect(os.stat(recovery).st_mtime_ns != mtime, "nothing was written when the display went away")

        xvfb, env = start_display(folder)
        displays.append(xvfb)
        process = open_database(env, program)
        take_recovered_changes(env)
        wait_for_window(env, "^Tarnwick$")
        process.send_signal(signal.SIGTERM)
        expect(wait_for_exit(process, "SIGTERM") == 0, "run 3 ended with an error")
        names = section_names(args.cli, database)
        expect(names == ["after-display-loss"], f"sections after the restore: {names}")
        expect(not os.path.exists(recovery), "the recovery file was left after an orderly exit")
        print("crash recovery passed")
        return 0
    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        for xvfb in displays:
            if xvfb.poll() is None:
                xvfb.terminate()
                xvfb.wait(timeout=WAIT)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
