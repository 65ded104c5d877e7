#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks the FreeDOS package of the DOS build, QUILLFEN.ZIP:

  check_freedos_package.py layout PACKAGE UNPACK PROGRAM VERSION EPOCH SOURCE
      exactly its entries, 8.3 upper-case names, deflated files, CR LF text,
      the LSM fields, BIN\\QUILLF16.EXE the program that was built, and
      SOURCES.ZIP the commit's files; unpacks it for the case table
  check_freedos_package.py sources PACKAGE WORK PROGRAM EPOCH
      SOURCES.ZIP, unpacked alone, builds the dos preset to the same program

Made by `cmake --build --preset dos --target package`, as scripts/test does."""

import io
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

ENTRIES = [
    "APPINFO/", "APPINFO/QUILLFEN.LSM", "BIN/", "BIN/QUILLF16.EXE", "DOC/", "DOC/QUILLFEN/",
    "DOC/QUILLFEN/README.TXT", "DOC/QUILLFEN/QUILLFEN.TXT", "DOC/QUILLFEN/LICENSE.TXT",
    "SOURCE/", "SOURCE/QUILLFEN/", "SOURCE/QUILLFEN/SOURCES.ZIP",
]
TEXTS = ["APPINFO/QUILLFEN.LSM", "DOC/QUILLFEN/README.TXT", "DOC/QUILLFEN/QUILLFEN.TXT",
         "DOC/QUILLFEN/LICENSE.TXT"]
NAME = re.compile(r"[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?")
# The fields of a FreeDOS LSM, in its order; Begin3 before them, End after.
FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
          "Maintained-by", "Platforms", "Copying-policy"]


def crlf_only(text):
    return text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n")


def layout(package, unpack, program, version, epoch, source):
    with zipfile.ZipFile(package) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        shutil.rmtree(unpack, ignore_errors=True)
        archive.extractall(unpack)
        read = {name: archive.read(name) for name in names if not name.endswith("/")}
    lsm = read["APPINFO/QUILLFEN.LSM"].decode("ascii").split("\r\n")
    fields = dict(re.match(r"([\w-]+):\s+(.*)", line).groups() for line in lsm[1:-2])
    with zipfile.ZipFile(io.BytesIO(read["SOURCE/QUILLFEN/SOURCES.ZIP"])) as sources:
        source_names = sorted(n for n in sources.namelist() if not n.endswith("/"))
    committed = sorted(subprocess.run(["git", "ls-tree", "-r", "--name-only", "HEAD"], cwd=source,
                                      check=True, stdout=subprocess.PIPE,
                                      text=True).stdout.split())
    date = time.strftime("%Y-%m-%d", time.gmtime(int(epoch)))
    print("QUILLFEN.ZIP: %d bytes" % os.path.getsize(package))
    for line in lsm:
        print("LSM: " + line)
    return [
        ("exactly the entries of the FreeDOS layout, directories included", names == ENTRIES),
        ("every name 8.3 and upper case",
         all(NAME.fullmatch(part) for name in names for part in name.rstrip("/").split("/"))),
        ("every file deflated", all(info.compress_type == zipfile.ZIP_DEFLATED
                                    for info in infos if not info.is_dir())),
        ("every text file ends its lines in CR LF", all(crlf_only(read[name]) for name in TEXTS)),
        ("the LSM is Begin3, its fields in order, End",
         lsm[0] == "Begin3" and lsm[-2:] == ["End", ""]
         and [field for field in fields if field in FIELDS] == FIELDS),
        ("LSM Version %s, Entered-date %s (the commit's), Platforms DOS, Copying-policy MIT"
         % (version, date),
         fields.get("Version") == version and fields.get("Entered-date") == date
         and fields.get("Platforms") == "DOS" and fields.get("Copying-policy") == "MIT"),
        ("BIN/QUILLF16.EXE is the program that was built",
         read["BIN/QUILLF16.EXE"] == open(program, "rb").read()),
        ("SOURCES.ZIP holds the commit's %d files" % len(committed), source_names == committed),
    ]


def sources(package, work, program, epoch):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with zipfile.ZipFile(package) as archive:
        inner = archive.read("SOURCE/QUILLFEN/SOURCES.ZIP")
    with zipfile.ZipFile(io.BytesIO(inner)) as archive:
        archive.extractall(work)
    # Outside git the build takes its date from SOURCE_DATE_EPOCH.
    env = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
    for command in (["cmake", "--preset", "dos"],
                    ["cmake", "--build", "--preset", "dos", "--target", "quillfen16"]):
        subprocess.run(command, cwd=work, env=env, check=True, stdin=subprocess.DEVNULL)
    rebuilt = open(os.path.join(work, "build", "dos", "quillf16.exe"), "rb").read()
    return [("SOURCES.ZIP, unpacked, builds the dos preset to the same QUILLF16.EXE (%d bytes)"
             % len(rebuilt), rebuilt == open(program, "rb").read())]


def main():
    check, arguments = sys.argv[1], sys.argv[2:]
    results = layout(*arguments) if check == "layout" else sources(*arguments)
    for text, passed in results:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    if check == "sources" and all(passed for _, passed in results):
        shutil.rmtree(arguments[1])
    return 0 if all(passed for _, passed in results) else 1


if __name__ == "__main__":
    sys.exit(main())
