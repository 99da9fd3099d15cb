"""tarnwick-cli generate: one password on standard output, for scripts."""

import string

import cli_support
from cli_support import CliTestCase, run_cli

CYRILLIC = set("абвгдеёжзийклмнопрстуфхцчшщъыьэюя" + "абвгдеёжзийклмнопрстуфхцчшщъыьэюя".upper())
CLASSES = {
    "lower": set(string.ascii_lowercase),
    "upper": set(string.ascii_uppercase),
    "digits": set(string.digits),
    "symbols": set(string.punctuation),
    "cyrillic": CYRILLIC,
}


class GenerateTest(CliTestCase):
    def generate(self, args):
        code, out, err = run_cli(["generate", *args], cwd=self.dir)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.endswith("\n") and out.count("\n") == 1, repr(out))
        return out[:-1]

    def test_prints_one_password_of_the_asked_length_and_classes(self):
        cases = [
            ([], 20, ["lower", "upper", "digits", "symbols"]),
            (["--length", "8", "--classes", "digits"], 8, ["digits"]),
            (["--classes", "cyrillic,digits", "--length", "128"], 128, ["cyrillic", "digits"]),
            (["--length", "9", "--classes", "lower,upper,digits,symbols,cyrillic"], 9, list(CLASSES)),
        ]
        for args, length, names in cases:
            with self.subTest(args=args):
                password = self.generate(args)
                self.assertEqual(len(password), length)  # characters, not bytes
                chosen = set().union(*(CLASSES[name] for name in names))
                self.assertLessEqual(set(password), chosen)
                for name in names:
                    self.assertTrue(set(password) & CLASSES[name], (name, password))

    def test_each_run_prints_a_new_password(self):
        self.assertNotEqual(self.generate([]), self.generate([]))

    def test_bad_options_exit_1_with_the_usage_and_print_no_password(self):
        cases = [
            (["--length", "7"], "generate: the password length must be from 8 to 128 characters, not 7"),
            (["--length", "129"], "generate: the password length must be from 8 to 128 characters, not 129"),
            (["--length", "12x"], 'generate: --length takes a whole number, not "12x"'),
            (["--length"], "generate: --length needs a value"),
            (["--classes", "lower,greek"], 'generate: unknown character class "greek"'),
            (["--classes", ""], 'generate: unknown character class ""'),
            (["--size", "9"], 'generate: unknown option "--size"'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run_cli(["generate", *args], cwd=self.dir)
                self.assertEqual((code, out), (1, ""))
                self.assertTrue(err.startswith(message), err)
                self.assertIn("tarnwick-cli generate [--length N]", err)


if __name__ == "__main__":
    cli_support.main()
