#!/usr/bin/env python3
"""Puts the project's own code into its namespaces, so that a program that
links libtx and another Win32-style layer (or defines CreateFileA itself)
still links.

    scripts/namespace-sources.py [--check]

The namespaces, by folder:

    platform/win32/    txwin32     the Win32-style functions and their records
    platform/raster/   txraster    the rasterizer
    platform/runtime/  txruntime   the Direct3D 8 runtime
    platform/          txplatform  the rest of the platform
    mathlib/ codec/ blit/ imagefile/ texture/   txlib   the library's internals
    viewer/            txviewer    the viewer

What stays global: the public headers (tests/install/public-headers.txt) but
the two that declare the Win32-style services and windows; the public
operations (Tx...), Direct3DCreate8, the interface identifiers (IID_...) and
main; forward declarations of public types; blocks of the project's
namespaces (tx...), of std and of extern "C". Other named namespaces of a
source (pixellayout, packed, ...) go inside the folder's. Everything else at the top level of a source is wrapped into the
folder's namespace. Test, benchmark and tool sources get `using namespace`
lines for the namespaces they reach into.

The script only adds: a source that is done already is left as it is, so it
can be run again after a merge brings new code. --check changes nothing and
fails when a source would change.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FOLDER_NAMESPACES = [
    ("errors/", "txplatform"),
    ("platform/win32/", "txwin32"),
    ("platform/raster/", "txraster"),
    ("platform/runtime/", "txruntime"),
    ("platform/", "txplatform"),
    ("mathlib/", "txlib"),
    ("format/", "txlib"),
    ("codec/", "txlib"),
    ("blit/", "txlib"),
    ("imagefile/", "txlib"),
    ("texture/", "txlib"),
    ("viewer/", "txviewer"),
]

# Public headers whose declarations nevertheless go into txwin32.
WIN32_PUBLIC_HEADERS = {"include/tx/win32_system.h", "include/tx/win32_ui.h"}

# Folders whose sources use the project's internals from outside them.
USER_FOLDERS = ["tests/", "bench/", "tools/", "fuzz/"]
USER_EXCLUDED = ["tests/install/"]

GLOBAL_NAMES = re.compile(r"^(Tx[A-Z]\w*|Direct3DCreate8|main|IID_\w+)$")


def public_headers():
    with open(os.path.join(ROOT, "tests/install/public-headers.txt")) as f:
        names = [line.strip() for line in f if line.strip()]
    # Installed as include/tx is in the tree.
    return {"include/tx/" + n for n in names}


def public_type_names(headers):
    names = set()
    for header in headers:
        with open(os.path.join(ROOT, header)) as f:
            text = f.read()
        names.update(re.findall(r"\b(?:struct|class|enum)\s+([A-Za-z_]\w*)", text))
        names.update(re.findall(r"\btypedef\b[^;]*?\b([A-Za-z_]\w*)\s*;", text))
    return names


# ---------------------------------------------------------------------------
# Splitting a source into top-level items
# ---------------------------------------------------------------------------
class Item:
    def __init__(self, kind, text):
        self.kind = kind  # "trivia" (space, comments), "pp" (a directive) or "code"
        self.text = text


def skip_literal(text, i):
    """Index after the string or character literal starting at i."""
    quote = text[i]
    if quote == '"' and i > 0 and text[i - 1] == "R":
        m = re.match(r'"([^(\s]*)\(', text[i:])
        if m:
            end = text.find(")" + m.group(1) + '"', i)
            return end + len(m.group(1)) + 2
    i += 1
    while i < len(text) and text[i] != quote:
        i += 2 if text[i] == "\\" else 1
    return i + 1


def split_items(text):
    items = []
    i = 0
    n = len(text)
    while i < n:
        # Trivia: blank space and comments.
        start = i
        while i < n:
            if text[i].isspace():
                i += 1
            elif text.startswith("//", i):
                i = text.find("\n", i)
                i = n if i < 0 else i + 1
            elif text.startswith("/*", i):
                i = text.find("*/", i) + 2
            else:
                break
        if i > start:
            items.append(Item("trivia", text[start:i]))
        if i >= n:
            break
        if text[i] == "#":
            start = i
            while True:
                end = text.find("\n", i)
                if end < 0:
                    i = n
                    break
                i = end + 1
                if not text[start:end].rstrip().endswith("\\"):
                    break
            items.append(Item("pp", text[start:i]))
            continue
        # Code: up to a ';' at depth 0, or the '}' that closes depth 1 (and
        # a ';' right after it).
        start = i
        depth = 0
        while i < n:
            c = text[i]
            if c in "\"'":
                i = skip_literal(text, i)
                continue
            if text.startswith("//", i):
                i = text.find("\n", i)
                i = n if i < 0 else i
                continue
            if text.startswith("/*", i):
                i = text.find("*/", i) + 2
                continue
            if c == "#" and (i == 0 or text[i - 1] == "\n"):
                # A directive inside a block: skip the line.
                end = text.find("\n", i)
                i = n if end < 0 else end
                continue
            if c in "{([":
                depth += 1
            elif c in "})]":
                depth -= 1
                if depth == 0 and c == "}":
                    i += 1
                    m = re.match(r"[ \t]*;", text[i:])
                    if m:
                        i += m.end()
                    elif is_type_definition(text[start:i]):
                        # struct X { ... } x; or a declarator after the body
                        semi = text.find(";", i)
                        i = semi + 1
                    break
            elif c == ";" and depth == 0:
                i += 1
                break
            i += 1
        # The rest of the line (a trailing comment) belongs to the item.
        m = re.match(r"[ \t]*(//[^\n]*)?\n?", text[i:])
        if m:
            i += m.end()
        items.append(Item("code", text[start:i]))
    return items


def strip_comments(text):
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r"/\*.*?\*/", "", text, flags=re.S)


def head_of(code):
    """The part of an item before its first '{' or '=' at the top level."""
    code = strip_comments(code)
    depth = 0
    for i, c in enumerate(code):
        if c in "([<":
            depth += 1
        elif c in ")]>":
            depth -= 1
        elif depth == 0 and c in "{;=":
            return code[:i]
    return code


def is_type_definition(code):
    head = head_of(code).strip()
    return bool(re.match(r"(template\s*<.*>\s*)?(struct|class|union|enum)\b", head, re.S)) and "(" not in head


def keeps_global(code, public_types):
    head = head_of(code).strip()
    flat = " ".join(head.split())
    m = re.match(r"(inline\s+)?namespace\s+([A-Za-z_][\w:]*)$", flat)
    if m:
        # The project's namespaces and the standard library's stay; the
        # sources' own (pixellayout, packed, ...) go inside the folder's.
        return m.group(2).startswith(("tx", "std"))
    if flat.startswith('extern "C"') or flat.startswith("using namespace"):
        return True
    if re.match(r"template\s*<\s*>\s*(struct|class)\s+std::", flat):
        return True  # a specialisation of a standard template
    m = re.match(r"(struct|class|union|enum(\s+class)?)\s+([A-Za-z_]\w*)\s*(:\s*\w+\s*)?$", flat)
    if m and code.rstrip().endswith(";") and "{" not in code and m.group(3) in public_types:
        return True  # a forward declaration of a public type
    # A function: the name before the first '(' at the top level.
    m = re.search(r"([A-Za-z_~][\w:]*)\s*\(", flat)
    if m and not flat.startswith(("typedef", "using")):
        name = m.group(1)
        if name.startswith("tx") and "::" in name:
            return True  # defines a member of a namespace that exists already
        if GLOBAL_NAMES.match(name.split("::")[-1]) and "::" not in name:
            return True
    # A variable: the last name of the head.
    m = re.search(r"([A-Za-z_]\w*)\s*(\[[^\]]*\])?\s*$", flat)
    if m and GLOBAL_NAMES.match(m.group(1)):
        return True
    return False


def wrap(text, namespace, public_types, source=False):
    items = split_items(text)
    # The preamble: everything before the first code item that is not a
    # directive, and every #include.
    first_code = next((k for k, it in enumerate(items) if it.kind == "code"), len(items))
    last_include = max([k for k, it in enumerate(items) if it.kind == "pp" and
                        re.match(r"#\s*include", it.text)] + [-1])
    if last_include > first_code:
        raise SystemExit("an #include after code")
    start = first_code
    # Comments just before the first code item belong to it.
    while start > 0 and items[start - 1].kind == "trivia" and start - 1 > last_include:
        start -= 1
    out = [it.text for it in items[:start]]
    rest = items[start:]

    marks = []
    for it in rest:
        if it.kind == "code":
            marks.append("global" if keeps_global(it.text, public_types) else "wrap")
        else:
            marks.append("neutral")
    if "wrap" not in marks:
        return text

    opened = False
    used = re.search(r"^using namespace %s;" % namespace, text, re.M) is not None
    pending = []  # comments and directives since the last code item
    for k, it in enumerate(rest):
        mark = marks[k]
        if mark == "neutral":
            pending.append(it.text)
            continue
        if mark == "wrap" and not opened:
            out.append("\0namespace %s {\n\n" % namespace)
            opened = True
        elif mark == "global" and opened:
            # The comments before a global item are its own: they follow the
            # end of the namespace.
            out.append("\0} // namespace %s\n\n" % namespace)
            opened = False
            if source and not used:
                # The public operations defined here use the internals
                # above them unqualified.
                out.append("\0using namespace %s;\n\n" % namespace)
                used = True
        out.extend(pending)
        pending = []
        out.append(it.text)
    if opened:
        out.append("\n\0} // namespace %s\n" % namespace)
    out.extend(pending)
    return tidy("".join(out), namespace)


def tidy(text, namespace):
    """One blank line around the namespace lines, as the sources have."""
    opener = "\0namespace %s {" % namespace
    closer = "\0} // namespace %s" % namespace
    text = re.sub(r"\n*(%s)\n+" % re.escape(opener), r"\n\n\1\n\n", text)
    text = re.sub(r"\n+(%s)\n*" % re.escape(closer), r"\n\n\1\n\n", text)
    text = re.sub(r"(\0using namespace %s;\n)\n+" % re.escape(namespace), r"\1\n", text)
    return text.replace("\0", "").rstrip("\n") + "\n"


USING_LINE = "using namespace %s;"


def add_using(text, namespaces):
    missing = [ns for ns in namespaces if not re.search(r"^using namespace %s;" % ns, text, re.M)]
    if not missing:
        return text
    includes = list(re.finditer(r"^#\s*include[^\n]*\n", text, re.M))
    if not includes:
        return text
    lines = "".join((USING_LINE % ns) + "\n" for ns in missing)
    # Beside the using lines a source has already, if any.
    present = list(re.finditer(r"^using namespace tx\w+;\n", text, re.M))
    if present:
        at = present[-1].end()
        return text[:at] + lines + text[at:]
    at = includes[-1].end()
    block = "\n// The project's internals, used unqualified.\n" + lines
    return text[:at] + block + text[at:]


def sources(folder):
    for base, _, files in os.walk(os.path.join(ROOT, folder)):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".c")):
                yield os.path.relpath(os.path.join(base, name), ROOT)


def namespace_of(path):
    for prefix, namespace in FOLDER_NAMESPACES:
        if path.startswith(prefix):
            return namespace
    return None


def main():
    check = "--check" in sys.argv[1:]
    publics = public_headers()
    public_types = public_type_names(publics)
    changed = []

    for folder in ["platform", "mathlib", "codec", "blit", "imagefile", "texture", "viewer"]:
        for path in sources(folder):
            if path in publics and path not in WIN32_PUBLIC_HEADERS:
                continue
            with open(os.path.join(ROOT, path)) as f:
                text = f.read()
            if path.endswith(".c"):
                continue
            result = wrap(text, namespace_of(path), public_types, path.endswith(".cpp"))
            if result != text:
                changed.append(path)
                if not check:
                    with open(os.path.join(ROOT, path), "w") as f:
                        f.write(result)

    for folder in USER_FOLDERS:
        for path in sources(folder):
            if any(path.startswith(x) for x in USER_EXCLUDED):
                continue
            with open(os.path.join(ROOT, path)) as f:
                text = f.read()
            # Only sources that include the project's headers reach into it.
            internal = re.search(r'^#\s*include "(platform|mathlib|codec|blit|imagefile|texture|viewer)/',
                                 text, re.M)
            public = re.search(r'^#\s*include [<"]tx(_runtime)?\.h', text, re.M)
            # A header that uses the public headers alone has no need of the
            # internals, and a using line there would reach its includers.
            if not internal and (not public or path.endswith(".h")):
                continue
            namespaces = ["txlib", "txwin32"]
            if "viewer" in path or re.search(r'#include "viewer/', text):
                namespaces.append("txviewer")
            result = add_using(text, namespaces)
            if result != text:
                changed.append(path)
                if not check:
                    with open(os.path.join(ROOT, path), "w") as f:
                        f.write(result)

    for path in changed:
        print(("would change " if check else "changed ") + path)
    if check and changed:
        sys.exit(1)


if __name__ == "__main__":
    main()
