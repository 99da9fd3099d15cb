"""Secrets never reach a core file: the running programs have no core size and are not dumpable.

Each program is started with core files allowed (the test raises the limit first, so a program that
forgot to harden itself is caught) and left waiting: the command-line tool on its password, the
program itself offscreen in its first-run file dialog. Then, from outside:
- /proc/PID/limits must say "Max core file size" 0 for both the soft and the hard limit;
- the process must not be dumpable. A non-dumpable process's /proc/PID files belong to root, so the
  program runs as an unprivileged user (nobody when the test runs as root) and the owner of
  /proc/PID/status must then be root, not that user.
A control process (cat) started the same way must show the opposite, so both observations can fail.

Run as `python3 test_no_core_dumps.py --cli PATH [--gui PATH]`.
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

NOBODY = 65534


def run_as():
    """The user the programs run as: nobody when we are root, else ourselves."""
    return NOBODY if os.geteuid() == 0 else os.geteuid()


def prepare_child():
    soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
    if hard == 0 and os.geteuid() == 0:
        hard = resource.RLIM_INFINITY
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


def core_limits(pid):
    with open(f"/proc/{pid}/limits") as f:
        for line in f:
            if line.startswith("Max core file size"):
                return line.split()[4:6]
    raise AssertionError(f"/proc/{pid}/limits has no core file size")


def process_uid(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Uid:"):
                return int(line.split()[1])
    raise AssertionError(f"/proc/{pid}/status has no Uid")


def wait_until(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def blocked_in_read(pid):
    """The process sleeps in read(2) (system call 0 on x86-64, 63 on arm64)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            number = f.read().split()[0]
    except (OSError, IndexError):
        return False
    return number in ("0", "63")


def observe(pid):
    """(core limits, dumpable) of a running process, as seen from outside."""
    owner = os.stat(f"/proc/{pid}/status").st_uid
    uid = process_uid(pid)
    if uid == 0:
        raise AssertionError("the program runs as root, so /proc cannot tell whether it is dumpable")
    return core_limits(pid), owner == uid


def check_hardened(name, pid):
    limits, dumpable = observe(pid)
    failures = []
    if limits != ["0", "0"]:
        failures.append(f"{name}: core file size is {limits}, not 0 0")
    if dumpable:
        failures.append(f"{name}: the process is dumpable (/proc/{pid} belongs to its user)")
    if not failures:
        print(f"{name}: core file size 0 0, not dumpable")
    return failures


def start(argv, cwd, env=None):
    return subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=prepare_child)


def stop(process):
    process.kill()
    process.wait(timeout=30)


def control(folder):
    """cat, started the same way, must look unhardened, or the observations prove nothing."""
    process = start(["cat"], folder)
    try:
        wait_until(lambda: blocked_in_read(process.pid), "cat to wait for input")
        limits, dumpable = observe(process.pid)
    finally:
        stop(process)
    if limits == ["0", "0"] or not dumpable:
        raise AssertionError(f"the control process looks hardened too ({limits}, dumpable {dumpable})")


def check_cli(binary, folder):
    database = os.path.join(folder, "db.twk")
    with open(database, "wb") as f:
        f.write(b"\0" * 16)
    os.chmod(database, 0o644)
    process = start([binary, "check", database], folder)  # standard input stays open: it waits for the password
    try:
        wait_until(lambda: blocked_in_read(process.pid), "tarnwick-cli to ask for the password")
        return check_hardened("tarnwick-cli", process.pid)
    finally:
        stop(process)


def check_gui(binary, folder):
    # The settings file goes beside the executable, so the program runs from a copy in its own folder.
    program = os.path.join(folder, "tarnwick")
    shutil.copy2(binary, program)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder, XDG_RUNTIME_DIR=folder)
    process = start([program], folder, env)
    try:
        # The first run creates the empty settings file just before it asks for the database file.
        wait_until(lambda: os.path.exists(os.path.join(folder, "nastr.tkv")), "tarnwick to reach its first-run dialog")
        return check_hardened("tarnwick", process.pid)
    finally:
        stop(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--gui")
    options = parser.parse_args()
    failures = []
    folder = tempfile.mkdtemp(prefix="tarnwick-core-dumps-")
    try:
        os.chmod(folder, 0o700)
        os.chown(folder, run_as(), -1)
        control(folder)
        failures += check_cli(os.path.abspath(options.cli), folder)
        if options.gui:
            failures += check_gui(os.path.abspath(options.gui), folder)
    except AssertionError as error:
        failures.append(str(error))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
