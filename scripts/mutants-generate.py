#!/usr/bin/env python3
"""Faults derived from the program lines a commit range touched; the companion of mutants.sh.

  mutants-generate.py list ROOT RANGE JUDGEMENTS [--only TEXT]... [PATH...]
                                                      one fault a line, as JSON
  mutants-generate.py show ROOT RANGE JUDGEMENTS [--only TEXT]... [PATH...]
                                                      the same for a person to read
  mutants-generate.py apply TREE FAULT_JSON           puts one fault into the scratch copy

PATHs limit the faults to the files under them; with --only, only the faults whose shown form
("file:line op: what") holds one of the TEXTs are given. A fault changes one line of the working tree as it is now: a line the range added or changed,
found at its place (or, when lines moved since, at the one place that holds the same text).
The operators, each tried wherever it fits on such a line:
  compare   < <=, <= <, > >=, >= >, == !=, != ==   (binary operators, spaced as formatted)
  not       a logical ! dropped
  andor     && ||, || &&
  literal   an integer literal plus one, and minus one when above zero (not the "= 0" that
            makes a function pure virtual)
  call      a call statement on a line of its own replaced by an empty block (not a
            declaration, whose parentheses name types and parameters)
  return    a function returning void or bool (one the range touched) returns at once:
            return; / return false; / return true;
Text inside string literals and comments is never changed. Faults whose path and changed line
are written in JUDGEMENTS (equivalent mutants, judged by a person) are listed with
"judged": the reason, so that the caller skips them. A fault is named there by its file and
its "what": the line as the fault writes it, or "deleted: " and the call statement it deletes.
"""
import json
import re
import subprocess
import sys

PROGRAM_FOLDERS = ("app/", "backends/", "bindings/", "core/", "devicelink/", "lang/",
                   "platform/", "profiles/", "sim/", "ui/", "view3d/")
KEYWORDS = {"return", "if", "while", "for", "switch", "case", "delete", "new", "throw",
            "sizeof", "static_assert", "co_return", "else", "do", "using", "typedef", "goto"}


def git(root, *args):
    return subprocess.run(["git", "-C", root, *args], check=True, capture_output=True,
                          text=True).stdout


def touched_lines(root, rng, paths):
    """{path: [(line number at the range's end, text)]} of lines the range added or changed."""
    diff = git(root, "diff", "-U0", "--no-color", "--diff-filter=AM", rng, "--", *paths)
    out, path, line = {}, None, 0
    for raw in diff.splitlines():
        if raw.startswith("+++ "):
            name = raw[4:]
            path = name[2:] if name.startswith("b/") else None
            if path and not path.startswith(PROGRAM_FOLDERS):
                path = None
        elif raw.startswith("@@"):
            m = re.search(r"\+(\d+)", raw)
            line = int(m.group(1))
        elif path and raw.startswith("+") and not raw.startswith("+++"):
            out.setdefault(path, []).append((line, raw[1:]))
            line += 1
    return out


def mask(lines):
    """The lines with comments and the insides of string and character literals blanked (same
    length), so that operators are looked for in code only."""
    masked, in_block = [], False
    for text in lines:
        chars, i, n = list(text), 0, len(text)
        quote = None
        while i < n:
            c = text[i]
            if in_block:
                if text.startswith("*/", i):
                    chars[i] = chars[i + 1] = " "
                    in_block = False
                    i += 2
                    continue
                chars[i] = " "
            elif quote:
                if c == "\\" and i + 1 < n:
                    chars[i] = chars[i + 1] = " "
                    i += 2
                    continue
                if c == quote:
                    quote = None
                else:
                    chars[i] = " "
            elif text.startswith("//", i):
                for j in range(i, n):
                    chars[j] = " "
                break
            elif text.startswith("/*", i):
                chars[i] = chars[i + 1] = " "
                in_block = True
                i += 2
                continue
            elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
                quote = c
            i += 1
        masked.append("".join(chars))
    return masked


COMPARE = {" < ": " <= ", " <= ": " < ", " > ": " >= ", " >= ": " > ", " == ": " != ",
           " != ": " == "}
ANDOR = {" && ": " || ", " || ": " && "}
LITERAL = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)(?![\w.'])")
CALL = re.compile(r"^(\s*)(emit\s+)?([A-Za-z_]\w*)((?:(?:::|\.|->)~?[A-Za-z_]\w*)*)\s*\(.*\)\s*;\s*$")
# A parameter as a declaration names it: a type glued to its & or * (as formatted), then a name.
# Such a line (a constructor declared in a class) is no call statement.
PARAMETER = re.compile(r"[(,]\s*(?:const\s+)?([A-Za-z_][\w:<>]*)[&*]*\s+[A-Za-z_]\w*\s*[,)=]")
# The "= 0" of a pure virtual function is no number.
PURE = re.compile(r"\)[\s\w]*=\s*(0)\s*;\s*$")
FUNCTION = re.compile(r"^\s{0,4}(?:(?:static|inline|virtual|constexpr|explicit|friend)\s+)*"
                      r"(void|bool)\s+(?:[\w~]+::)*~?\w+\s*\(")


def balanced(text):
    depth = 0
    for c in text:
        depth += c == "("
        depth -= c == ")"
        if depth < 0:
            return False
    return depth == 0


def starts_statement(previous):
    """Whether a line after `previous` (masked, stripped) begins a statement of its own."""
    return (not previous or previous[-1] in ";{}:" or previous == "else" or
            previous.endswith("else") or
            (previous.endswith(")") and re.match(r"^(}\s*else\s+)?(if|for|while)\b", previous)
             is not None))


def line_faults(code, text, previous=""):
    """(operator, changed line) for every fault that fits one line; `code` is its masked form
    and `previous` the masked code line before it."""
    stripped = code.strip()
    if not stripped or stripped.startswith("#"):
        return
    for old, new in COMPARE.items():
        for m in re.finditer(re.escape(old), code):
            yield "compare", text[:m.start()] + new + text[m.end():]
    for m in re.finditer(r"(?<![!=<>&|\w)\]])\s*!(?=[A-Za-z_(!])", code):
        at = code.index("!", m.start())
        yield "not", text[:at] + text[at + 1:]
    for old, new in ANDOR.items():
        for m in re.finditer(re.escape(old), code):
            yield "andor", text[:m.start()] + new + text[m.end():]
    pure = PURE.search(code)
    for m in LITERAL.finditer(code):
        literal = m.group(1)
        if pure and m.start(1) == pure.start(1):
            continue
        if len(literal) > 1 and literal[0] == "0" and literal[1] not in "xX":
            continue  # octal (file modes): left alone
        value = int(literal, 0)
        for shifted in (value + 1, value - 1):
            if shifted < 0:
                continue
            spelled = hex(shifted).upper().replace("0X", "0x") if literal[:2] in ("0x", "0X") \
                else str(shifted)
            yield "literal", text[:m.start(1)] + spelled + text[m.end(1):]
    m = CALL.match(code)
    declares = any(p.group(1) not in KEYWORDS for p in PARAMETER.finditer(code))
    if m and m.group(3) not in KEYWORDS and balanced(code) and starts_statement(previous) and \
            not declares and (m.group(4) or m.group(2) or m.group(3)[0].isupper()):
        yield "call", m.group(1) + "{}"


def function_faults(code_lines, lines, touched):
    """(line index, operator, changed line) of early returns in functions the range touched."""
    for start, code in enumerate(code_lines):
        m = FUNCTION.match(code)
        if not m:
            continue
        # The definition's opening brace: before any ';' that would make it a declaration.
        brace, i = None, start
        while i < len(code_lines) and i < start + 12:
            seg = code_lines[i]
            if ";" in seg and "{" not in seg.split(";")[0]:
                break
            if "{" in seg:
                # A body on one line ({ ... } and more) is left alone.
                brace = i if seg.rstrip().endswith("{") else None
                break
            i += 1
        if brace is None:
            continue
        depth, end = 0, None
        for j in range(brace, len(code_lines)):
            depth += code_lines[j].count("{") - code_lines[j].count("}")
            if depth <= 0:
                end = j
                break
        if end is None or end == brace or not any(start <= t <= end for t in touched):
            continue
        returns = ["return;"] if m.group(1) == "void" else ["return false;", "return true;"]
        for statement in returns:
            yield brace, "return", lines[brace].rstrip() + " " + statement


def faults_of_file(root, path, touched_at_end):
    with open(f"{root}/{path}", encoding="utf-8") as f:
        lines = f.read().split("\n")
    # Where each touched line is now.
    now = []
    for number, text in touched_at_end:
        if number - 1 < len(lines) and lines[number - 1] == text:
            now.append(number - 1)
        else:
            places = [i for i, t in enumerate(lines) if t == text]
            if len(places) == 1:
                now.append(places[0])
    code_lines = mask(lines)
    found = []
    for i in sorted(set(now)):
        previous = next((c.strip() for c in reversed(code_lines[:i]) if c.strip()), "")
        for op, changed in line_faults(code_lines[i], lines[i], previous):
            found.append((i, op, changed))
    found.extend(function_faults(code_lines, lines, set(now)))
    seen = set()
    for i, op, changed in found:
        if changed != lines[i] and (i, changed) not in seen:
            seen.add((i, changed))
            what = "deleted: " + lines[i].strip() if op == "call" else changed.strip()
            yield {"file": path, "line": i + 1, "op": op, "original": lines[i],
                   "changed": changed, "what": what}


def read_judgements(path):
    judged = {}
    try:
        with open(path, encoding="utf-8") as f:
            for raw in f:
                if not raw.strip() or raw.startswith("#"):
                    continue
                parts = raw.rstrip("\n").split("\t")
                if len(parts) >= 3:
                    judged[(parts[0], parts[1].strip())] = parts[2]
    except FileNotFoundError:
        pass
    return judged


def interleave(faults):
    """A spread order: one fault of each file in turn (and, within a file, of each operator in
    turn), so that a budget takes some of every file rather than all of the first."""
    by_file = {}
    for fault in faults:
        by_file.setdefault(fault["file"], {}).setdefault(fault["op"], []).append(fault)
    queues = []
    for ops in by_file.values():
        merged, lists = [], list(ops.values())
        while any(lists):
            for lst in lists:
                if lst:
                    merged.append(lst.pop(0))
        queues.append(merged)
    order = []
    while any(queues):
        for q in queues:
            if q:
                order.append(q.pop(0))
    return order


def main():
    if len(sys.argv) >= 5 and sys.argv[1] in ("list", "show"):
        root, rng, judgements = sys.argv[2:5]
        rest, only = sys.argv[5:], []
        while len(rest) >= 2 and rest[0] == "--only":
            only.append(rest[1])
            rest = rest[2:]
        paths = [f"{p.rstrip('/')}/*{ext}" for p in rest for ext in (".cpp", ".h")] \
            or ["*.cpp", "*.h"]
        judged = read_judgements(judgements)
        faults = []
        for path, touched in sorted(touched_lines(root, rng, paths).items()):
            faults.extend(faults_of_file(root, path, touched))
        for fault in interleave(faults):
            shown = f"{fault['file']}:{fault['line']} {fault['op']}: {fault['what']}"
            if only and not any(text in shown for text in only):
                continue
            reason = judged.get((fault["file"], fault["what"]))
            if reason is not None:
                fault["judged"] = reason
            if sys.argv[1] == "list":
                print(json.dumps(fault, ensure_ascii=False))
            else:
                mark = "  (judged equivalent)" if reason is not None else ""
                print(f"{shown}{mark}")
    elif len(sys.argv) == 4 and sys.argv[1] == "apply":
        tree, fault = sys.argv[2], json.loads(sys.argv[3])
        name = f"{tree}/{fault['file']}"
        with open(name, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if lines[fault["line"] - 1] != fault["original"]:
            sys.exit(f"{fault['file']}:{fault['line']} no longer holds the line the fault changes")
        lines[fault["line"] - 1] = fault["changed"]
        with open(name, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
