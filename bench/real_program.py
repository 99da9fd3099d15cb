"""The real program on a private Xvfb display, started on a generated database with its password typed,
shared by the benchmarks that measure the whole process."""
import argparse
import contextlib
import os
import random
import subprocess
import sys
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


def program_arguments(description):
    """--program, --maker and --sections, the same for every benchmark of the real program."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True, help="the built tarnwick")
    parser.add_argument("--maker", required=True, help="the built tarnwick-bench-database")
    parser.add_argument("--sections", type=int, default=100_000)
    return parser.parse_args()


@contextlib.contextmanager
def private_display():
    """The environment of a program shown on a display of its own, which goes when the block ends."""
    xvfb, display = start_xvfb()
    try:
        yield dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=WAIT)


def type_password(env):
    """Types the password into the program's password dialog once it shows, and presses Return."""
    dialog = wait_for_window(env, "^Введите пароль$")
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog], env=env, check=True)
    subprocess.run(["xdotool", "type", "--delay", "30", PASSWORD], env=env, check=True)
    subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
