#!/usr/bin/env python3
"""The documents' checker against small repositories of its own: a clean
one, then one fault at a time, each of which the checker must report on
the line it was put on.

  checker_test.py CHECK_DOCS_PY
"""

import os
import subprocess
import sys
import tempfile

CLEAN_README = """# Fixture

See [the page](docs/page.md#a-heading-with-code) and [below](#usage).

## Usage

<!-- runnable -->
```sh
hello --greet
sh scripts/real.sh
```

```sh
sh scripts/real.sh --install   # not run: only its path is checked
cmake --preset plain && cmake --build --preset plain
ctest --preset plain -L threads -R 'Fixture\\.'
```

Or `sh scripts/real.sh` by hand.
"""

PAGE = """# The page

## A heading with `code`

Back to the [README](../README.md#usage).
"""

PRESETS = """{"version": 3,
 "configurePresets": [{"name": "plain", "binaryDir": "${sourceDir}/build-plain"}],
 "buildPresets": [{"name": "plain", "configurePreset": "plain"}],
 "testPresets": [{"name": "plain", "configurePreset": "plain"}]}
"""

# name; the text put at the end of the README; the line of it the fault is
# reported on (0 its first); what the report must say
CASES = [
    ("a runnable block that fails", "<!-- runnable -->\n```sh\nhello --greet\nfalse\n```\n", 1,
     "the runnable block ended with status 1"),
    ("a runnable program missing", "<!-- runnable -->\n```sh\nno-such-program\n```\n", 1,
     "the runnable block ended with status 127"),
    ("a mark on no shell block", "<!-- runnable -->\n```text\nhello\n```\n", 0,
     "is not followed by a ```sh block"),
    ("a script that is not there", "```sh\nsh scripts/missing.sh\n```\n", 1,
     "scripts/missing.sh does not exist"),
    ("an inline script that is not there", "Run `bash scripts/gone.sh` first.\n", 0,
     "scripts/gone.sh does not exist"),
    ("a glob that matches nothing", "```sh\ncp data/*.dat /tmp\n```\n", 1, "data/*.dat does not exist"),
    ("a configure preset that is not there", "```sh\ncmake --preset fancy\n```\n", 1,
     "--preset fancy: no configure preset"),
    ("a build preset that is not there", "```sh\ncmake --build --preset fancy\n```\n", 1,
     "--preset fancy: no build preset"),
    ("a test preset that is not there", "```sh\nctest --preset fancy\n```\n", 1,
     "--preset fancy: no test preset"),
    ("a label the tree lacks", "```sh\nctest --preset plain -L gpu\n```\n", 1,
     "ctest label gpu is not one the tree knows"),
    ("a pattern that selects nothing", "```sh\nctest --preset plain -R Nothing\n```\n", 1,
     "ctest -R Nothing selects no test"),
    ("a link to no file", "See [nothing](docs/none.md).\n", 0,
     "points to docs/none.md, which does not exist"),
    ("a link to no heading", "See [there](docs/page.md#nowhere).\n", 0,
     "docs/page.md has no heading #nowhere"),
    ("an anchor in the same file", "See [here](#nowhere).\n", 0, "README.md has no heading #nowhere"),
]


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


def fixture(where, readme):
    write(os.path.join(where, "README.md"), readme)
    write(os.path.join(where, "docs", "page.md"), PAGE)
    write(os.path.join(where, "CMakePresets.json"), PRESETS)
    write(os.path.join(where, "scripts", "real.sh"), "exit 0\n")
    write(os.path.join(where, "data", "keep.txt"), "")
    build = os.path.join(where, "build-plain")
    # A tree CTest reads as it is: one test, labelled threads.
    write(os.path.join(build, "CTestTestfile.cmake"),
          "add_test(Fixture.One true)\nset_tests_properties(Fixture.One PROPERTIES LABELS threads)\n")
    write(os.path.join(build, "bin", "hello"), '#!/bin/sh\ntest "$1" = --greet\n', 0o755)
    return build


def check(checker, readme):
    with tempfile.TemporaryDirectory() as where:
        build = fixture(where, readme)
        done = subprocess.run([sys.executable, checker, "--root", where, "--build", build],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    checker = sys.argv[1]
    failed = 0
    status, out = check(checker, CLEAN_README)
    if status != 0:
        print(f"FAIL the clean fixture: status {status}:\n{out}")
        failed = 1
    for name, text, offset, expected in CASES:
        readme = CLEAN_README + "\n" + text
        line = CLEAN_README.count("\n") + 2 + offset
        status, out = check(checker, readme)
        where = f"README.md:{line}: "
        if status != 1 or not any(l.startswith(where) and expected in l for l in out.split("\n")):
            print(f"FAIL {name}: status {status}, expected 1 and a line \"{where}...{expected}...\"; "
                  f"the checker said:\n{out}")
            failed = 1
    if not failed:
        print(f"the clean fixture and {len(CASES)} faults, each found on its line")
    return failed


if __name__ == "__main__":
    sys.exit(main())
