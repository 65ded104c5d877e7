#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Real firmware judges the images: SeaBIOS, booted by QEMU, runs an option
ROM only if its bytes sum to zero, and says so in its debug log.

  firmware.py boot BUILD PROGRAM WORK         the example ROM (examples/option-rom),
                                              before and after the build repairs it
  firmware.py make BUILD PROGRAM WORK         the example's Makefile, quillfen as QUILLFEN
  firmware.py cmake BUILD PROGRAM WORK        the example's CMake project (host)
  firmware.py mkrom BUILD PROGRAM WORK        the example's MKROM.BAT, under DOSBox or cmd
  firmware.py debian-roms BUILD PROGRAM WORK  the option ROMs of Debian's seabios and
                                              ipxe-qemu packages, all already correct

BUILD is host, windows (with --wineprefix) or dos (with --helpers, for
SAVESCR.EXE). Every recipe is also given an image that does not exist
(status 3): the build step must fail and leave no .rom behind. SeaBIOS's log
lines that these checks key on are BAD_CHECKSUM, the ROM's own line (OWN_LINE)
and POST_DONE."""

import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import cases
import run_case
import runners

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                       "examples", "option-rom")
# SeaBIOS, on an option ROM whose bytes do not sum to zero (it does not run it).
BAD_CHECKSUM = "Found option rom with bad checksum"
# What the example ROM writes to the debug console when SeaBIOS runs it.
OWN_LINE = "Hello from the Quillfen example ROM"
# SeaBIOS turns to booting once every option ROM has had its turn.
POST_DONE = "enter handle_19:"
QEMU_TIMEOUT = 30  # seconds; POST takes one or two under software emulation
# Debian's option ROMs: SeaVGABIOS from seabios, iPXE (legacy and EFI) from ipxe-qemu.
DEBIAN_ROMS = ["/usr/share/seabios/vgabios-*.bin", "/usr/lib/ipxe/qemu/pxe-*.rom",
               "/usr/lib/ipxe/qemu/efi-*.rom"]


def boot(rom, work):
    """SeaBIOS's debug log of one POST of a QEMU PC with ROM as an option
    ROM; QEMU is stopped by its process id once POST is done, or at the time
    limit."""
    handle, log = tempfile.mkstemp(prefix="seabios-", suffix=".log", dir=work)
    os.close(handle)
    command = ["qemu-system-i386", "-display", "none", "-nodefaults", "-machine", "pc",
               "-m", "32", "-no-reboot", "-option-rom", os.path.abspath(rom),
               "-chardev", "file,id=debug,path=" + log,
               "-device", "isa-debugcon,iobase=0x402,chardev=debug"]
    qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    deadline = time.monotonic() + QEMU_TIMEOUT
    text = ""
    try:
        while time.monotonic() < deadline and qemu.poll() is None:
            if os.path.exists(log):
                with open(log, "rb") as got:
                    text = got.read().decode("latin-1")
            if POST_DONE in text:
                break
            time.sleep(0.05)
    finally:
        if qemu.poll() is None:
            os.kill(qemu.pid, signal.SIGKILL)
        errors = qemu.communicate()[1].decode(errors="replace")
    with open(log, "rb") as got:
        text = got.read().decode("latin-1")
    os.remove(log)
    if POST_DONE not in text:
        raise RuntimeError("SeaBIOS did not finish POST in %d s; QEMU said: %s\n%s"
                           % (QEMU_TIMEOUT, errors, text[-2000:]))
    return text


def judged(text):
    """What SeaBIOS made of the example ROM: (ran it, reported a bad checksum)."""
    return OWN_LINE in text, BAD_CHECKSUM in text


def read(path):
    with open(path, "rb") as got:
        return got.read()


def copy_example(work, name):
    destination = os.path.join(work, name)
    shutil.copytree(EXAMPLE, destination)
    return destination


def unrepaired_rom(work):
    """The example ROM as linked, before its checksum is made: make hello.bin
    in a copy of the example, as a user builds it."""
    source = copy_example(work, "unrepaired")
    subprocess.run(["make", "-s", "hello.bin"], cwd=source, check=True,
                   stdin=subprocess.DEVNULL, timeout=120)
    return read(os.path.join(source, "hello.bin"))


def make_runner(options):
    if options.build == "host":
        return runners.HostRunner(options.program)
    if options.build == "windows":
        return runners.WineRunner(options.program, options.wineprefix)
    return runners.DosboxRunner(options.program, options.helpers)


def output(runner, line):
    """The exact bytes the build prints for this result line."""
    return run_case.expected_output(runner.newline, cases.Run([], None, line))


def check_boot(options, work):
    """The four steps: SeaBIOS refuses the unrepaired ROM, the build repairs
    it (status 1, the last byte only), SeaBIOS runs it, and a second run of
    the build leaves it alone (status 0, not written)."""
    before = unrepaired_rom(work)
    directory = tempfile.mkdtemp(prefix="boot-", dir=work)
    rom = os.path.join(directory, "HELLO.ROM")
    with open(rom, "wb") as out:
        out.write(before)
    runner = make_runner(options)
    results = [("SeaBIOS reports the unrepaired ROM's checksum as bad and does not run it",
                judged(boot(rom, work)) == (False, True))]
    stdout, status = runner.run(directory, cases.Run(["HELLO.ROM"], None, None))
    after = read(rom)
    results.append(("the build repairs it: status 1, \"%s\", only the last byte changed"
                    % cases.WRONG,
                    (status, stdout) == (1, output(runner, cases.WRONG))
                    and len(after) == len(before) and after[:-1] == before[:-1]
                    and sum(after) % 256 == 0))
    results.append(("SeaBIOS runs the repaired ROM and reports no bad checksum",
                    judged(boot(rom, work)) == (True, False)))
    written = os.stat(rom).st_mtime_ns
    stdout, status = runner.run(directory, cases.Run(["HELLO.ROM"], None, None))
    results.append(("a second run: status 0, \"%s\", the file untouched" % cases.ALREADY,
                    (status, stdout) == (0, output(runner, cases.ALREADY))
                    and read(rom) == after and os.stat(rom).st_mtime_ns == written))
    return results


def quillfen_command(options):
    """The program as a recipe names it: the Windows one through Wine."""
    program = os.path.abspath(options.program)
    return program if options.build == "host" else "wine " + program


def missing_image_program(options, work):
    """A stand-in for quillfen that gives it an image that does not exist,
    whatever the recipe passes, and records the status it ended with."""
    script = os.path.join(work, "missing-image")
    with open(script, "w") as out:
        out.write("#!/bin/sh\n%s NOFILE.ROM\nstatus=$?\necho $status > %s.status\nexit $status\n"
                  % (quillfen_command(options), script))
    os.chmod(script, 0o755)
    return script


def recipe_status(script):
    return int(read(script + ".status"))


def run_build(command, cwd, env=None):
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    print("$ %s\n%s" % (" ".join(command), done.stdout.decode(errors="replace")))
    return done.returncode


def environment(options):
    if options.build == "windows":
        return runners.wine_environment(options.wineprefix)
    return None


def check_make(options, work):
    """make with QUILLFEN set to the build: hello.rom is the repaired image
    and SeaBIOS runs it; with an image that does not exist, make fails and
    no hello.rom is left."""
    before = unrepaired_rom(work)
    source = copy_example(work, "make")
    status = run_build(["make", "QUILLFEN=" + quillfen_command(options)], source,
                       environment(options))
    rom = os.path.join(source, "hello.rom")
    results = [("make builds hello.rom, repaired",
                status == 0 and os.path.exists(rom) and read(rom) == cases.repaired(before))]
    if os.path.exists(rom):
        results.append(("SeaBIOS runs the hello.rom that make built",
                        judged(boot(rom, work)) == (True, False)))
    failing = copy_example(work, "make-missing")
    script = missing_image_program(options, work)
    status = run_build(["make", "QUILLFEN=" + script], failing, environment(options))
    results.append(("with an image that does not exist (status 3) make fails, no hello.rom",
                    status != 0 and recipe_status(script) == 3
                    and not os.path.exists(os.path.join(failing, "hello.rom"))))
    return results


def check_cmake(options, work):
    """The example as a CMake project, QUILLFEN the build: the post-build
    step leaves the repaired image, which SeaBIOS runs; with an image that
    does not exist the build fails and no hello.rom is left."""
    results = []
    for name, program in [("cmake", os.path.abspath(options.program)),
                          ("cmake-missing", missing_image_program(options, work))]:
        source = copy_example(work, name)
        tree = os.path.join(source, "build")
        status = run_build(["cmake", "-S", source, "-B", tree, "-DQUILLFEN=" + program], source)
        status = status or run_build(["cmake", "--build", tree], source)
        rom = os.path.join(tree, "hello.rom")
        if name == "cmake":
            image = read(rom) if os.path.exists(rom) else b""
            results.append(("cmake --build makes hello.rom, its checksum correct",
                            status == 0 and len(image) % 512 == 0 and image[:2] == b"\x55\xaa"
                            and sum(image) % 256 == 0))
            if image:
                results.append(("SeaBIOS runs the hello.rom that CMake built",
                                judged(boot(rom, work)) == (True, False)))
        else:
            results.append(("with an image that does not exist (status 3) the build fails, "
                            "no hello.rom", status != 0 and recipe_status(program) == 3
                            and not os.path.exists(rom)))
    return results


def check_mkrom(options, work):
    """MKROM.BAT repairs an image built beforehand and leaves quillfen's
    status to its caller: 1, then 3 for an image that does not exist, which
    it reports as a failure."""
    before = unrepaired_rom(work)
    directory = tempfile.mkdtemp(prefix="mkrom-", dir=work)
    rom = os.path.join(directory, "HELLO.ROM")
    with open(rom, "wb") as out:
        out.write(before)
    batch = os.path.join(EXAMPLE, "MKROM.BAT")
    if options.build == "dos":
        # A CALL's output cannot be redirected in a DOS batch: the screen shows it.
        lines = ["CLS", "SET QUILLFEN=D:\\QUILLF16.EXE", "CALL D:\\MKROM.BAT HELLO.ROM"]
        lines += runners.record_status(0, "R0") + ["CALL D:\\MKROM.BAT NOFILE.ROM"]
        lines += runners.record_status(1, "R1") + ["D:\\SAVESCR.EXE D:\\SCREEN.DAT"]
        runner = runners.DosboxRunner(options.program, options.helpers)
        files = runner.run_script(directory, lines, [
            batch, os.path.join(options.helpers, "savescr.exe")])
        said = runners.screen_rows(files["SCREEN.DAT"])
        statuses = [runners.read_status(files, "R0"), runners.read_status(files, "R1")]
    else:
        # Run as a build step runs it, by cmd /c: cmd's status is the batch's
        # ERRORLEVEL. (Wine's cmd turns any non-zero ERRORLEVEL into 1 after a
        # CALL of a batch file, so CALL cannot show the status here.)
        env = runners.wine_environment(options.wineprefix)
        env["QUILLFEN"] = runners.windows_path(options.program)
        said, statuses = [], []
        for image in ["HELLO.ROM", "NOFILE.ROM"]:
            done = subprocess.run(["wine", "cmd", "/c", runners.windows_path(batch), image],
                                  cwd=directory, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, timeout=runners.TIMEOUT)
            said += done.stdout.decode().replace("\r\n", "\n").split("\n")
            statuses.append(done.returncode)
    for line in said:
        if line:
            print("said: %r" % line)
    print("statuses:", statuses)
    results = [
        ("MKROM HELLO.ROM: status 1, \"HELLO.ROM is ready\", the image repaired",
         statuses[0] == 1 and "HELLO.ROM is ready" in said and read(rom) == cases.repaired(before)),
        ("MKROM NOFILE.ROM: status 3, the failure said, nothing created",
         statuses[1] == 3 and "quillfen could not make NOFILE.ROM correct" in said
         and os.listdir(directory) == ["HELLO.ROM"]),
        ("SeaBIOS runs the image that MKROM repaired", judged(boot(rom, work)) == (True, False)),
    ]
    return results


def check_debian_roms(options, work):
    """Images nobody here wrote, made by Debian's builds of SeaVGABIOS and
    iPXE, all of which SeaBIOS runs: each is already correct, status 0, its
    bytes and time unchanged. All of them, on every build: 25 files, 2.9 MB."""
    found = sorted(path for pattern in DEBIAN_ROMS for path in glob.glob(pattern))
    directory = tempfile.mkdtemp(prefix="debian-roms-", dir=work)
    names = []
    for number, path in enumerate(found):
        names.append("ROM%02d.BIN" % number)  # 8.3, for DOS
        shutil.copyfile(path, os.path.join(directory, names[-1]))
        os.utime(os.path.join(directory, names[-1]), ns=(10**18, 10**18))
    runner = make_runner(options)
    if options.build == "host":
        got = [runner.run(directory, cases.Run([name], None, None)) for name in names]
    else:
        got = runner.run_batch(directory, names)
    results = [("every option ROM of seabios and ipxe-qemu found (%d)" % len(found),
                len(found) >= 20)]
    for path, name, (stdout, status) in zip(found, names, got):
        image = os.path.join(directory, name)
        results.append(("%s: status 0, \"%s\", bytes and time unchanged"
                        % (path, cases.ALREADY),
                        (status, stdout) == (0, output(runner, cases.ALREADY))
                        and read(image) == read(path) and os.stat(image).st_mtime_ns == 10**18))
    return results


CHECKS = {"boot": check_boot, "make": check_make, "cmake": check_cmake, "mkrom": check_mkrom,
          "debian-roms": check_debian_roms}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("build", choices=["host", "windows", "dos"])
    parser.add_argument("program")
    parser.add_argument("work")
    parser.add_argument("--wineprefix")
    parser.add_argument("--helpers")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    os.makedirs(options.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="firmware-%s-" % options.check, dir=options.work)
    results = CHECKS[options.check](options, work)
    for text, passed in results:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    passed = all(passed for _, passed in results)
    if passed:
        shutil.rmtree(work)
    else:
        print("left for a look: " + work)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
