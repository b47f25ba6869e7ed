#!/usr/bin/env python3
"""Fails when a product function runs over 80 lines or a product file over
800, and prints the five longest of each either way.

A function is a brace block opened right after a parameter list (or its
const, override, noexcept, mutable) outside any other function: lambdas
and blocks inside a function count as its lines. The source is read with
its comments, strings and character literals blanked out, so that a brace
in a text does not count.

Usage: tools/check_sizes.py [ROOT]
"""
import os
import re
import sys

PRODUCT_DIRS = ["base", "board", "drill", "route", "gcode", "preview",
                "report", "convert", "app", "web", "include"]
MAX_FUNCTION_LINES = 80
MAX_FILE_LINES = 800
TOKEN = re.compile(r'[A-Za-z_]\w*|\S')
QUALIFIERS = {"const", "override", "noexcept", "mutable", "final"}
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch"}


def blank_literals(text):
    """The text with comments, strings and character literals as spaces
    (line ends kept, so that line numbers stay)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(path):
    """(name, first line, line count) of each function in the file."""
    text = blank_literals(open(path, encoding="utf-8", errors="replace").read())
    found = []
    depth = 0
    inside = None  # (name, line, depth) of the function we are in
    tokens = []  # the tokens since the last ; { or } outside functions
    line = 1
    pos = 0
    for match in TOKEN.finditer(text):
        line += text.count("\n", pos, match.start())
        pos = match.start()
        token = match.group()
        if token == "#" and inside is None:
            # A preprocessor line: skipped whole.
            end = text.find("\n", pos)
            tokens = []
            continue
        if token == "{":
            if inside is None and starts_function(tokens):
                inside = (function_name(tokens), line, depth)
            depth += 1
            tokens = []
        elif token == "}":
            depth -= 1
            if inside is not None and depth == inside[2]:
                found.append((inside[0], inside[1], line - inside[1] + 1))
                inside = None
            tokens = []
        elif token == ";":
            tokens = []
        else:
            tokens.append(token)
    return found


def starts_function(tokens):
    rest = list(tokens)
    while rest and rest[-1] in QUALIFIERS:
        rest.pop()
    if not rest or rest[-1] != ")":
        return False
    # The name before the parameter list: not a control statement.
    level = 0
    for i in range(len(rest) - 1, -1, -1):
        if rest[i] == ")":
            level += 1
        elif rest[i] == "(":
            level -= 1
            if level == 0:
                return i > 0 and rest[i - 1] not in NOT_FUNCTIONS
    return False


def function_name(tokens):
    for i, token in enumerate(tokens):
        if token == "(" and i > 0:
            j = i - 1
            name = tokens[j]
            while j >= 2 and tokens[j - 1] == ":" and tokens[j - 2] == ":":
                name = tokens[j - 3] + "::" + name if j >= 3 else name
                j -= 3
            return name
    return "?"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..")
    all_functions = []
    all_files = []
    for folder in PRODUCT_DIRS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".cc", ".h")):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    all_files.append((sum(1 for _ in f), shown))
                for function, first, count in functions(path):
                    all_functions.append((count, f"{shown}:{first}", function))
    all_functions.sort(key=lambda f: (-f[0], f[1]))
    all_files.sort(key=lambda f: (-f[0], f[1]))
    print("longest functions:")
    for count, where, name in all_functions[:5]:
        print(f"  {count:5d}  {name}  {where}")
    print("longest files:")
    for count, shown in all_files[:5]:
        print(f"  {count:5d}  {shown}")
    status = 0
    for count, where, name in all_functions:
        if count > MAX_FUNCTION_LINES:
            print(f"{where}: {name} has {count} lines (at most "
                  f"{MAX_FUNCTION_LINES})")
            status = 1
    for count, shown in all_files:
        if count > MAX_FILE_LINES:
            print(f"{shown}: {count} lines (at most {MAX_FILE_LINES})")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
