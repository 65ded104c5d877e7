#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The host build at the edges a user or a build machine reaches.

  host_edges.py bad-input PROGRAM WORK  devices, links and over-long paths
  host_edges.py stdout PROGRAM WORK     standard output full, closed or a broken pipe
  host_edges.py large PROGRAM WORK      sparse images just past 2 GiB and 4 GiB

Each check runs the program as a process and looks at its output, its status
and the files afterwards; nothing may be created, and nothing but the last
byte of an image may change."""

import os
import shutil
import subprocess
import sys
import tempfile

import cases
import runners

TIMEOUT = 60


def expected(*lines):
    return b"".join(text.encode() + b"\n" for text in cases.BANNER + list(lines))


def run(program, args, directory):
    return runners.HostRunner(program).run(directory, cases.Run(args, None, None))


def read(path):
    with open(path, "rb") as got:
        return got.read()


def report(results):
    for text, passed in results:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    return 0 if all(passed for _, passed in results) else 1


def bad_input(program, directory):
    image = os.path.join(directory, "image.bin")
    with open(image, "wb") as out:
        out.write(b"\x01\x02\x03")
    os.symlink("image.bin", os.path.join(directory, "link.bin"))
    os.symlink("nowhere.bin", os.path.join(directory, "dangling.bin"))
    too_long = "x/" * 3000 + "image.bin"  # past PATH_MAX
    long_name = "n" * 300 + ".bin"         # past NAME_MAX
    results = []
    results.append(("/dev/null is an empty file: status 4",
                    run(program, ["/dev/null"], directory) == (expected(cases.EMPTY), 4)))
    results.append(("a link to an image repairs the image behind it",
                    run(program, ["link.bin"], directory) == (expected(cases.WRONG), 1)
                    and read(image) == b"\x01\x02\xfd"
                    and os.path.islink(os.path.join(directory, "link.bin"))))
    results.append(("a dangling link: status 3, nothing created",
                    run(program, ["dangling.bin"], directory) == (expected(cases.NO_OPEN), 3)
                    and not os.path.exists(os.path.join(directory, "nowhere.bin"))))
    results.append(("a path longer than the system allows: status 3",
                    run(program, [too_long], directory) == (expected(cases.NO_OPEN), 3)))
    results.append(("a name longer than the system allows: status 3",
                    run(program, [long_name], directory) == (expected(cases.NO_OPEN), 3)))
    results.append(("an empty path: status 3",
                    run(program, [""], directory) == (expected(cases.NO_OPEN), 3)))
    results.append(("nothing was created",
                    sorted(os.listdir(directory)) == ["dangling.bin", "image.bin", "link.bin"]))
    return report(results)


def standard_output(program, directory):
    """Output that cannot be written changes neither the repair nor the status;
    with standard output closed the image is opened as descriptor 1, and the
    banner must not end up in it."""
    wrong, right = b"\x10\x20\x30\x40", b"\x10\x20\x30\xa0"
    image = os.path.join(directory, "IMAGE.BIN")
    results = []
    ways = [
        ("standard output is /dev/full", "exec \"$0\" \"$1\" >/dev/full"),
        ("standard output is closed", "exec \"$0\" \"$1\" >&-"),
        ("standard output and error are closed", "exec \"$0\" \"$1\" >&- 2>&-"),
        ("standard input, output and error are closed", "exec \"$0\" \"$1\" <&- >&- 2>&-"),
        ("standard output is a pipe whose reader has gone", None),
    ]
    for text, shell in ways:
        for content, status, after in ((wrong, 1, right), (right, 0, right)):
            with open(image, "wb") as out:
                out.write(content)
            if shell is None:
                reader, writer = os.pipe()
                os.close(reader)
                done = subprocess.run([program, "IMAGE.BIN"], cwd=directory, stdout=writer,
                                      stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                os.close(writer)
            else:
                done = subprocess.run(["bash", "-c", shell, program, "IMAGE.BIN"],
                                      cwd=directory, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
            results.append(("%s, sum %s: status %d, image %s" % (
                text, "wrong" if status else "right", status, after.hex()),
                done.returncode == status and read(image) == after))
    results.append(("nothing was created", os.listdir(directory) == ["IMAGE.BIN"]))
    return report(results)


def large(program, directory):
    """64-bit positions on the host: images past 2 GiB and 4 GiB are repaired
    at their last byte, and nowhere else."""
    results = []
    head, tail = b"\x00\x05", b"\x00\x01"
    for size in (2**31 + 512, 2**32 + 2):
        path = os.path.join(directory, "large.bin")
        with open(path, "wb") as out:
            out.write(head)
            out.seek(size - len(tail))
            out.write(tail)
        stdout, status = run(program, ["large.bin"], directory)
        with open(path, "rb") as got:
            start = got.read(len(head))
            got.seek(size - len(tail))
            end = got.read()
        results.append(("%d bytes: repaired, status 1, only the last byte changed" % size,
                        (stdout, status) == (expected(cases.WRONG), 1) and start == head
                        and end == b"\x00\xfb" and os.path.getsize(path) == size))
        os.remove(path)
    return report(results)


def main():
    check, program, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    directory = tempfile.mkdtemp(prefix=check + "-", dir=work)
    checks = {"bad-input": bad_input, "stdout": standard_output, "large": large}
    status = checks[check](os.path.abspath(program), directory)
    shutil.rmtree(directory)
    return status


if __name__ == "__main__":
    sys.exit(main())
