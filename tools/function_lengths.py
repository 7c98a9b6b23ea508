#!/usr/bin/env python3
"""The longest functions of some C++ folders, by lines from the signature to the closing brace.

  function_lengths.py DIR... [--top N] [--max LINES]

Prints the N longest (default 10) as `lines  file:line  name`; with --max, exits with status 1
when any function is longer. Lambdas and local classes count as part of their function.
"""

import argparse
import re
import sys
from pathlib import Path

KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype"}


def blank_out(text):
    """Comments, strings and character literals replaced by spaces, newlines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        two = text[i:i + 2]
        if two == "//":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif two == "/*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] == 'R' and text[i + 1:i + 2] == '"':
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] in "\"'":
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def functions(path):
    """(first line, last line, name) of every function body outside another function."""
    text = blank_out(path.read_text(encoding="utf-8"))
    text = re.sub(r"^\s*#[^\n]*", lambda m: " " * len(m.group(0)), text, flags=re.M)
    found, stack, start = [], [], 0  # stack: 'scope' or 'function' or 'other' per open brace
    line_of = [0] * (len(text) + 1)
    line = 1
    for i, ch in enumerate(text):
        line_of[i] = line
        if ch == "\n":
            line += 1
    for i, ch in enumerate(text):
        if ch in ";{}" and "function" not in stack:
            head = text[start:i]
        if ch == "{":
            if "function" in stack:
                stack.append("other")
                continue
            words = head.strip()
            signature = re.search(r"([~\w:<>]+)\s*\([^;]*\)[^()]*$", words, re.S)
            if re.match(r"^(namespace|extern)\b", words) or re.search(r"\b(struct|class|union|enum)\b[^()]*$", words):
                stack.append("scope")
            elif signature and signature.group(1).split("::")[-1] not in KEYWORDS and not words.endswith("="):
                first = start + len(head) - len(head.lstrip())
                stack.append("function")
                found.append([line_of[first], None, signature.group(1)])
            else:
                stack.append("other")
            start = i + 1
        elif ch == "}":
            kind = stack.pop() if stack else "other"
            if kind == "function":
                found[-1][1] = line_of[i]
            if "function" not in stack:
                start = i + 1
        elif ch == ";" and "function" not in stack:
            start = i + 1
    return [(a, b, name) for a, b, name in found if b is not None]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dirs", nargs="+", type=Path)
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("--max", type=int)
    args = parser.parse_args()
    rows = []
    for folder in args.dirs:
        for path in sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp")):
            for first, last, name in functions(path):
                rows.append((last - first + 1, f"{path}:{first}", name))
    rows.sort(key=lambda r: -r[0])
    for length, where, name in rows[:args.top]:
        print(f"{length:5}  {where}  {name}")
    print(f"{len(rows)} functions, the longest {rows[0][0] if rows else 0} lines")
    if args.max is not None and rows and rows[0][0] > args.max:
        print(f"longer than {args.max} lines: "
              f"{sum(1 for r in rows if r[0] > args.max)} functions")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
