#!/usr/bin/env python3
"""Builds the Debian package from the build tree and checks it with dpkg-deb:
its control fields, that its dependencies cover every shared library the
programs link, and its file list; then runs the packaged programs.

  package_test.py --build <build tree> --version <text>
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = ["quarn-csv", "quarn-mongodb", "quarn-openapi", "quarn-graphql", "quarn-lint", "quarn-viz"]
ARGS = None


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, check=True, **kw)


def package_of(path):
    """The installed Debian package that owns a library file. With the merged
    /usr layout, dpkg may know the file under /lib rather than /usr/lib."""
    candidates = [path, os.path.realpath(path)]
    for c in list(candidates):
        if c.startswith("/usr/"):
            candidates.append(c[len("/usr"):])
        else:
            candidates.append("/usr" + c)
    for c in candidates:
        res = subprocess.run(["dpkg", "-S", c], capture_output=True, text=True)
        if res.returncode == 0:
            return res.stdout.split(":")[0]
    return None


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quarn-package-")
        # Packaging into a directory of its own leaves the build tree alone.
        run(["cpack", "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"), "-B", cls.tmp])
        debs = glob.glob(os.path.join(cls.tmp, "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = os.path.join(cls.tmp, "root")
        run(["dpkg-deb", "-x", cls.deb, cls.root])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.rstrip("\n")

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "quarn")
        version = self.field("Version")
        subprocess.run(["dpkg", "--validate-version", version], check=True)
        if ARGS.version == "dev":
            self.assertEqual(version, "0.0~dev")
        else:
            self.assertIn(ARGS.version.lstrip("v").replace("-", "~"), version)
        self.assertEqual(self.field("Architecture"), run(["dpkg", "--print-architecture"]).stdout.strip())
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        summary, _, long = self.field("Description").partition("\n")
        self.assertTrue(summary.strip())
        self.assertGreater(len(long.split("\n")), 3)
        self.assertEqual(os.path.basename(self.deb),
                         "quarn_%s_%s.deb" % (version, self.field("Architecture")))

    def test_depends_names_the_package_of_every_linked_library(self):
        depends = self.field("Depends")
        self.assertTrue(depends)
        names = {re.split(r"[\s(]", d.strip())[0] for d in depends.split(",")}
        self.assertIn("libc6", names)
        for p in PROGRAMS:
            exe = os.path.join(self.root, "usr/bin", p)
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", exe]).stdout)
            self.assertTrue(needed, p)
            resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", exe]).stdout, re.M))
            for lib in needed:
                self.assertIn(lib, resolved, (p, lib))
                owner = package_of(resolved[lib])
                self.assertIsNotNone(owner, (p, lib, resolved[lib]))
                self.assertIn(owner, names, (p, lib, resolved[lib]))

    def test_file_list(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.strip().split("\n")
        files = {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files[path] = mode
        want = {"./usr/share/doc/quarn/LICENSES.md": "-rw-r--r--"}
        for p in PROGRAMS:
            want["./usr/bin/" + p] = "-rwxr-xr-x"
            want["./usr/share/man/man1/%s.1.gz" % p] = "-rw-r--r--"
            want["./usr/share/bash-completion/completions/" + p] = "-rw-r--r--"
            want["./usr/share/zsh/vendor-completions/_" + p] = "-rw-r--r--"
        self.assertEqual(files, want)

    def test_packaged_programs_run(self):
        for p in PROGRAMS:
            out = subprocess.run(["env", "-i", os.path.join(self.root, "usr/bin", p), "version"],
                                 cwd="/", capture_output=True, text=True)
            self.assertEqual((out.returncode, out.stdout), (0, ARGS.version + "\n"), p)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--version", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
