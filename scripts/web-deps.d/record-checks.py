#!/usr/bin/env python3
"""Writes the configure-check answers of a CMake build folder as an initial-cache
file (cmake -C), so that later configures of the same library skip them.

  record-checks.py <build>/CMakeCache.txt > scripts/web-deps.d/<library>-cache.cmake

Kept: INTERNAL entries that check_* macros and try_run leave, i.e. everything
but CMake's own (CMAKE_*, _*), CPack's, find_package's and the -ADVANCED marks.
"""
import re
import sys

SKIP = re.compile(r"^(CMAKE_|_|CPACK_|FIND_PACKAGE_|PKG_CONFIG|GIT_)|-ADVANCED$")
name = sys.argv[2] if len(sys.argv) > 2 else "the library"
print(f"# Configure-check answers for {name} built with Debian's Emscripten, recorded")
print("# by scripts/web-deps.d/record-checks.py from a full configure; they are valid")
print("# for the source and compiler versions that scripts/web-deps hashes.")
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r"^([^#/][^:=]*):INTERNAL=(.*)$", line.rstrip("\n"))
    if not m or SKIP.search(m.group(1)):
        continue
    value = m.group(2).replace("\\", "\\\\").replace('"', '\\"')
    print(f'set({m.group(1)} "{value}" CACHE INTERNAL "")')
