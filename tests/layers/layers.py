#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that every file of src/ includes only headers of its own library or of the libraries
below it. Each library is one folder of src/ and its folder is its include root: a quoted include
is looked up in the roots the including library may see, in this order, and a header found only in
a library above it is a fault. A header of no library is one the build makes.

    layers.py SRC_FOLDER        checks the tree, prints each fault, exits 1 when there is any
"""
import pathlib
import re
import sys

# Each library and the libraries it is built on (the same as target_link_libraries in src/).
LAYERS = {
    "core": [],
    "shell": ["core"],
    "service": ["core"],
    "ctl": ["core"],
    "view": ["shell", "core"],
    "app": ["view", "shell", "core"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def faults(src: pathlib.Path):
    found = []
    for library, below in LAYERS.items():
        for path in sorted((src / library).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            seen = [library] + below
            for header in INCLUDE.findall(path.read_text(errors="replace")):
                if (path.parent / header).exists():
                    continue
                if any((src / root / header).exists() for root in seen):
                    continue
                # A header of no library is made by the build (the bus adaptor and proxy).
                owners = [name for name in LAYERS if (src / name / header).exists()]
                if owners:
                    found.append(f"{path.relative_to(src)}: includes \"{header}\", a header of "
                                 f"{', '.join(owners)}, above {library}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1])
    missing = [name for name in LAYERS if not (src / name).is_dir()]
    if missing:
        print(f"{src}: no folder for {', '.join(missing)}", file=sys.stderr)
        return 2
    found = faults(src)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
