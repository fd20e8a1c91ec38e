#!/usr/bin/env python3
"""The documents as a new reader meets them.

Reads README.md, CONTRIBUTING.md and docs/*.md under ROOT and checks:
  - every shell block marked `<!-- runnable -->` on the line before its
    fence runs as written (sh -e, from a scratch copy of ROOT whose build/
    is the tree under test, the tree's programs on PATH);
  - every path into the repository a shell block or inline command names
    exists (globs must match something);
  - every `--preset NAME` is a preset of that kind in CMakePresets.json;
  - every ctest -L/-LE label is one the tree knows, and every ctest -R
    pattern selects a test;
  - every relative link points to a file that exists, and every #anchor to
    a heading of that file.
Each fault is printed as FILE:LINE: what; the status is 1 if there is one.

  check_docs.py --root ROOT --build BUILD_TREE [--no-run]
"""

import argparse
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

RUNNABLE = "<!-- runnable -->"
FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([\w+-]*)")
SHELL_LANGUAGES = {"sh", "bash", "shell", "console"}


class Block:
    def __init__(self, path, line, language, text, runnable):
        self.path, self.line, self.language = path, line, language
        self.text, self.runnable = text, runnable


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, path, line, what):
        self.lines.append(f"{path}:{line}: {what}")


def documents(root):
    names = ["README.md", "CONTRIBUTING.md"]
    names += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    return [n for n in names if os.path.isfile(os.path.join(root, n))]


def parse(root, name, faults):
    """The fenced blocks of a document, and its other lines with numbers."""
    lines = open(os.path.join(root, name), encoding="utf-8").read().split("\n")
    blocks, prose = [], []
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            prose.append((i + 1, lines[i]))
            if lines[i].strip() == RUNNABLE:
                following = lines[i + 1] if i + 1 < len(lines) else ""
                fence = FENCE.match(following)
                if not fence or fence.group(3) != "sh":
                    faults.add(name, i + 1, f"{RUNNABLE} is not followed by a ```sh block")
            i += 1
            continue
        indent, marker, language = match.groups()
        start = i + 1
        body = []
        i += 1
        while i < len(lines) and not lines[i].strip().startswith(marker):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        if i == len(lines):
            faults.add(name, start, "a fenced block is never closed")
        previous = lines[start - 2].strip() if start >= 2 else ""
        blocks.append(Block(name, start, language, "\n".join(body) + "\n", previous == RUNNABLE))
        i += 1
    return blocks, prose


# Headings as GitHub makes them into anchors: lower case, punctuation but
# hyphens dropped, blanks as hyphens, a repeated one numbered.
def anchors(root, name, cache={}):
    if name not in cache:
        seen, result = {}, set()
        in_fence = False
        for line in open(os.path.join(root, name), encoding="utf-8"):
            if FENCE.match(line):
                in_fence = not in_fence
                continue
            heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if in_fence or not heading:
                continue
            text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", heading.group(1))
            slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            result.add(slug if count == 0 else f"{slug}-{count}")
        cache[name] = result
    return cache[name]


LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def check_links(root, name, prose, faults):
    for number, line in prose:
        # Inline code is not a link.
        for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
            if re.match(r"^[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            here = os.path.dirname(name)
            file = os.path.normpath(os.path.join(here, path)) if path else name
            if not os.path.exists(os.path.join(root, file)):
                faults.add(name, number, f"the link {target} points to {file}, which does not exist")
                continue
            if anchor and file.endswith(".md") and anchor not in anchors(root, file):
                faults.add(name, number, f"the link {target}: {file} has no heading #{anchor}")


def presets(root):
    data = json.load(open(os.path.join(root, "CMakePresets.json"), encoding="utf-8"))
    return {kind: {p["name"] for p in data.get(kind + "Presets", [])}
            for kind in ("configure", "build", "test")}


def words(command):
    try:
        return shlex.split(command, comments=True)
    except ValueError:
        return command.split()


def commands(text):
    """The simple commands of a shell text, as lists of words."""
    joined = re.sub(r"\\\n", " ", text)
    result = []
    for line in joined.split("\n"):
        for part in re.split(r"&&|\|\||;|\|", line):
            part = re.sub(r"\$\(|\(|\)", " ", part)
            w = words(part)
            while w and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w[0]):
                w = w[1:]
            if w and w[0] in ("sudo", "env", "exec", "xvfb-run"):
                w = w[1:]
                while w and (w[0].startswith("-") or "=" in w[0]):
                    w = w[1:] if not w[0] in ("-s",) else w[2:]
            if w:
                result.append(w)
    return result


def option_values(command, names):
    values = []
    for i, word in enumerate(command):
        for name in names:
            if word == name and i + 1 < len(command):
                values.append(command[i + 1])
            elif word.startswith(name + "="):
                values.append(word[len(name) + 1:])
    return values


def shadow_tree(build, where):
    """A stand-in for a build tree that CTest may write its logs into: the
    tree's CTestTestfile.cmake files (which name everything else by its
    full path) and its programs. CTest run on the tree itself would write
    over the logs of the CTest that runs this check."""
    for folder, _, files in os.walk(build):
        if "CTestTestfile.cmake" in files:
            target = os.path.join(where, os.path.relpath(folder, build))
            os.makedirs(target, exist_ok=True)
            shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
    if os.path.isdir(os.path.join(build, "bin")):
        os.symlink(os.path.join(build, "bin"), os.path.join(where, "bin"))
    return where


class Tree:
    """What the build tree under test knows: its labels and its tests."""

    def __init__(self, build):
        self.build = build
        self.labels = None

    def known_labels(self):
        if self.labels is None:
            out = subprocess.run(["ctest", "--test-dir", self.build, "--print-labels"],
                                 capture_output=True, text=True).stdout
            self.labels = {l.strip() for l in out.split("\n")[1:] if l.startswith("  ")}
        return self.labels

    def selects(self, pattern):
        out = subprocess.run(["ctest", "--test-dir", self.build, "-N", "-R", pattern],
                             capture_output=True, text=True).stdout
        total = re.search(r"Total Tests: (\d+)", out)
        return total is not None and int(total.group(1)) > 0


TOP_LEVEL = None


def repository_path(root, word):
    """Whether a word names a path into the repository (not a build tree)."""
    global TOP_LEVEL
    if TOP_LEVEL is None:
        TOP_LEVEL = {e for e in os.listdir(root)
                     if not e.startswith(("build", "play", ".")) or e == ".ci"}
    if word.startswith(("/", "-", "$", "~")) or "<" in word or "/" not in word:
        return False
    first = word.split("/", 1)[0]
    return first in TOP_LEVEL


def check_command(root, tree, name, line, command, faults, kinds):
    program = os.path.basename(command[0])
    for word in command:
        if repository_path(root, word) and not glob.glob(os.path.join(root, word)):
            faults.add(name, line, f"{word} does not exist (in: {' '.join(command)})")
    preset_kind = None
    if program == "ctest":
        preset_kind = "test"
    elif program == "cmake":
        preset_kind = "build" if "--build" in command else "configure"
    if preset_kind:
        for value in option_values(command, ["--preset"]):
            if "<" not in value and value not in kinds[preset_kind]:
                faults.add(name, line, f"--preset {value}: no {preset_kind} preset of that name "
                                       f"in CMakePresets.json (in: {' '.join(command)})")
    if program == "ctest" and tree:
        for label in option_values(command, ["-L", "-LE", "--label-regex", "--label-exclude"]):
            if "<" not in label and label not in tree.known_labels():
                faults.add(name, line, f"ctest label {label} is not one the tree knows "
                                       f"({', '.join(sorted(tree.known_labels()))})")
        for pattern in option_values(command, ["-R", "--tests-regex"]):
            if "<" not in pattern and not tree.selects(pattern):
                faults.add(name, line, f"ctest -R {pattern} selects no test")


INLINE = re.compile(r"`([^`]+)`")


def inline_commands(prose):
    """Inline code in the prose that reads as a command: sh/bash/cmake/ctest."""
    for number, line in prose:
        for code in INLINE.findall(line):
            if re.match(r"^(sh|bash|cmake|ctest) ", code):
                yield number, code


def check_statically(root, tree, name, blocks, prose, faults):
    kinds = presets(root)
    for block in blocks:
        if block.language not in SHELL_LANGUAGES:
            continue
        offset = 0
        for raw in block.text.split("\n"):
            offset += 1
            for command in commands(raw):
                check_command(root, tree, name, block.line + offset, command, faults, kinds)
    for number, code in inline_commands(prose):
        for command in commands(code):
            check_command(root, tree, name, number, command, faults, kinds)
    check_links(root, name, prose, faults)


def scratch_copy(root, build, where):
    """The repository's entries as links, and build/ as the tree under test
    (its shadow_tree)."""
    for entry in os.listdir(root):
        if entry.startswith(("build", "play")) or entry == ".git":
            continue
        os.symlink(os.path.join(root, entry), os.path.join(where, entry))
    for name in ("build", "build-test"):
        os.symlink(build, os.path.join(where, name))


def run_blocks(root, build, scratch, runnable, faults):
    if not runnable or not build:
        return
    tree = os.path.join(scratch, "repository")
    home = os.path.join(scratch, "home")
    os.makedirs(tree)
    os.makedirs(home)
    scratch_copy(root, build, tree)
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith(("KRAVIT_", "XDG_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    environment.update(HOME=home, TMPDIR=scratch,
                       PATH=os.path.join(os.path.abspath(build), "bin") + os.pathsep + environment["PATH"])
    for block in runnable:
        try:
            done = subprocess.run(["sh", "-e", "-c", block.text], cwd=tree, env=environment,
                                  capture_output=True, text=True, timeout=120)
            status, output = done.returncode, done.stdout + done.stderr
        except subprocess.TimeoutExpired:
            status, output = "timeout (120 s)", ""
        if status != 0:
            faults.add(block.path, block.line,
                       f"the runnable block ended with status {status}:\n{block.text}"
                       f"--- its output:\n{output}---")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", help="the build tree the blocks run against")
    parser.add_argument("--no-run", action="store_true", help="only the static checks")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    scratch = tempfile.mkdtemp(prefix="kravit-docs-")
    try:
        return check(root, args, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def check(root, args, scratch):
    faults = Faults()
    build = None
    if args.build:
        build = shadow_tree(os.path.abspath(args.build), os.path.join(scratch, "build"))
    tree = Tree(build) if build else None
    runnable = []
    names = documents(root)
    for name in names:
        blocks, prose = parse(root, name, faults)
        check_statically(root, tree, name, blocks, prose, faults)
        runnable += [b for b in blocks if b.runnable]
    if not args.no_run:
        run_blocks(root, build, scratch, runnable, faults)
    for line in faults.lines:
        print(line)
    print(f"{len(names)} documents, {len(runnable)} runnable blocks, {len(faults.lines)} faults")
    return 1 if faults.lines else 0


if __name__ == "__main__":
    sys.exit(main())
