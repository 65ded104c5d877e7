#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks the FreeDOS package of the DOS build, QUILLFEN.ZIP:

  python3 -m checks.freedos_package layout --package ZIP --program EXE --epoch EPOCH
      --unpack DIR --version VERSION --source TREE
      exactly its entries, 8.3 upper-case names, deflated files, CR LF text,
      the LSM fields, BIN\\QUILLF16.EXE the program that was built, and
      SOURCES.ZIP the commit's files; unpacks it for the case table
  python3 -m checks.freedos_package sources --package ZIP --program EXE --epoch EPOCH
      --work DIR
      SOURCES.ZIP, unpacked alone, builds the dos preset to the same program

Made by `cmake --build --preset dos --target package`, as scripts/test does."""

import io
import os
import re
import shutil
import subprocess
import time
import zipfile

from checks.dos_text import crlf_only, eight_three
from harness import files
from harness.report import parser, run_checks

ENTRIES = [
    "APPINFO/", "APPINFO/QUILLFEN.LSM", "BIN/", "BIN/QUILLF16.EXE", "DOC/", "DOC/QUILLFEN/",
    "DOC/QUILLFEN/README.TXT", "DOC/QUILLFEN/QUILLFEN.TXT", "DOC/QUILLFEN/LICENSE.TXT",
    "SOURCE/", "SOURCE/QUILLFEN/", "SOURCE/QUILLFEN/SOURCES.ZIP",
]
TEXTS = ["APPINFO/QUILLFEN.LSM", "DOC/QUILLFEN/README.TXT", "DOC/QUILLFEN/QUILLFEN.TXT",
         "DOC/QUILLFEN/LICENSE.TXT"]
# The fields of a FreeDOS LSM, in its order; Begin3 before them, End after.
FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
          "Maintained-by", "Platforms", "Copying-policy"]


def layout(report, options):
    with zipfile.ZipFile(options.package) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        shutil.rmtree(options.unpack, ignore_errors=True)
        archive.extractall(options.unpack)
        read = {name: archive.read(name) for name in names if not name.endswith("/")}
    lsm = read["APPINFO/QUILLFEN.LSM"].decode("ascii").split("\r\n")
    fields = dict(re.match(r"([\w-]+):\s+(.*)", line).groups() for line in lsm[1:-2])
    with zipfile.ZipFile(io.BytesIO(read["SOURCE/QUILLFEN/SOURCES.ZIP"])) as sources:
        source_names = sorted(n for n in sources.namelist() if not n.endswith("/"))
    committed = sorted(subprocess.run(["git", "ls-tree", "-r", "--name-only", "HEAD"],
                                      cwd=options.source, check=True, stdout=subprocess.PIPE,
                                      text=True).stdout.split())
    date = time.strftime("%Y-%m-%d", time.gmtime(int(options.epoch)))
    print("QUILLFEN.ZIP: %d bytes" % os.path.getsize(options.package))
    for line in lsm:
        print("LSM: " + line)
    report.expect("the entries of the FreeDOS layout, directories included", names, ENTRIES)
    report.expect("names not 8.3 upper case", [n for n in names if not eight_three(n)], [])
    report.expect("files not deflated", [info.filename for info in infos if not info.is_dir()
                                         and info.compress_type != zipfile.ZIP_DEFLATED], [])
    report.expect("text files with a line not ending in CR LF",
                  [name for name in TEXTS if not crlf_only(read[name])], [])
    report.expect("the LSM's first and last lines, and its fields in order",
                  (lsm[0], lsm[-2:], [field for field in fields if field in FIELDS]),
                  ("Begin3", ["End", ""], FIELDS))
    report.expect("the LSM's Version, Entered-date (the commit's), Platforms, Copying-policy",
                  [fields.get(name) for name in ("Version", "Entered-date", "Platforms",
                                                 "Copying-policy")],
                  [options.version, date, "DOS", "MIT"])
    report.expect("BIN/QUILLF16.EXE is the program that was built", read["BIN/QUILLF16.EXE"],
                  files.read(options.program))
    report.expect("the commit's files that SOURCES.ZIP lacks, and those it has besides",
                  (sorted(set(committed) - set(source_names)),
                   sorted(set(source_names) - set(committed))), ([], []))


def sources(report, options):
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    with zipfile.ZipFile(options.package) as archive:
        inner = archive.read("SOURCE/QUILLFEN/SOURCES.ZIP")
    with zipfile.ZipFile(io.BytesIO(inner)) as archive:
        archive.extractall(options.work)
    # Outside git the build takes its date from SOURCE_DATE_EPOCH.
    env = dict(os.environ, SOURCE_DATE_EPOCH=options.epoch)
    for command in (["cmake", "--preset", "dos"],
                    ["cmake", "--build", "--preset", "dos", "--target", "quillfen16"]):
        subprocess.run(command, cwd=options.work, env=env, check=True, stdin=subprocess.DEVNULL)
    rebuilt = files.read(os.path.join(options.work, "build", "dos", "quillf16.exe"))
    if report.expect("SOURCES.ZIP, unpacked, builds the dos preset to the same QUILLF16.EXE",
                     rebuilt, files.read(options.program)):
        shutil.rmtree(options.work)


def main():
    options = parser(__doc__)
    options.add_argument("check", choices=["layout", "sources"])
    for name in ("--package", "--program", "--epoch"):
        options.add_argument(name, required=True)
    for name in ("--unpack", "--version", "--source", "--work"):
        options.add_argument(name)
    options = options.parse_args()
    run_checks(layout if options.check == "layout" else sources, options)


if __name__ == "__main__":
    main()
