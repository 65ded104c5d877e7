#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Real firmware judges the images: SeaBIOS, booted by QEMU, runs an option
ROM only if its bytes sum to zero, and says so in its debug log.

  python3 -m checks.firmware CHECK RUNNER-OPTIONS --work DIR
  boot          the example ROM (examples/option-rom), before and after the
                build repairs it
  make          the example's Makefile, quillfen as QUILLFEN
  cmake         the example's CMake project (a POSIX build)
  mkrom         the example's MKROM.BAT, from the build's shell (COMMAND.COM
                under DOSBox, cmd under Wine)
  debian-roms   the option ROMs of Debian's seabios and ipxe-qemu packages,
                all already correct

Every recipe is also given an image that does not exist
(status 3): the build step must fail and leave no .rom behind. SeaBIOS's log
lines that these checks key on are BAD_CHECKSUM, the ROM's own line (OWN_LINE)
and POST_DONE."""

import glob
import os
import shlex
import shutil
import signal
import subprocess
import tempfile

import cases
import runners
from harness import files
from harness.processes import run_process, start_process, wait_for
from harness.report import need_program, run_checks, runner_parser

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                       "examples", "option-rom")
# SeaBIOS, on an option ROM whose bytes do not sum to zero (it does not run it).
BAD_CHECKSUM = "Found option rom with bad checksum"
# What the example ROM writes to the debug console when SeaBIOS runs it.
OWN_LINE = "Hello from the Quillfen example ROM"
# SeaBIOS turns to booting once every option ROM has had its turn.
POST_DONE = "enter handle_19:"
# Debian's option ROMs: SeaVGABIOS from seabios, iPXE (legacy and EFI) from ipxe-qemu.
DEBIAN_ROMS = ["/usr/share/seabios/vgabios-*.bin", "/usr/lib/ipxe/qemu/pxe-*.rom",
               "/usr/lib/ipxe/qemu/efi-*.rom"]


def boot(rom, work):
    """SeaBIOS's debug log of one POST of a QEMU PC with ROM as an option
    ROM; QEMU is stopped by its process id once POST is done."""
    handle, log = tempfile.mkstemp(prefix="seabios-", suffix=".log", dir=work)
    os.close(handle)
    command = [need_program("qemu-system-i386", "qemu-system-x86"), "-display", "none",
               "-nodefaults", "-machine", "pc", "-m", "32", "-no-reboot",
               "-option-rom", os.path.abspath(rom),
               "-chardev", "file,id=debug,path=" + log,
               "-device", "isa-debugcon,iobase=0x402,chardev=debug"]
    qemu = start_process(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def ended():
        if qemu.poll() is not None:
            return True
        if not os.path.exists(log):
            return False
        with open(log, "rb") as got:
            return POST_DONE in got.read().decode("latin-1")

    try:
        wait_for(ended, "SeaBIOS to end its POST (%r in %s)" % (POST_DONE, log), 0.05)
    finally:
        if qemu.poll() is None:
            os.kill(qemu.pid, signal.SIGKILL)
        errors = qemu.communicate()[1].decode(errors="replace")
    with open(log, "rb") as got:
        text = got.read().decode("latin-1")
    os.remove(log)
    if POST_DONE not in text:
        raise RuntimeError("QEMU ended before SeaBIOS finished POST; it said: %s\n%s"
                           % (errors, text[-2000:]))
    return text


def expect_seabios(report, what, rom, work, runs=True):
    """What SeaBIOS makes of ROM: it runs it and reports no bad checksum,
    or (runs False) the other way round."""
    text = boot(rom, work)
    report.expect("SeaBIOS on %s: (ran it, reported a bad checksum)" % what,
                  (OWN_LINE in text, BAD_CHECKSUM in text), (runs, not runs))


def copy_example(work, name):
    destination = os.path.join(work, name)
    shutil.copytree(EXAMPLE, destination)
    return destination


def unrepaired_rom(work):
    """The example ROM as linked, before its checksum is made: make hello.bin
    in a copy of the example, as a user builds it."""
    source = copy_example(work, "unrepaired")
    run_process(["make", "-s", "hello.bin"], source, stdout=None, check=True)
    return files.read(os.path.join(source, "hello.bin"))


def unrepaired_in_folder(work, prefix):
    """The unrepaired ROM as HELLO.ROM in a fresh folder: its bytes, the
    folder and the path."""
    before = unrepaired_rom(work)
    directory = tempfile.mkdtemp(prefix=prefix, dir=work)
    rom = os.path.join(directory, "HELLO.ROM")
    files.write(rom, before, old=False)
    return before, directory, rom


def check_repaired_bytes(report, what, before, after):
    """The repair as the table checks it: the same length, only the last
    byte changed, the sum 0."""
    report.expect(what + ": its length, all but its last byte, its sum",
                  (len(after), after[:-1] == before[:-1], sum(after) % 256),
                  (len(before), True, 0))


def check_boot(report, runner, work):
    """The four steps: SeaBIOS refuses the unrepaired ROM, the build repairs
    it (status 1, the last byte only), SeaBIOS runs it, and a second run of
    the build leaves it alone (status 0, not written)."""
    before, directory, rom = unrepaired_in_folder(work, "boot-")
    expect_seabios(report, "the unrepaired ROM", rom, work, runs=False)
    report.expect("the build repairs it: output, status",
                  runner.run(directory, cases.Run(["HELLO.ROM"])),
                  (runner.expected_output([cases.WRONG]), 1))
    after = files.read(rom)
    check_repaired_bytes(report, "the repaired ROM", before, after)
    expect_seabios(report, "the repaired ROM", rom, work)
    written = os.stat(rom).st_mtime_ns
    report.expect("a second run: output, status",
                  runner.run(directory, cases.Run(["HELLO.ROM"])),
                  (runner.expected_output([cases.ALREADY]), 0))
    report.expect("after the second run, the bytes and the time",
                  (files.read(rom), os.stat(rom).st_mtime_ns), (after, written))


def quillfen_command(runner):
    """The program as a recipe names it: under its emulator, where it has one."""
    return " ".join(shlex.quote(word) for word in runner.shell_command())


def missing_image_program(runner, work):
    """A stand-in for quillfen that gives it an image that does not exist,
    whatever the recipe passes, and records the status it ended with."""
    script = os.path.join(work, "missing-image")
    with open(script, "w") as out:
        out.write("#!/bin/sh\n%s NOFILE.ROM\nstatus=$?\necho $status > %s.status\nexit $status\n"
                  % (quillfen_command(runner), script))
    os.chmod(script, 0o755)
    return script


def recipe_status(script):
    return int(files.read(script + ".status"))


def run_build(command, cwd, env=None):
    done = run_process(command, cwd, env=env, stderr=subprocess.STDOUT)
    print("$ %s\n%s" % (" ".join(command), done.stdout.decode(errors="replace")))
    return done.returncode


def check_make(report, runner, work):
    """make with QUILLFEN set to the build: hello.rom is the repaired image
    and SeaBIOS runs it; with an image that does not exist, make fails and
    no hello.rom is left."""
    before = unrepaired_rom(work)
    source = copy_example(work, "make")
    status = run_build(["make", "QUILLFEN=" + quillfen_command(runner)], source, runner.env)
    rom = os.path.join(source, "hello.rom")
    report.expect("make's status, and hello.rom", (status, os.path.exists(rom)), (0, True))
    if os.path.exists(rom):
        report.expect("hello.rom is the linked image, repaired", files.read(rom),
                      cases.repaired(before))
        expect_seabios(report, "the hello.rom that make built", rom, work)
    failing = copy_example(work, "make-missing")
    script = missing_image_program(runner, work)
    status = run_build(["make", "QUILLFEN=" + script], failing, runner.env)
    report.expect("with an image that does not exist: make fails, quillfen's status 3, "
                  "no hello.rom", (status != 0, recipe_status(script),
                                   os.path.exists(os.path.join(failing, "hello.rom"))),
                  (True, 3, False))


def cmake_build(work, name, program):
    """The example built by CMake with QUILLFEN as the program; make's status
    and the hello.rom it left, or None."""
    source = copy_example(work, name)
    tree = os.path.join(source, "build")
    status = run_build(["cmake", "-S", source, "-B", tree, "-DQUILLFEN=" + program], source)
    status = status or run_build(["cmake", "--build", tree], source)
    rom = os.path.join(tree, "hello.rom")
    return status, files.read(rom) if os.path.exists(rom) else None, rom


def check_cmake(report, runner, work):
    """The example as a CMake project, QUILLFEN the build: the post-build
    step leaves the image as linked (seen with `true` as QUILLFEN) repaired,
    and SeaBIOS runs it; with an image that does not exist the build fails
    and no hello.rom is left."""
    status, before, _ = cmake_build(work, "cmake-unrepaired", shutil.which("true"))
    report.expect("built with true as QUILLFEN: status, an image", (status, before is None),
                  (0, False))
    status, after, rom = cmake_build(work, "cmake", quillfen_command(runner))
    report.expect("cmake --build: status, an image", (status, after is None), (0, False))
    if before and after:
        check_repaired_bytes(report, "the hello.rom that CMake built", before, after)
        report.expect("its signature", after[:2], b"\x55\xaa")
        expect_seabios(report, "the hello.rom that CMake built", rom, work)
    script = missing_image_program(runner, work)
    status, left, _ = cmake_build(work, "cmake-missing", script)
    report.expect("with an image that does not exist: the build fails, quillfen's status 3, "
                  "no hello.rom", (status != 0, recipe_status(script), left), (True, 3, None))


def check_mkrom(report, runner, work):
    """MKROM.BAT repairs an image built beforehand and leaves quillfen's
    status to its caller: 1, then 3 for an image that does not exist, which
    it reports as a failure. It runs from the build's shell as another
    batch file calls it, QUILLFEN set to the build's program; what it says
    is read from the console, since DOS cannot redirect a CALL's output."""
    before, directory, rom = unrepaired_in_folder(work, "mkrom-")
    lines = [runner.set_line("QUILLFEN", runner.shell_program())]
    for number, image in enumerate(["HELLO.ROM", "NOFILE.ROM"]):
        lines += [runner.call_line("MKROM.BAT", [image])] + runner.status_lines("R%d.ST" % number)
    said, found = runner.screen(directory, lines, [os.path.join(EXAMPLE, "MKROM.BAT")])
    statuses = [runner.read_status(found, "R%d.ST" % number) for number in range(2)]
    for line in said:
        if line:
            print("said: %r" % line)
    report.expect("MKROM HELLO.ROM, then MKROM NOFILE.ROM: the statuses", statuses, [1, 3])
    report.check("MKROM HELLO.ROM said \"HELLO.ROM is ready\"", "HELLO.ROM is ready" in said,
                 said, "HELLO.ROM is ready")
    report.check("MKROM NOFILE.ROM said the failure",
                 "quillfen could not make NOFILE.ROM correct" in said, said,
                 "quillfen could not make NOFILE.ROM correct")
    report.expect("the image MKROM repaired", files.read(rom), cases.repaired(before))
    report.expect("nothing created", os.listdir(directory), ["HELLO.ROM"])
    expect_seabios(report, "the image MKROM repaired", rom, work)


def check_debian_roms(report, runner, work):
    """Images nobody here wrote, made by Debian's builds of SeaVGABIOS and
    iPXE, all of which SeaBIOS runs: each is already correct, status 0, its
    bytes and time unchanged. All of them, on every build: how many there
    are is the packages' versions' to say, so the check asks for 20 or more
    and prints how many it found."""
    found = sorted(path for pattern in DEBIAN_ROMS for path in glob.glob(pattern))
    print("%d option ROMs, %d bytes" % (len(found), sum(map(os.path.getsize, found))))
    directory = tempfile.mkdtemp(prefix="debian-roms-", dir=work)
    names = ["ROM%02d.BIN" % number for number in range(len(found))]  # 8.3, for DOS
    for path, name in zip(found, names):
        shutil.copyfile(path, os.path.join(directory, name))
        os.utime(os.path.join(directory, name), ns=(files.OLD_TIME, files.OLD_TIME))
    got = runner.run_batch(directory, [cases.Run([name]) for name in names])
    report.check("every option ROM of seabios and ipxe-qemu found", len(found) >= 20,
                 len(found), "20 or more")
    for path, name, outcome in zip(found, names, got):
        image = os.path.join(directory, name)
        report.expect("%s: output and status; bytes and time unchanged" % path,
                      (outcome, files.read(image) == files.read(path),
                       os.stat(image).st_mtime_ns),
                      ((runner.expected_output([cases.ALREADY]), 0), True, files.OLD_TIME))


CHECKS = {"boot": check_boot, "make": check_make, "cmake": check_cmake, "mkrom": check_mkrom,
          "debian-roms": check_debian_roms}


def main():
    options = runner_parser(__doc__)
    options.add_argument("check", choices=sorted(CHECKS))
    options = options.parse_args()
    run_checks(CHECKS[options.check], runners.make(options), work=options.work,
               prefix="firmware-%s-" % options.check)


if __name__ == "__main__":
    main()
