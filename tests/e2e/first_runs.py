#!/usr/bin/env python3
"""The real program in a virtual X display, driven like a user.

Run 1 (with a window manager): first run, the file dialog is cancelled, a new password is typed
twice, the window is closed through the window manager. Run 2 (no window manager): the database opens with
that password and the program is ended by SIGTERM. Run 3: SIGTERM while the password dialog is open.
Each run checks what the program left on disk.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PASSWORD = "пароль-Tarn7"
WAIT = 30  # seconds for any one window or process; a hung step fails instead of blocking


class Failure(Exception):
    pass


def start_xvfb():
    """A private X server on a free display, away from the low numbers that other runs pick first.

    -noreset: by default the server resets whenever its last client leaves, dropping the keyboard
    layout and refusing connections for a moment, between one run of the program and the next.
    """
    for display in random.sample(range(200, 900), 20):
        if os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        read_end, write_end = os.pipe()
        command = ["Xvfb", f":{display}", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-noreset",
                   "-nolisten", "tcp"]
        xvfb = subprocess.Popen(command, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            ready = pipe.readline().strip()  # written once the server accepts clients; empty if it gave up
        if ready:
            return xvfb, f":{display}"
        xvfb.wait(timeout=WAIT)
    raise Failure("no free display for Xvfb")


def private_home(folder):
    """A home and XDG folders inside `folder`, so neither the window manager nor Qt writes into the user's."""
    home = os.path.join(folder, "home")
    places = dict(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                  XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    for place in places.values():
        os.makedirs(place, mode=0o700, exist_ok=True)
    return places


def display_session(display, places):
    """The environment of a program on `display` with its own home folders, its keyboard set up."""
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", **places)
    env.pop("XDG_CURRENT_DESKTOP", None)
    # With the Cyrillic letters in the first group xdotool need not remap a spare key for each of
    # them; typed fast, such remapped letters were sometimes lost.
    run(env, "setxkbmap", "-layout", "ru,us")
    return env


def run(env, *command, stdin=None):
    result = subprocess.run(command, env=env, input=stdin, capture_output=True, text=True, timeout=WAIT)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def wait_for_window(env, title):
    """The id of a visible window whose name matches `title` (a regular expression).

    Polled rather than `search --sync`: a window destroyed while xdotool walks the tree makes
    that walk fail with BadWindow, and the next look simply tries again.
    """
    deadline = time.monotonic() + WAIT
    while True:
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=env,
                                capture_output=True, text=True, timeout=WAIT)
        ids = result.stdout.split()
        if result.returncode == 0 and ids:
            return ids[0]
        if time.monotonic() > deadline:
            raise Failure(f"no window named {title} appeared")
        time.sleep(0.1)


def focus(env, window, with_wm):
    if with_wm:
        run(env, "xdotool", "windowactivate", "--sync", window)
    else:
        run(env, "xdotool", "windowfocus", "--sync", window)


def wait_for_exit(process, what):
    try:
        return process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        process.kill()
        raise Failure(f"the program did not end after {what}")


def read_settings(folder):
    with open(os.path.join(folder, "nastr.tkv"), "rb") as file:
        return file.read()


def expect(condition, message):
    if not condition:
        raise Failure(message)


def check_database(env, cli, path):
    output = run(env, cli, "check", path, stdin=PASSWORD + "\n")
    expect(output.startswith("sections: "), f"unexpected check output: {output!r}")


def enter_password(env, with_wm, title="^Введите пароль$", screenshot=None):
    dialog = wait_for_window(env, title)
    focus(env, dialog, with_wm)
    if screenshot:
        run(env, "import", "-frame", "-window", dialog, screenshot)  # with the window manager's title bar
    run(env, "xdotool", "type", "--delay", "60", PASSWORD)
    run(env, "xdotool", "key", "Return")


def first_run(env, folder, program, cli, screenshot):
    openbox = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + WAIT
        while (probe := subprocess.run(["wmctrl", "-m"], env=env, capture_output=True, text=True)).returncode != 0:
            expect(time.monotonic() < deadline and openbox.poll() is None,
                   f"openbox did not start (exit status {openbox.poll()}; wmctrl: {probe.stderr.strip()})")
            time.sleep(0.1)
        process = subprocess.Popen([program], env=env, cwd="/")
        files = wait_for_window(env, "^Укажите файл базы паролей")
        focus(env, files, True)
        run(env, "xdotool", "key", "Escape")
        pictures = os.path.splitext(screenshot)[0] if screenshot else None
        enter_password(env, True, screenshot=pictures and pictures + "-password.png")
        # A new database's password is typed twice.
        enter_password(env, True, "^Повторите пароль$", screenshot=pictures and pictures + "-password-again.png")
        window = wait_for_window(env, "^Tarnwick$")
        database = os.path.join(folder, "my.twk")
        expected = (database + "\r\n240\r\n400\r\n160\r\n79\r\n79\r\n").encode()
        expect(read_settings(folder) == expected, f"first-run settings: {read_settings(folder)!r}")
        if screenshot:
            run(env, "import", "-window", window, screenshot)
        run(env, "wmctrl", "-c", "Tarnwick")
        expect(wait_for_exit(process, "the window was closed") == 0, "run 1 ended with an error")
        check_database(env, cli, database)
        lines = read_settings(folder).split(b"\r\n")
        expect(lines[0] == database.encode() and len(lines) == 7 and lines[6] == b"",
               f"settings after run 1: {lines!r}")
    finally:
        openbox.terminate()
        openbox.wait(timeout=WAIT)


def terminated_run(env, folder, program, cli):
    database = os.path.join(folder, "my.twk")
    # Sizes the program would never pick by itself, and a line it drops whenever it rewrites the file.
    with open(os.path.join(folder, "nastr.tkv"), "wb") as file:
        file.write((database + "\r\n320\r\n470\r\n170\r\n90\r\n91\r\nextra\r\n").encode())
    with open(database, "rb") as file:
        before = file.read()
    process = subprocess.Popen([program], env=env, cwd="/")
    enter_password(env, False)
    wait_for_window(env, "^Tarnwick$")
    process.send_signal(signal.SIGTERM)
    expect(wait_for_exit(process, "SIGTERM") == 0, "run 2 ended with an error")
    expected = (database + "\r\n320\r\n470\r\n170\r\n90\r\n91\r\n").encode()
    expect(read_settings(folder) == expected, f"settings after SIGTERM: {read_settings(folder)!r}")
    with open(database, "rb") as file:
        expect(file.read() == before, "an unchanged database was rewritten")
    check_database(env, cli, database)


def terminated_at_password(env, folder, program):
    settings = read_settings(folder) + b"extra\r\n"
    with open(os.path.join(folder, "nastr.tkv"), "wb") as file:
        file.write(settings)
    process = subprocess.Popen([program], env=env, cwd="/")
    wait_for_window(env, "^Введите пароль$")
    process.send_signal(signal.SIGTERM)
    expect(wait_for_exit(process, "SIGTERM at the password") == 0, "run 3 ended with an error")
    expect(read_settings(folder) == settings, "settings were written after a cancelled password dialog")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--screenshot", help="where to save a picture of the main window")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="tarnwick-e2e-")
    xvfb = None
    try:
        program = os.path.join(folder, "tarnwick")
        shutil.copy2(args.program, program)
        xvfb, display = start_xvfb()
        env = display_session(display, private_home(folder))
        screenshot = os.path.abspath(args.screenshot) if args.screenshot else None
        first_run(env, folder, program, args.cli, screenshot)
        terminated_run(env, folder, program, args.cli)
        terminated_at_password(env, folder, program)
        print("end-to-end runs passed")
        return 0
    except (Failure, subprocess.TimeoutExpired) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait(timeout=WAIT)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
