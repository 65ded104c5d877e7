#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks the FreeDOS package of the DOS build, QUILLFEN.ZIP:

  python3 -m checks.freedos_package layout --package ZIP --epoch EPOCH
      --version VERSION --source TREE RUNNER-OPTIONS --work DIR
      exactly its entries, 8.3 upper-case names, deflated files, CR LF text,
      the LSM fields, SOURCES.ZIP the commit's files, and BIN\\QUILLF16.EXE
      the program that was built (RUNNER-OPTIONS name it), which, run from
      where the package puts it, repairs an image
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

import runners
from harness import files, packaged
from harness.dos_text import crlf_only, eight_three
from harness.processes import run_process
from harness.report import run_checks, runner_parser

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


def package_built(report, options):
    """Whether the package is there to be checked: it is the package
    target's, which a test run does not build by itself."""
    return report.check("the package %s, built" % options.package,
                        os.path.isfile(options.package), "not there",
                        "built by cmake --build --preset dos --target package")


def layout(report, options, directory):
    if not package_built(report, options):
        return
    unpack = os.path.join(directory, "unpacked")
    with zipfile.ZipFile(options.package) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        archive.extractall(unpack)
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
    report.expect("the commit's files that SOURCES.ZIP lacks, and those it has besides",
                  (sorted(set(committed) - set(source_names)),
                   sorted(set(source_names) - set(committed))), ([], []))
    built = options.program
    options.program = os.path.join(unpack, "BIN", "QUILLF16.EXE")
    packaged.check_program(report, "BIN\\QUILLF16.EXE", runners.make(options), directory, built)


def sources(report, options):
    if not package_built(report, options):
        return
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
        run_process(command, options.work, env=env, stdout=None, check=True)
    rebuilt = files.read(os.path.join(options.work, "build", "dos", "quillf16.exe"))
    if report.expect("SOURCES.ZIP, unpacked, builds the dos preset to the same QUILLF16.EXE",
                     rebuilt, files.read(options.program)):
        shutil.rmtree(options.work)


def main():
    options = runner_parser(__doc__, runner_required=False)
    options.add_argument("check", choices=["layout", "sources"])
    for name in ("--package", "--epoch"):
        options.add_argument(name, required=True)
    for name in ("--version", "--source"):
        options.add_argument(name)
    options = options.parse_args()
    if options.check == "layout":
        run_checks(layout, options, work=options.work, prefix="freedos-")
    else:
        run_checks(sources, options)


if __name__ == "__main__":
    main()
