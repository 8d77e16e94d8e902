#!/usr/bin/env python3
"""The man page and completion generator on a program whose self-description
and README examples hold everything roff and the shells treat specially: the
texts come out of `man` and the completions unchanged, without warnings.

  gen_docs_test.py --source <tree>
"""

import argparse
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

TRICKY = [
    ".TH looks like a request",
    "'quoted at the start of a line",
    "a back\\slash, \\fBnot bold\\fR and \\- as typed",
    "a -dash, a --double dash and a trailing -",
    "brackets [x], a colon: y, a 'quote' and \"double quotes\"",
    "percent 100% <angle> & ampersand; $HOME `ticks` *stars*",
]

SCHEMA = {
    "name": "fake-tool",
    "description": "Fake tool for the generator's tests.",
    "commands": [
        {"name": "produce", "description": TRICKY[0],
         "flags": [{"name": "dir", "type": "string", "description": TRICKY[1], "required": True},
                   {"name": "odd-name", "type": "string", "description": TRICKY[2], "required": False,
                    "default": "-x\\y"},
                   {"name": "count", "type": "int", "description": TRICKY[3], "required": False,
                    "default": "100", "env": "FAKE_COUNT"},
                   {"name": "loud", "type": "bool", "description": TRICKY[4], "required": False,
                    "default": "false"}]},
        {"name": "check", "description": TRICKY[5],
         "flags": [{"name": "spec", "type": "string", "description": TRICKY[5], "required": True}]},
        {"name": "schema", "description": "Print this skill's machine-readable JSON self-description.",
         "flags": []},
    ],
}

README = """# Fake

    fake-tool produce -dir 'a b' -odd-name '\\fB' \\
        -count 3

    make something   # not an example of the tool

### fake-tool produce

    fake-tool produce -dir .hidden -loud
    .fake-tool is not run by this line

writes `.quarn-metadata.yaml` with *care*, -dash \\ backslash.

### other-tool

    fake-tool check -spec never-shown.yaml
"""


class Generator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-gen-docs-")
        program = os.path.join(cls.tmp, "fake-tool")
        with open(os.path.join(cls.tmp, "schema.json"), "w") as f:
            json.dump(SCHEMA, f)
        with open(program, "w") as f:
            f.write('#!/bin/sh\n[ "$1" = schema ] && exec cat "$(dirname "$0")/schema.json"\nexit 1\n')
        os.chmod(program, 0o755)
        readme = os.path.join(cls.tmp, "README.md")
        with open(readme, "w") as f:
            f.write(README)
        cls.man = os.path.join(cls.tmp, "fake-tool.1")
        cls.bash = os.path.join(cls.tmp, "bash", "fake-tool")
        cls.zsh = os.path.join(cls.tmp, "zsh", "_fake-tool")
        for man in [cls.man, cls.man + ".gz"]:
            subprocess.run([sys.executable, os.path.join(ARGS.source, "scripts/gen-docs.py"),
                            "--program", program, "--version", "1.0", "--readme", readme,
                            "--man", man, "--bash", cls.bash, "--zsh", cls.zsh], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def render(self):
        env = {"PATH": "/usr/bin:/bin", "MANWIDTH": "250", "LC_ALL": "C.UTF-8"}
        res = subprocess.run(["man", "--warnings", "-l", self.man], env=env, capture_output=True, text=True)
        self.assertEqual((res.returncode, res.stderr), (0, ""))
        return res.stdout

    def test_texts_survive_roff(self):
        text = self.render()
        flat = " ".join(text.split())
        for t in TRICKY:
            self.assertIn(" ".join(t.split()), flat)
        self.assertIn("Default: -x\\y.", flat)
        self.assertIn("Default: 100.", flat)
        self.assertNotIn("Default: false", flat)
        self.assertIn("FAKE_COUNT The value of -count of produce when that flag is absent or empty.", flat)
        # No flag speaks of failing, so no command gates.
        self.assertNotIn("gate", flat.split("EXIT STATUS")[1].split("ENVIRONMENT")[0])

    def test_compressed_page_is_the_same_page_with_no_time_stamp(self):
        with open(self.man, "rb") as f:
            plain = f.read()
        with open(self.man + ".gz", "rb") as f:
            packed = f.read()
        self.assertEqual(gzip.decompress(packed), plain)
        self.assertEqual(packed[4:8], b"\0\0\0\0")  # MTIME

    def test_examples_come_from_the_programs_own_sections(self):
        examples = self.render().split("\nEXAMPLES\n")[1].split("\nSEE ALSO\n")[0]
        lines = [l.strip() for l in examples.split("\n") if l.strip()]
        self.assertEqual(lines, [
            "fake-tool produce -dir .hidden -loud",
            ".fake-tool is not run by this line",
            "writes .quarn-metadata.yaml with care, -dash \\ backslash.",
        ])

    def test_bash_completion(self):
        script = 'source "$1"; COMP_WORDS=("${@:2}"); COMP_CWORD=$(( $# - 2 )); _fake_tool; printf "%s\\n" "${COMPREPLY[@]}"'
        def complete(*words):
            res = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", self.bash] + list(words),
                                 capture_output=True, text=True, cwd=self.tmp)
            self.assertEqual((res.returncode, res.stderr), (0, ""))
            return sorted(l for l in res.stdout.split("\n") if l)
        self.assertEqual(complete("fake-tool", ""), ["check", "produce", "schema", "version"])
        self.assertEqual(complete("fake-tool", "produce", "-"), ["-count", "-dir", "-loud", "-odd-name"])
        self.assertEqual(complete("fake-tool", "produce", "-dir", ""), ["bash", "zsh"])
        self.assertEqual(complete("fake-tool", "check", "-spec", "fake"), ["fake-tool", "fake-tool.1", "fake-tool.1.gz"])
        self.assertEqual(complete("fake-tool", "produce", "-count", ""), [])

    def test_zsh_completion(self):
        res = subprocess.run(["zsh", "-n", self.zsh], capture_output=True, text=True)
        self.assertEqual((res.returncode, res.stderr), (0, ""))
        helper = os.path.join(ARGS.source, "tests/install/zsh_complete.zsh")
        def complete(line):
            res = subprocess.run(["zsh", "-f", helper, os.path.dirname(self.zsh), line], cwd=self.tmp,
                                 capture_output=True, text=True, timeout=60,
                                 env={"PATH": "/usr/bin:/bin", "HOME": self.tmp, "TERM": "dumb"})
            self.assertEqual(res.returncode, 0, res.stderr)
            return sorted(set(l for l in res.stdout.split("\n") if l))
        self.assertEqual(complete("fake-tool ''"), ["check", "produce", "schema", "version"])
        self.assertEqual(complete("fake-tool produce -"), ["-count", "-dir", "-loud", "-odd-name"])


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
