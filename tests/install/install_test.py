#!/usr/bin/env python3
"""Installs the build into an empty DESTDIR and checks what a user gets: the
programs run with the source and build trees out of reach, the manual pages
render without warnings and name every flag, the bash and zsh completions
offer the commands and flags, and uninstalling leaves the tree as it was.

  install_test.py --source <tree> --build <build tree> --version <text>
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = ["quarn-csv", "quarn-mongodb", "quarn-openapi", "quarn-graphql", "quarn-lint", "quarn-viz"]
PREFIX = "/usr/local"
ARGS = None


def run(cmd, **kw):
    kw.setdefault("capture_output", True)
    return subprocess.run(cmd, **kw)


def files_under(root):
    """Every file and directory below root, as paths relative to it."""
    found = set()
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def expected_files():
    files = {"share/doc/quarn/LICENSES.md"}
    for p in PROGRAMS:
        files |= {"bin/" + p, "share/man/man1/%s.1.gz" % p,
                  "share/bash-completion/completions/" + p, "share/zsh/site-functions/_" + p}
    return {PREFIX.lstrip("/") + "/" + f for f in files}


def with_parents(paths):
    out = set()
    for p in paths:
        while p:
            out.add(p)
            p = os.path.dirname(p)
    return out


class Installed(unittest.TestCase):
    """One install shared by the checks of the installed files."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-install-")
        cls.root = os.path.join(cls.tmp, "root")
        os.mkdir(cls.root)
        cls.record = os.path.join(cls.tmp, "record.txt")
        cls.install(cls.root)
        cls.prefix = cls.root + PREFIX
        cls.schemas = {}
        for p in PROGRAMS:
            out = run([os.path.join(ARGS.build, "bin", p), "schema"], check=True).stdout
            cls.schemas[p] = (out, json.loads(out))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def install(cls, root, cwd=None):
        env = dict(os.environ, DESTDIR=root, QUARN_INSTALL_RECORD=cls.record)
        res = run(["cmake", "--install", ARGS.build, "--prefix", PREFIX], env=env, cwd=cwd)
        if res.returncode != 0:
            raise AssertionError("install failed:\n" + res.stdout.decode() + res.stderr.decode())

    @classmethod
    def uninstall(cls):
        env = dict(os.environ, QUARN_INSTALL_RECORD=cls.record)
        env.pop("MAKEFLAGS", None)
        res = run(["make", "--no-print-directory", "-C", ARGS.source, "uninstall", "BUILD=" + ARGS.build], env=env)
        if res.returncode != 0:
            raise AssertionError("uninstall failed:\n" + res.stdout.decode() + res.stderr.decode())
        return res.stdout.decode()

    def test_installs_exactly_the_programs_pages_completions_and_licences(self):
        self.assertEqual(files_under(self.root), with_parents(expected_files()))
        for p in PROGRAMS:
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", p), os.X_OK), p)
        with open(os.path.join(self.prefix, "share/doc/quarn/LICENSES.md"), encoding="utf-8") as f:
            licences = f.read()
        for lib in ["cytoscape@", "cytoscape-fcose@", "cytoscape-cola@", "cytoscape-dagre@", "dagre@", "webcola@"]:
            self.assertIn(lib, licences)

    def test_programs_need_nothing_from_the_source_or_build_tree(self):
        trees = [os.path.realpath(ARGS.source), os.path.realpath(ARGS.build)]
        for p in PROGRAMS:
            exe = os.path.join(self.prefix, "bin", p)
            dynamic = run(["readelf", "-d", exe], check=True, text=True).stdout
            self.assertNotIn("RPATH", dynamic, p)
            self.assertNotIn("RUNPATH", dynamic, p)
            libs = run(["ldd", exe], check=True, text=True).stdout
            for tree in trees:
                self.assertNotIn(tree, libs, p)
            self.assertNotIn("not found", libs, p)

        # Run from / with an empty environment; where user namespaces are
        # allowed, with empty file systems mounted over both trees as well.
        trees = [t for t in trees if not any(t.startswith(o + "/") for o in trees)]
        mount = 'n=$1; shift; while [ "$n" -gt 0 ]; do mount -t tmpfs none "$1" || exit 1; shift; n=$((n - 1)); done; cd /; exec "$@"'

        def hidden(cmd):
            return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", mount, "sh",
                    str(len(trees))] + trees + cmd

        probe = run(hidden(["ls", "-A"] + trees), text=True)
        hiding = probe.returncode == 0 and probe.stdout == "" and \
            not any(os.path.realpath(self.root).startswith(t + "/") for t in trees)
        if not hiding:
            print("note: cannot hide the trees here (%s); running from / only" % probe.stderr.strip(),
                  file=sys.stderr)
        for p in PROGRAMS:
            exe = os.path.join(self.prefix, "bin", p)
            for args, want in [(["version"], (ARGS.version + "\n").encode()),
                               (["schema"], self.schemas[p][0])]:
                cmd = ["env", "-i", "PATH=/usr/bin:/bin", exe] + args
                res = run(hidden(cmd) if hiding else cmd, cwd="/")
                self.assertEqual(res.returncode, 0, (p, args, res.stderr))
                self.assertEqual(res.stdout, want, (p, args))

        # A whole run: write a bundle from a CSV file, lint it, render it
        # with the graph libraries inlined from the copies in quarn-viz.
        work = tempfile.mkdtemp(dir=self.tmp)
        os.mkdir(os.path.join(work, "csv"))
        with open(os.path.join(work, "csv", "orders.csv"), "w") as f:
            f.write("id,total\n1,9.50\n2,12.00\n")
        bindir = os.path.join(self.prefix, "bin")
        steps = [["quarn-csv", "produce", "-dir", work + "/csv", "-out", work + "/bundle"],
                 ["quarn-lint", "lint", "-bundle", work + "/bundle", "-require-types"],
                 ["quarn-viz", "render", "-bundle", work + "/bundle", "-offline", "-out", work + "/page.html"]]
        for step in steps:
            cmd = ["env", "-i", "PATH=%s:/usr/bin:/bin" % bindir] + step
            res = run(hidden(cmd) if hiding else cmd, cwd="/")
            self.assertEqual(res.returncode, 0, (step, res.stdout, res.stderr))
        with open(os.path.join(work, "page.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertIn("orders", page)
        self.assertNotIn("<script src=", page)
        with open(os.path.join(ARGS.source, "skills/quarn-viz/assets/vendor/cytoscape.min.js"), encoding="utf-8") as f:
            self.assertIn(f.read()[-2000:], page)

    def render_man(self, page, width="80"):
        env = {"PATH": "/usr/bin:/bin", "MANWIDTH": width, "LC_ALL": "C.UTF-8"}
        warnings = run(["man", "--warnings", "-l", page], env=env, text=True)
        self.assertEqual(warnings.returncode, 0, page)
        self.assertEqual(warnings.stderr, "", page)
        return warnings.stdout

    def test_man_pages_render_without_warnings_and_name_every_flag(self):
        for p in PROGRAMS:
            schema = self.schemas[p][1]
            page = os.path.join(self.prefix, "share/man/man1/%s.1.gz" % p)
            for width in ["80", "60"]:
                self.render_man(page, width)
            text = self.render_man(page)
            sections = split_sections(text)
            self.assertEqual(list(sections)[:3], ["NAME", "SYNOPSIS", "DESCRIPTION"], p)
            self.assertTrue(sections["NAME"][0].strip().startswith(p + " - "), p)
            for name in ["COMMANDS", "EXIT STATUS", "EXAMPLES", "SEE ALSO"]:
                self.assertIn(name, sections, p)
            codes = [l.split()[0] for l in sections["EXIT STATUS"] if indent(l) == 7]
            self.assertEqual(codes, ["0", "1", "2"], p)
            commands = split_commands(sections["COMMANDS"])
            self.assertEqual(list(commands), [c["name"] for c in schema["commands"]] + ["version, -v, --version"], p)
            for c in schema["commands"]:
                entries = [l.split()[0] for l in commands[c["name"]] if indent(l) == 7 and l.strip()[0] == "-"]
                self.assertEqual(entries, ["-" + f["name"] for f in c["flags"]], (p, c["name"]))
                body = " ".join(" ".join(commands[c["name"]]).split())
                self.assertIn(" ".join(c["description"].split()), body, (p, c["name"]))
                for f in c["flags"]:
                    self.assertIn(" ".join(f["description"].split()), body, (p, c["name"], f["name"]))
            envs = sorted({f["env"] for c in schema["commands"] for f in c["flags"] if f.get("env")})
            if envs:
                self.assertEqual([l.strip() for l in sections["ENVIRONMENT"] if indent(l) == 7], envs)
            else:
                self.assertNotIn("ENVIRONMENT", sections, p)
            # Every README example line that runs this program is in its page.
            examples = "\n".join(sections["EXAMPLES"])
            for line in readme_example_lines(p):
                self.assertIn(line, examples, p)

    def bash_complete(self, program, words, cwd):
        comp = os.path.join(self.prefix, "share/bash-completion/completions", program)
        script = """
source "$1" || exit 1
shift
spec=$(complete -p "$1") || exit 1
fn=${spec#*-F }; fn=${fn%% *}
COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
"$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\\n' "${COMPREPLY[@]}"
"""
        res = run(["bash", "--norc", "--noprofile", "-c", script, "bash", comp, program] + words,
                  cwd=cwd, text=True, env={"PATH": "/usr/bin:/bin"})
        self.assertEqual(res.returncode, 0, res.stderr)
        self.assertEqual(res.stderr, "")
        return sorted(l for l in res.stdout.split("\n") if l)

    def zsh_complete(self, program, words, cwd):
        fpath = os.path.join(self.prefix, "share/zsh/site-functions")
        helper = os.path.join(ARGS.source, "tests/install/zsh_complete.zsh")
        line = " ".join([program] + [w if w else "''" for w in words])
        res = run(["zsh", "-f", helper, fpath, line], cwd=cwd, text=True, timeout=60,
                  env={"PATH": "/usr/bin:/bin", "HOME": cwd, "TERM": "dumb"})
        self.assertEqual(res.returncode, 0, res.stderr)
        return sorted(set(l.replace("\\ ", " ") for l in res.stdout.split("\n") if l))

    def test_completions_offer_commands_flags_and_paths(self):
        work = tempfile.mkdtemp(dir=self.tmp)
        os.mkdir(os.path.join(work, "shop bundle"))
        with open(os.path.join(work, "spec.yaml"), "w"):
            pass
        for complete in [self.bash_complete, self.zsh_complete]:
            for p in PROGRAMS:
                schema = self.schemas[p][1]
                words = sorted([c["name"] for c in schema["commands"]] + ["version"])
                self.assertEqual(complete(p, [""], work), words, (complete.__name__, p))
                for c in schema["commands"]:
                    if not c["flags"]:
                        continue
                    flags = sorted("-" + f["name"] for f in c["flags"])
                    self.assertEqual(complete(p, [c["name"], "-"], work), flags, (complete.__name__, p, c["name"]))
            cases = [
                (["quarn-csv", "produce", "-dir", ""], ["shop bundle"]),
                (["quarn-csv", "ingest", "-sync", "-bundle", ""], ["shop bundle"]),
                (["quarn-openapi", "produce", "-spec", ""], ["shop bundle", "spec.yaml"]),
                (["quarn-viz", "render", "-out", "sp"], ["spec.yaml"]),
                (["quarn-mongodb", "produce", "-db", ""], []),
                (["quarn-lint", "lint", "-json", "-mi"], ["-min"]),
            ]
            for words, want in cases:
                got = complete(words[0], words[1:], work)
                if complete == self.bash_complete:
                    got = [g.rstrip("/") for g in got]
                self.assertEqual(got, want, (complete.__name__, words))
        # "-flag=value" arrives in bash as three words when "=" breaks words.
        self.assertEqual(self.bash_complete("quarn-csv", ["produce", "-dir", "=", ""], work), ["shop bundle"])
        # Bash takes the files as its completion's own; zsh checks the syntax.
        for p in PROGRAMS:
            res = run(["zsh", "-n", os.path.join(self.prefix, "share/zsh/site-functions", "_" + p)], text=True)
            self.assertEqual((res.returncode, res.stderr), (0, ""), p)


class Uninstall(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quarn-uninstall-")
        self.record = os.path.join(self.tmp, "record.txt")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def cycle(self, root, installs=1):
        for _ in range(installs):
            Installed.record = self.record
            Installed.install(root)
        self.assertTrue(files_under(root) >= expected_files())
        Installed.uninstall()
        self.assertFalse(os.path.exists(self.record))

    def test_leaves_an_empty_destdir_empty(self):
        root = os.path.join(self.tmp, "root")
        os.mkdir(root)
        self.cycle(root)
        self.assertEqual(os.listdir(root), [])

    def test_a_second_install_over_the_first_is_removed_as_well(self):
        root = os.path.join(self.tmp, "root")
        os.mkdir(root)
        self.cycle(root, installs=2)
        self.assertEqual(os.listdir(root), [])

    def test_keeps_what_was_there_before(self):
        root = os.path.join(self.tmp, "root")
        os.makedirs(root + PREFIX + "/share/man/man1")
        os.makedirs(root + PREFIX + "/bin")
        with open(root + PREFIX + "/bin/other-tool", "w") as f:
            f.write("#!/bin/sh\n")
        before = files_under(root)
        self.cycle(root)
        self.assertEqual(files_under(root), before)

    def test_a_relative_destdir_is_taken_from_the_working_directory(self):
        Installed.record = self.record
        Installed.install("stage", cwd=self.tmp)
        root = os.path.join(self.tmp, "stage")
        self.assertTrue(files_under(root) >= expected_files())
        Installed.uninstall()
        self.assertFalse(os.path.exists(root))

    def test_without_a_record_nothing_is_removed(self):
        Installed.record = self.record
        self.assertIn("Nothing to uninstall", Installed.uninstall())


def indent(line):
    return len(line) - len(line.lstrip(" "))


def split_sections(text):
    """Rendered page lines by section heading (the lines at column 0 between
    the header and the footer), in order."""
    sections = {}
    current = None
    for line in text.split("\n"):
        if not line.strip():
            continue
        if indent(line) == 0:
            if "(1)" in line:
                continue
            current = line
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def split_commands(lines):
    """The COMMANDS section by subsection (headings indented by three)."""
    commands = {}
    current = None
    for line in lines:
        if indent(line) == 3:
            current = line.strip()
            commands[current] = []
        elif current is not None:
            commands[current].append(line)
    return commands


def readme_example_lines(program):
    with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    return [l[4:] for l in lines if l.startswith("    " + program + " ")]


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--version", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
