#!/usr/bin/env python3
"""The installed program, as a desktop user meets it.

`cmake --install` stages the program under /usr in a temporary folder, whose bin/ nobody may write,
as with a real installation. Run as root, the program then runs as the user "nobody", with a home and
XDG folders of its own: the first run's file dialog is cancelled, a new password is typed (twice when
the program asks for it again), a section is added with the tool bar and the window is closed through
the window manager. The settings file and the database must be in the per-user folders, private to
that user, and the database must open with the installed tarnwick-cli. The staged menu entry and
AppStream data must validate.
"""
import argparse
import glob
import os
import pwd
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

from first_runs import (PASSWORD, WAIT, Failure, display_session, expect, focus, run, start_xvfb, wait_for_exit,
                        wait_for_window)

# The first button of the top tool bar ("Добавить раздел"), from the window's top left corner: below
# the menu bar, inside the first 24-pixel button.
ADD_SECTION_BUTTON = (14, 40)


class User:
    """Whom the program runs as: "nobody" when the test runs as root, otherwise whoever runs it."""

    def __init__(self):
        entry = pwd.getpwnam("nobody") if os.geteuid() == 0 else pwd.getpwuid(os.geteuid())
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def process_options(self):
        if os.geteuid() != 0:
            return {}
        return dict(user=self.uid, group=self.gid, extra_groups=[])

    def make_folder(self, path):
        os.makedirs(path, mode=0o700)
        os.chown(path, self.uid, self.gid)


def readable_sanitizer_options(env, folder):
    """LeakSanitizer reads its suppressions as the program's user, who may not reach the checkout (under
    /root, say): the file is copied into the test's folder, which that user can read, and named from there."""
    options = env.get("LSAN_OPTIONS", "")
    found = re.search(r"suppressions=('([^']*)'|[^:]*)", options)
    if not found:
        return env
    copy = os.path.join(folder, "lsan-suppressions.txt")
    shutil.copyfile(found.group(2) if found.group(2) is not None else found.group(1), copy)
    os.chmod(copy, 0o644)
    return dict(env, LSAN_OPTIONS=options.replace(found.group(0), f"suppressions='{copy}'"))


def stage_installation(build, stage):
    result = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=stage),
                            capture_output=True, text=True, timeout=120)
    expect(result.returncode == 0, f"cmake --install failed: {result.stderr.strip()}")
    bin_folder = os.path.join(stage, "usr", "bin")
    os.chmod(bin_folder, 0o555)  # an installed program's folder: not the user's to write
    return bin_folder


def validate_desktop_files(stage):
    entries = glob.glob(os.path.join(stage, "usr/share/applications/*.desktop"))
    expect(len(entries) == 1, f"expected one menu entry, found {entries}")
    run(os.environ, "desktop-file-validate", entries[0])
    # --no-net: the screenshot and home page addresses are not looked up.
    run(os.environ, "appstreamcli", "validate-tree", "--no-net", stage)


def private_home(user, folder):
    """HOME and the XDG folders for the program's user; the configuration and data folders are left for
    the program to make."""
    home = os.path.join(folder, "home")
    user.make_folder(home)
    places = dict(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
                  XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    for name in ("XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        user.make_folder(places[name])
    return places


def start_window_manager(env, folder):
    # The window manager keeps its own cache; it gets a home of its own, not the tester's.
    home = os.path.join(folder, "wm-home")
    os.makedirs(home, mode=0o700)
    openbox = subprocess.Popen(["openbox"], env=dict(env, HOME=home, XDG_CACHE_HOME=home, XDG_CONFIG_HOME=home),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + WAIT
    while (probe := subprocess.run(["wmctrl", "-m"], env=env, capture_output=True, text=True)).returncode != 0:
        expect(time.monotonic() < deadline and openbox.poll() is None,
               f"openbox did not start (exit status {openbox.poll()}; wmctrl: {probe.stderr.strip()})")
        time.sleep(0.1)
    return openbox


def type_new_password(env):
    dialog = wait_for_window(env, "^Введите пароль$")
    focus(env, dialog, True)
    run(env, "xdotool", "type", "--delay", "60", PASSWORD)
    run(env, "xdotool", "key", "Return")
    # A program that asks for a new database's password twice retitles the dialog; one that does not
    # opens the main window instead.
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        for title, again in (("^Повторите пароль$", True), ("^Tarnwick$", False)):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=env,
                                   capture_output=True, text=True, timeout=WAIT)
            if found.returncode == 0 and found.stdout.split():
                if again:
                    focus(env, found.stdout.split()[0], True)
                    run(env, "xdotool", "type", "--delay", "60", PASSWORD)
                    run(env, "xdotool", "key", "Return")
                return
        time.sleep(0.1)
    raise Failure("neither the repeated password nor the main window appeared")


def add_section(env, window):
    focus(env, window, True)
    run(env, "xdotool", "mousemove", "--window", window, str(ADD_SECTION_BUTTON[0]), str(ADD_SECTION_BUTTON[1]))
    run(env, "xdotool", "click", "1")


def run_installed_program(env, user, program, screenshot):
    process = subprocess.Popen([program], env=env, cwd="/", stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, **user.process_options())
    try:
        files = wait_for_window(env, "^Укажите файл базы паролей")
        focus(env, files, True)
        run(env, "xdotool", "key", "Escape")
        type_new_password(env)
        window = wait_for_window(env, "^Tarnwick$")
        add_section(env, window)
        time.sleep(0.5)  # the click is handled before the picture and the close request
        if screenshot:
            run(env, "import", "-window", "root", screenshot)
        run(env, "wmctrl", "-c", "Tarnwick")
        status = wait_for_exit(process, "the window was closed")
        expect(status == 0, f"the program ended with status {status}: {process.stderr.read().strip()}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def check_private(user, path, kind_mode):
    info = os.lstat(path)
    expect(info.st_uid == user.uid, f"{path} belongs to user {info.st_uid}, not {user.uid}")
    expect(stat.S_IFMT(info.st_mode) | stat.S_IMODE(info.st_mode) == kind_mode,
           f"{path} has mode {oct(info.st_mode)}, expected {oct(kind_mode)}")


def check_files(user, places, bin_folder):
    settings_folder = os.path.join(places["XDG_CONFIG_HOME"], "tarnwick")
    data_folder = os.path.join(places["XDG_DATA_HOME"], "tarnwick")
    database = os.path.join(data_folder, "my.twk")
    expect(sorted(os.listdir(bin_folder)) == ["tarnwick", "tarnwick-cli"],
           f"the program wrote beside its executable: {sorted(os.listdir(bin_folder))}")
    for folder in (places["XDG_CONFIG_HOME"], settings_folder, places["XDG_DATA_HOME"], data_folder):
        check_private(user, folder, stat.S_IFDIR | 0o700)
    expect(os.listdir(settings_folder) == ["nastr.tkv"], f"settings folder holds {os.listdir(settings_folder)}")
    expect("my.twk" in os.listdir(data_folder), f"no database in {data_folder}: {os.listdir(data_folder)}")
    for folder in (settings_folder, data_folder):
        for name in os.listdir(folder):
            check_private(user, os.path.join(folder, name), stat.S_IFREG | 0o600)
    with open(os.path.join(settings_folder, "nastr.tkv"), "rb") as file:
        lines = file.read().split(b"\r\n")
    expect(len(lines) == 7 and lines[0] == database.encode() and lines[6] == b"",
           f"settings file: {lines!r}, expected six lines naming {database}")
    # A new database is protected, so the user's state folder now names it, privately.
    state_folder = os.path.join(places["HOME"], ".local", "state", "tarnwick")
    remembered = os.path.join(state_folder, "protected-databases")
    check_private(user, state_folder, stat.S_IFDIR | 0o700)
    check_private(user, remembered, stat.S_IFREG | 0o600)
    with open(remembered, "rb") as file:
        expect(file.read() == os.path.realpath(database).encode() + b"\n", f"{remembered} does not name {database}")
    return database


def check_database(env, user, cli, database):
    result = subprocess.run([cli, "check", database], env=env, input=PASSWORD + "\n", capture_output=True, text=True,
                            timeout=WAIT, **user.process_options())
    expect(result.returncode == 0 and result.stdout.startswith("sections: 1, "),
           f"tarnwick-cli check: status {result.returncode}, {result.stdout!r} {result.stderr.strip()!r}")


def remove_tree(folder):
    # The read-only bin/ would keep its files from a tester who is not root.
    for parent, _, _ in os.walk(folder):
        os.chmod(parent, 0o755)
    shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder to install from")
    parser.add_argument("--screenshot", help="where to save a picture of the screen before the window closes")
    args = parser.parse_args()

    os.umask(0o022)
    folder = tempfile.mkdtemp(prefix="tarnwick-installed-")
    os.chmod(folder, 0o755)  # the program's user must reach the staged tree and its home
    xvfb = openbox = None
    try:
        user = User()
        stage = os.path.join(folder, "stage")
        bin_folder = stage_installation(args.build, stage)
        validate_desktop_files(stage)
        places = private_home(user, folder)
        xvfb, display = start_xvfb()
        env = readable_sanitizer_options(display_session(display, places), folder)
        env.pop("XAUTHORITY", None)
        openbox = start_window_manager(env, folder)
        screenshot = os.path.abspath(args.screenshot) if args.screenshot else None
        run_installed_program(env, user, os.path.join(bin_folder, "tarnwick"), screenshot)
        database = check_files(user, places, bin_folder)
        check_database(env, user, os.path.join(bin_folder, "tarnwick-cli"), database)
        print("the installed program kept its files in the per-user folders")
        return 0
    except (Failure, subprocess.TimeoutExpired) as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    finally:
        for server in (openbox, xvfb):
            if server:
                server.terminate()
                server.wait(timeout=WAIT)
        remove_tree(folder)


if __name__ == "__main__":
    sys.exit(main())
