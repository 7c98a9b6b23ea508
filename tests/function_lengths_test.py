#!/usr/bin/env python3
"""The function length measure counts what it says, in small made-up sources."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import function_lengths  # noqa: E402


def measured(text):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "a.cpp"
        path.write_text(text, encoding="utf-8")
        return [(name, last - first + 1) for first, last, name in function_lengths.functions(path)]


class Lengths(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("signature to closing brace", "int F(int a,\n      int b) {\n    return a;\n}\n",
             [("F", 4)]),
            ("lambdas, local structs and braces in strings belong to their function",
             'void G() {\n    auto f = [] { return 1; };\n    struct S { int x; };\n'
             '    const char* s = "}}{";\n    // }\n}\n', [("G", 6)]),
            ("namespaces, classes and their member functions",
             "namespace n {\nstruct A {\n    int M() const {\n        return 1;\n    }\n};\n"
             "void H() {}\n} // namespace n\n", [("M", 3), ("H", 1)]),
            ("tables and control statements are no functions",
             "const int t[] = {1, 2};\nint K() {\n    if (t[0]) {\n        return 1;\n    }\n"
             "    return 0;\n}\n", [("K", 6)]),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                self.assertEqual(measured(text), expected)


if __name__ == "__main__":
    unittest.main()
