#!/usr/bin/env python3
"""How long the real program keeps working after its window answers.

The program is started on a generated database in a private Xvfb display and the password typed; the
clock starts once the password is sent. "Answers" is when the main window appears (the store is loaded and
the tree built before it shows); "idle" is when the whole process, every thread counted, has used under
5 % of one core over a quarter of a second. A session that only reads should have nothing left to do.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written beside the benchmarks
from real_program import PASSWORD, WAIT, private_display, program_arguments, type_password, wait_for_window  # noqa: E402

TARGET_SECONDS = 0.5
WINDOW_SECONDS = 0.25
IDLE_SHARE = 0.05


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime, all threads


def wait_until_idle(pid):
    deadline = time.monotonic() + WAIT
    used = cpu_seconds(pid)
    while time.monotonic() < deadline:
        time.sleep(WINDOW_SECONDS)
        now = cpu_seconds(pid)
        if now - used < IDLE_SHARE * WINDOW_SECONDS:
            return time.monotonic() - WINDOW_SECONDS  # idle from the start of the quiet window
        used = now
    sys.exit("the program never went idle")


def measure(env, program, maker, sections):
    folder = tempfile.mkdtemp(prefix="tarnwick-idle-")
    try:
        copy = os.path.join(folder, "tarnwick")
        shutil.copy2(program, copy)
        subprocess.run([maker, folder, str(sections), PASSWORD], check=True, capture_output=True)
        process = subprocess.Popen([copy], env=env, cwd="/")
        type_password(env)
        sent = time.monotonic()
        wait_for_window(env, "^Tarnwick$")
        answered = time.monotonic()
        idle = wait_until_idle(process.pid)
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=WAIT)
        return answered - sent, max(idle, answered) - sent
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = program_arguments(__doc__)
    with private_display() as env:
        answered, idle = measure(env, args.program, args.maker, args.sections)

    extra = idle - answered
    verdict = "met" if extra <= TARGET_SECONDS else "missed"
    print(f"window answers after the password: {answered:.2f} s ({args.sections} sections)")
    print(f"process idle after the password:   {idle:.2f} s")
    print(f"idle after the window answered:    {extra:.2f} s (target at most {TARGET_SECONDS} s: {verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
