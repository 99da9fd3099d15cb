"""How the password is read, and text that is not UTF-8."""

import json
import os
import pty
import select
import signal
import subprocess
import termios
import time

import cli_support
from cli_support import CliTestCase, enciphered_basic, password, run_cli, vector_json, vector_path

PROMPT = b"Password: "


class StandardInputPasswordTest(CliTestCase):
    def test_first_line_is_the_password_whatever_ends_it(self):
        for stdin in (b"secret", b"secret\n", b"secret\r\n", b"secret\r\nnext line\r\n", b"secret\nnext\n"):
            with self.subTest(stdin=stdin):
                self.assertEqual(self.export(vector_path("basic", ".twk"), stdin), vector_json("basic"))

    def test_nothing_else_is_trimmed(self):
        for stdin in (b"secret \n", b" secret\n", b"secret\r\r\n", b"secret\t\n"):
            with self.subTest(stdin=stdin):
                self.assertEqual(run_cli(["check", vector_path("basic", ".twk")], stdin)[0], 2)


class InvalidUtf8Test(CliTestCase):
    def test_invalid_bytes_become_replacement_characters_with_one_warning(self):
        body = [b"1", b"Bad\xffname", b"1:0", b"1", b"\xc3", b"ok", b"0", b"1", b"\xfe note", b"0"]
        db = self.write_file("db.twk", enciphered_basic(body))
        code, out, err = run_cli(["export", db], password("basic"))
        self.assertEqual(code, 0)
        section = json.loads(out)["sections"][0]
        self.assertEqual(section["name"], "Bad\ufffdname")
        self.assertEqual(section["fields"], [{"name": "\ufffd", "value": "ok", "attr": 0}])
        self.assertEqual(section["notes"], "\ufffd note\r\n")
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("warning", err)
        self.assertIn("U+FFFD", err)

    def test_valid_text_gives_no_warning(self):
        code, _, err = run_cli(["export", vector_path("cyrillic", ".twk")], password("cyrillic"))
        self.assertEqual((code, err), (0, ""))


class TerminalPasswordTest(CliTestCase):
    """Standard input is a pseudo-terminal: prompt on standard error, no echo, echo back afterwards."""

    def read_until(self, fd, wanted, seconds=10):
        seen = b""
        deadline = time.monotonic() + seconds
        while wanted not in seen and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                chunk = os.read(fd, 1024)
                if not chunk:
                    break
                seen += chunk
        return seen

    def drain(self, fd):
        data = b""
        while select.select([fd], [], [], 0.2)[0]:
            try:
                chunk = os.read(fd, 1024)
            except OSError:  # the terminal is gone
                break
            if not chunk:
                break
            data += chunk
        return data

    def start_at_terminal(self, args=None):
        """Starts the tool (an export by default) at a fresh terminal and waits for the prompt;
        returns (process, master, slave)."""
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.assertTrue(termios.tcgetattr(slave)[3] & termios.ECHO)
        process = subprocess.Popen([cli_support.BINARY, *(args or ["export", vector_path("basic", ".twk")])],
                                   stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        self.assertEqual(self.read_until(process.stderr.fileno(), PROMPT), PROMPT)
        self.assertFalse(termios.tcgetattr(slave)[3] & termios.ECHO, "echo is off while the password is typed")
        return process, master, slave

    def run_at_terminal(self, typed):
        process, master, slave = self.start_at_terminal()
        with open(f"/proc/{process.pid}/limits") as limits:
            core = next(line for line in limits if line.startswith("Max core file size"))
        self.assertEqual(core.split()[4:6], ["0", "0"], "core dumps are disabled")
        os.write(master, typed)
        out, err = process.communicate(timeout=30)
        self.assertNotIn(typed.strip(), self.drain(master))
        self.assertTrue(termios.tcgetattr(slave)[3] & termios.ECHO, "echo is back after the run")
        return process.returncode, out.decode("utf-8"), err.decode("utf-8")

    def test_right_password_typed_without_echo(self):
        code, out, err = self.run_at_terminal(b"secret\n")
        self.assertEqual((code, err), (0, "\n"))
        self.assertEqual(json.loads(out), vector_json("basic"))

    def test_wrong_password_still_restores_echo(self):
        code, out, err = self.run_at_terminal(b"guess\n")
        self.assertEqual((code, out, err), (2, "", "\n" + cli_support.REJECTED + "\n"))

    def test_new_database_password_is_asked_twice(self):
        store = self.write_json("store.json", {"sections": []})
        for first, second, code in ((b"new-secret\n", b"new-secret\n", 0), (b"new-secret\n", b"new-secreT\n", 1)):
            with self.subTest(second=second):
                db = self.path("new.twk")
                process, master, _ = self.start_at_terminal(["import", db, store])
                os.write(master, first)
                again = b"Repeat the password: "
                self.assertIn(again, self.read_until(process.stderr.fileno(), again))
                os.write(master, second)
                _, err = process.communicate(timeout=30)
                self.assertEqual(process.returncode, code, err)
                self.assertEqual(os.path.exists(db), code == 0)
                if code:
                    self.assertIn(b"passwords do not match; nothing was written", err)
                else:
                    self.assertEqual(run_cli(["check", db], b"new-secret\n")[0], 0)
                    os.remove(db)

    def test_interrupt_at_the_prompt_restores_echo(self):
        process, _, slave = self.start_at_terminal()
        process.send_signal(signal.SIGINT)
        out, _ = process.communicate(timeout=30)
        self.assertEqual((process.returncode, out), (-signal.SIGINT, b""))
        self.assertTrue(termios.tcgetattr(slave)[3] & termios.ECHO)


if __name__ == "__main__":
    cli_support.main()
