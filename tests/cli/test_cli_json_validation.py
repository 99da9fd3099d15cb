"""import refuses malformed or unsound JSON before anything is written."""

import copy
import json
import os

import cli_support
from cli_support import CliTestCase, folder_state, password, run_cli, vector_json

MALFORMED = [
    b"",
    b"{",
    b"not json",
    b'{"sections": [}',
    b'{"sections": []} trailing',
    b'{"sections": [{"name": "\xff"}]}',  # not UTF-8
]


def section(k):
    return lambda store: store["sections"][k - 1]


def field(k, j):
    return lambda store: store["sections"][k - 1]["fields"][j - 1]


def put(where, key, value):
    def change(store):
        where(store)[key] = value
    return change


def remove(where, key):
    def change(store):
        del where(store)[key]
    return change


# Changes to the sound basic store (three sections, the first with three fields) and the message each gives.
INVALID = [
    (lambda store: store.update({"sections": {}}), 'top level: "sections" must be an array, found object'),
    (lambda store: store.pop("sections"), 'top level: missing "sections"'),
    (lambda store: store.update({"version": 1}), "top level: unknown key (7 bytes)"),
    (lambda store: store["sections"].__setitem__(1, "Work"), "section 2: must be an object, found string"),
    (put(section(2), "id", 3), 'section 2: "id" must be 2 (ids run 1..N in order), found 3'),
    (put(section(1), "id", 0), 'section 1: "id" must be 1 (ids run 1..N in order), found 0'),
    (put(section(2), "id", "2"), 'section 2: "id" must be 2 (ids run 1..N in order), found string'),
    (put(section(2), "id", 2.0), 'section 2: "id" must be 2 (ids run 1..N in order), found 2.0'),
    (put(section(1), "parent", 1), 'section 1: "parent" must be 0 (the first section has no earlier one), found 1'),
    (put(section(2), "parent", 2), 'section 2: "parent" must be 0 or an earlier id (0..1), found 2'),
    (put(section(3), "parent", -1), 'section 3: "parent" must be 0 or an earlier id (0..2), found -1'),
    (put(section(3), "parent", 2**64), 'section 3: "parent" must be 0 or an earlier id (0..2), found'),
    (remove(section(1), "name"), 'section 1: missing "name"'),
    (put(section(1), "name", 7), 'section 1: "name" must be a string, found number'),
    (put(section(2), "name", "two\nlines"), 'section 2: "name" holds a line break (CR or LF)'),
    (put(section(2), "name", "two\rlines"), 'section 2: "name" holds a line break (CR or LF)'),
    (put(section(1), "expanded", 1), 'section 1: "expanded" must be a boolean, found number'),
    (put(section(1), "notes", None), 'section 1: "notes" must be a string, found null'),
    (remove(section(3), "fields"), 'section 3: missing "fields"'),
    (put(section(3), "fields", {}), 'section 3: "fields" must be an array, found object'),
    (put(section(1), "colour", "red"), "section 1: unknown key (6 bytes)"),
    (lambda store: store["sections"][0]["fields"].__setitem__(1, []), "section 1, field 2: must be an object, found array"),
    (remove(field(1, 3), "attr"), 'section 1, field 3: missing "attr"'),
    (remove(field(1, 1), "value"), 'section 1, field 1: missing "value"'),
    (put(field(1, 1), "attr", 256), 'section 1, field 1: "attr" must be an integer from 0 to 255, found 256'),
    (put(field(1, 2), "attr", -1), 'section 1, field 2: "attr" must be an integer from 0 to 255, found -1'),
    (put(field(1, 2), "attr", "1"), 'section 1, field 2: "attr" must be an integer from 0 to 255, found string'),
    (put(field(1, 2), "attr", True), 'section 1, field 2: "attr" must be an integer from 0 to 255, found boolean'),
    (put(field(2, 1), "value", "a\r\nb"), 'section 2, field 1: "value" holds a line break (CR or LF)'),
    (put(field(3, 1), "name", "pin\n"), 'section 3, field 1: "name" holds a line break (CR or LF)'),
    (put(field(3, 1), "hidden", False), "section 3, field 1: unknown key (6 bytes)"),
    (put(field(1, 1), "пароль", "x"), "section 1, field 1: unknown key (12 bytes)"),
]

# Python's dict cannot hold a key twice, so each repeat is written into the sound text after an anchor:
# (anchor, text added after it, message). The repeat comes second, where the reader meets it.
DUPLICATES = [
    ("{", '"sections": [], ', 'top level: duplicate key "sections"'),
    ('"id": 2', ', "id": 2', 'section 2: duplicate key "id"'),
    ('"name": "Work mail"', ', "name": "Work mail"', 'section 2: duplicate key "name"'),
    ('"expanded": true', ', "fields": []', 'section 1: duplicate key "fields"'),
    ('"attr": 1', ', "attr": 1', 'section 1, field 2: duplicate key "attr"'),
    ('"value": "1234"', ', "value": "9876"', 'section 3, field 1: duplicate key "value"'),
]

# A key the form lacks may be a secret typed in the wrong place: at every level it is told by its length.
MISPLACED_KEYS = [
    (lambda store: store, "top level"),
    (section(2), "section 2"),
    (field(1, 3), "section 1, field 3"),
]


class JsonValidationTest(CliTestCase):
    def assert_refused_without_writing(self, source, expected_message):
        db = self.copy_vector("basic")
        new_db = self.path("new.twk")
        before = folder_state(self.dir)
        for target in (db, new_db):
            code, out, err = run_cli(["import", target, source], password("basic"))
            self.assertEqual((code, out), (1, ""))
            self.assertTrue(err.startswith(source + ": " + expected_message), err)
            self.assertTrue(err.endswith("; nothing was written\n"), err)
        self.assertEqual(folder_state(self.dir), before)

    def test_malformed_json_gives_the_parser_message(self):
        for text in MALFORMED:
            with self.subTest(text=text):
                source = self.write_file("store.json", text)
                self.assert_refused_without_writing(source, "[json.exception.parse_error.")
                os.remove(source)

    def test_parser_message_does_not_repeat_the_input(self):
        source = self.write_file("store.json", b'{"sections": [{"notes": "hunter2')
        code, _, err = run_cli(["import", self.path("new.twk"), source], password("basic"))
        self.assertEqual(code, 1)
        self.assertIn("missing closing quote", err)
        self.assertNotIn("hunter2", err)

    def test_each_rule_names_the_first_place_that_breaks_it(self):
        for change, message in INVALID:
            with self.subTest(message=message):
                store = copy.deepcopy(vector_json("basic"))
                change(store)
                source = self.write_json("store.json", store)
                self.assert_refused_without_writing(source, message)
                os.remove(source)

    def test_a_repeated_key_is_refused_at_its_second_place(self):
        sound = json.dumps(vector_json("basic"), ensure_ascii=False)
        for anchor, repeat, message in DUPLICATES:
            with self.subTest(message=message):
                text = sound.replace(anchor, anchor + repeat, 1)
                self.assertNotEqual(text, sound)
                source = self.write_file("store.json", text)
                self.assert_refused_without_writing(source, message)
                os.remove(source)

    def test_a_repeated_value_is_not_shown(self):
        sound = json.dumps(vector_json("basic"), ensure_ascii=False)
        source = self.write_file("store.json", sound.replace('"value": "p4ss"', '"value": "p4ss", "value": "hunter2"'))
        code, _, err = run_cli(["import", self.path("new.twk"), source], password("basic"))
        self.assertEqual(code, 1, err)
        self.assertIn('section 1, field 2: duplicate key "value"', err)
        self.assertNotIn("hunter2", err)
        self.assertNotIn("p4ss", err)

    def test_an_unknown_key_is_named_by_its_length_not_shown(self):
        for where, place in MISPLACED_KEYS:
            with self.subTest(place=place):
                store = copy.deepcopy(vector_json("basic"))
                put(where, "hunter2-Секрет", "")(store)
                source = self.write_json("store.json", store)
                self.assert_refused_without_writing(source, place + ": unknown key (20 bytes)")
                code, _, err = run_cli(["import", self.path("new.twk"), source], password("basic"))
                self.assertEqual(code, 1, err)
                self.assertNotIn("hunter2", err)
                self.assertNotIn("Секрет", err)
                os.remove(source)

    def test_only_the_first_of_several_problems_is_reported(self):
        store = copy.deepcopy(vector_json("basic"))
        put(field(1, 2), "attr", 300)(store)
        put(section(3), "id", 9)(store)
        source = self.write_json("store.json", store)
        self.assert_refused_without_writing(
            source, 'section 1, field 2: "attr" must be an integer from 0 to 255, found 300')

    def test_the_top_level_must_be_an_object(self):
        for text, found in (("[]", "array"), ("null", "null"), ('"sections"', "string")):
            with self.subTest(text=text):
                source = self.write_file("store.json", text)
                self.assert_refused_without_writing(source, "top level: must be an object, found " + found)
                os.remove(source)

    def test_a_misplaced_value_is_named_by_its_type_not_shown(self):
        for misplaced, kind in (("hunter2", "string"), (["hunter2"], "array"), ({"pin": "hunter2"}, "object")):
            with self.subTest(kind=kind):
                store = copy.deepcopy(vector_json("basic"))
                put(section(2), "parent", misplaced)(store)
                source = self.write_json("store.json", store)
                code, _, err = run_cli(["import", self.path("new.twk"), source], password("basic"))
                self.assertEqual(code, 1, err)
                self.assertIn('"parent" must be 0 or an earlier id (0..1), found ' + kind, err)
                self.assertNotIn("hunter2", err)
                os.remove(source)

    def test_nesting_deeper_than_the_form_is_refused_before_it_is_built(self):
        depth = 100_000
        deep = "[" * depth + "]" * depth
        sound = json.dumps(vector_json("basic"), ensure_ascii=False)
        for place, text in (
            ("whole file", deep),
            ("as the sections", '{"sections": ' + deep + "}"),
            ("as an attribute", sound.replace('"attr": 1', '"attr": ' + deep, 1)),
            ("one level too deep", sound.replace('"attr": 1', '"attr": []', 1)),
        ):
            with self.subTest(place=place):
                self.assertNotEqual(text, sound)
                source = self.write_file("store.json", text)
                self.assert_refused_without_writing(
                    source, "JSON nested deeper than the store's form (at most 5 levels")
                os.remove(source)

    def test_control_characters_from_the_file_are_escaped(self):
        store = copy.deepcopy(vector_json("basic"))
        put(section(1), "\x1b]0;owned\x07\x9b2J", 1)(store)
        source = self.write_json("store\x1b[2J.json", store)
        code, _, err = run_cli(["import", self.path("new.twk"), source], password("basic"))
        self.assertEqual(code, 1, err)
        self.assertIn("store\\x1b[2J.json: ", err)
        self.assertIn("section 1: unknown key (14 bytes)", err)
        self.assertNotIn("owned", err)
        controls = [c for c in err[:-1] if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F]
        self.assertEqual(controls, [], err)
        self.assertTrue(err.endswith("\n"))


if __name__ == "__main__":
    cli_support.main()
