"""Secrets never reach a core file: the running programs have no core size and are not dumpable.

Each program is started with core files allowed (the test raises the limit first, so a program that
forgot to harden itself is caught) and left waiting: the command-line tool at its password prompt (its
standard input and error are a pseudo-terminal, so it prints the prompt once it is ready to read), the
program itself offscreen in its first-run file dialog. Then, from outside:
- /proc/PID/limits must say "Max core file size" 0 for both the soft and the hard limit;
- the process must not be dumpable. A non-dumpable process's /proc/PID files belong to root, so the
  program runs as an unprivileged user (nobody when the test runs as root) and the owner of
  /proc/PID/status must then be root, not that user.
A control process (cat) started the same way must show the opposite, so both observations can fail.

The programs run from copies in a folder of that user's own: the build folder may be closed to it (a
checkout under /root is).

Run as `python3 test_no_core_dumps.py --cli PATH [--gui PATH]`.
"""

import argparse
import os
import pty
import resource
import select
import shutil
import subprocess
import sys
import tempfile
import time

NOBODY = 65534
WAIT = 60  # seconds for a program to be up and waiting
PASSWORD_PROMPT = b"Password: "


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


def wait_until(condition, what, process):
    deadline = time.monotonic() + WAIT
    while not condition():
        if process.poll() is not None:
            raise AssertionError(f"{what}: the process ended with status {process.returncode} instead")
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def sleeping(pid):
    """The process sleeps (state S in /proc/PID/stat, which anyone may read), as cat does in its read."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "S"
    except (OSError, IndexError):
        return False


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


def start(argv, cwd, env=None, terminal=None):
    """Starts `argv` as the test user; `terminal`, if given, is its standard input and error."""
    stdin = terminal if terminal is not None else subprocess.PIPE
    stderr = terminal if terminal is not None else subprocess.DEVNULL
    return subprocess.Popen(argv, cwd=cwd, env=env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=stderr,
                            preexec_fn=prepare_child)


def stop(process):
    process.kill()
    process.wait(timeout=30)


def control(folder):
    """cat, started the same way, must look unhardened, or the observations prove nothing."""
    process = start(["cat"], folder)
    try:
        wait_until(lambda: sleeping(process.pid), "cat to wait for input", process)
        limits, dumpable = observe(process.pid)
    finally:
        stop(process)
    if limits == ["0", "0"] or not dumpable:
        raise AssertionError(f"the control process looks hardened too ({limits}, dumpable {dumpable})")


def read_until(terminal, wanted, process):
    """What the program wrote to its terminal, up to and including `wanted`."""
    seen = b""
    deadline = time.monotonic() + WAIT
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError(f"timed out waiting for the prompt {wanted!r}; the terminal shows {seen!r}")
        if select.select([terminal], [], [], left)[0]:
            try:
                chunk = os.read(terminal, 4096)
            except OSError:  # the program closed its end of the terminal
                chunk = b""
            if not chunk:
                process.wait(timeout=WAIT)
                raise AssertionError(f"ended with status {process.returncode} before the prompt: {seen!r}")
            seen += chunk
    return seen


def check_cli(program, folder):
    database = os.path.join(folder, "db.twk")
    with open(database, "wb") as f:
        f.write(b"\0" * 16)
    os.chown(database, run_as(), -1)
    terminal, program_side = pty.openpty()
    try:
        process = start([program, "check", database], folder, terminal=program_side)
        os.close(program_side)
        program_side = None
        try:
            read_until(terminal, PASSWORD_PROMPT, process)
            return check_hardened("tarnwick-cli", process.pid)
        finally:
            stop(process)
    finally:
        os.close(terminal)
        if program_side is not None:
            os.close(program_side)


def check_gui(program, folder):
    # A copy in a folder its user may write to keeps its settings file beside itself.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder, XDG_RUNTIME_DIR=folder,
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_CACHE_HOME=os.path.join(folder, "cache"),
               XDG_DATA_HOME=os.path.join(folder, "data"))
    process = start([program], folder, env)
    try:
        # The first run creates the empty settings file just before it asks for the database file.
        wait_until(lambda: os.path.exists(os.path.join(folder, "nastr.tkv")), "tarnwick to reach its first-run dialog",
                   process)
        return check_hardened("tarnwick", process.pid)
    finally:
        stop(process)


def copy_program(source, folder):
    """A copy of `source` in `folder` that the test user may run."""
    copy = os.path.join(folder, os.path.basename(source))
    shutil.copyfile(source, copy)
    os.chmod(copy, 0o755)
    return copy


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
        failures += check_cli(copy_program(options.cli, folder), folder)
        if options.gui:
            failures += check_gui(copy_program(options.gui, folder), folder)
    except AssertionError as error:
        failures.append(str(error))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
