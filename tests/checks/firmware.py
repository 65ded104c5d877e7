#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Real firmware judges the images: SeaBIOS, booted by QEMU, runs an option
ROM only if its bytes sum to zero, and says so in its debug log.

  python3 -m checks.firmware CHECK RUNNER-OPTIONS --work DIR [--cmake CMAKE
      --build-tree TREE]
  boot          the example ROM (examples/option-rom), before and after the
                build repairs it
  make          the example's Makefile, quillfen as QUILLFEN
  cmake         the example's CMake project (a POSIX build), with Ninja and
                with Unix Makefiles, against the CMake package that cmake
                --install of TREE puts in a prefix; and, where no package or
                no program is found, configure's failure
  mkrom         the example's MKROM.BAT, from the build's shell (COMMAND.COM
                under DOSBox, cmd under Wine)
  debian-roms   the option ROMs of Debian's seabios and ipxe-qemu packages,
                all already correct

Every recipe is also given an image that does not exist
(status 3): the build step must fail and leave no .rom behind. SeaBIOS's log
lines that these checks key on are BAD_CHECKSUM, the ROM's own line (OWN_LINE)
and POST_DONE."""

import collections
import glob
import os
import re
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


def check_boot(report, runner, options, work):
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
    """(status, output) of a build command, which the log shows."""
    done = run_process(command, cwd, env=env, stderr=subprocess.STDOUT)
    said = done.stdout.decode(errors="replace")
    print("$ %s\n%s" % (" ".join(shlex.quote(word) for word in command), said))
    return done.returncode, said


def check_make(report, runner, options, work):
    """make with QUILLFEN set to the build: hello.rom is the repaired image
    and SeaBIOS runs it; with an image that does not exist, make fails and
    no hello.rom is left."""
    before = unrepaired_rom(work)
    source = copy_example(work, "make")
    status, _ = run_build(["make", "QUILLFEN=" + quillfen_command(runner)], source, runner.env)
    rom = os.path.join(source, "hello.rom")
    report.expect("make's status, and hello.rom", (status, os.path.exists(rom)), (0, True))
    if os.path.exists(rom):
        report.expect("hello.rom is the linked image, repaired", files.read(rom),
                      cases.repaired(before))
        expect_seabios(report, "the hello.rom that make built", rom, work)
    failing = copy_example(work, "make-missing")
    script = missing_image_program(runner, work)
    status, _ = run_build(["make", "QUILLFEN=" + script], failing, runner.env)
    report.expect("with an image that does not exist: make fails, quillfen's status 3, "
                  "no hello.rom", (status != 0, recipe_status(script),
                                   os.path.exists(os.path.join(failing, "hello.rom"))),
                  (True, 3, False))


# The generators a CMake user builds the example with; the Debian package
# whose program each needs.
GENERATORS = {"Ninja": ("ninja", "ninja-build"), "Unix Makefiles": ("make", "make")}
# What the example's CMakeLists.txt says where quillfen's package is not found.
NOT_INSTALLED = "install the package quillfen"
# The file of the CMake package that find_package reads.
PACKAGE_CONFIG = os.path.join("share", "cmake", "Quillfen", "QuillfenConfig.cmake")


# What a CMake build of the example gave: configure's status, the package
# it found (its Quillfen_DIR), the build's status (None where configure
# failed), what both said, and the hello.rom it left (None for none) with its path.
CMakeBuild = collections.namedtuple("CMakeBuild", "configured found built said rom path")


def cmake_example(cmake, work, name, generator, prefix=None, configure=()):
    """The example configured and built by CMake with GENERATOR in a folder
    of that NAME (which has blanks, as a user's may), quillfen's package
    looked for where CMake looks, and first under PREFIX."""
    source = copy_example(work, name)
    tree = os.path.join(source, "build tree")
    command = [cmake, "-S", source, "-B", tree, "-G", generator] + list(configure)
    if prefix:
        command.append("-DCMAKE_PREFIX_PATH=" + prefix)
    configured, said = run_build(command, source)
    found = built = None
    if configured == 0:
        cache = files.read(os.path.join(tree, "CMakeCache.txt")).decode()
        found = (re.findall(r"^Quillfen_DIR:PATH=(.*)$", cache, re.M) + [None])[0]
        built, more = run_build([cmake, "--build", tree], source)
        said += more
    rom = os.path.join(tree, "hello.rom")
    return CMakeBuild(configured, found, built, said,
                      files.read(rom) if os.path.exists(rom) else None, rom)


def check_example_with_package(report, cmake, work, what, prefix, package):
    """The example built with each generator against quillfen's CMake
    package in PACKAGE (its folder), which CMake finds (first under PREFIX,
    where given): quillfen runs after the link and says it repaired the
    image, and SeaBIOS runs the image."""
    for generator, (program, debian) in sorted(GENERATORS.items()):
        need_program(program, debian)
        name = "%s %s" % (what, generator)
        done = cmake_example(cmake, work, name, generator, prefix)
        report.expect("%s: configure's status, the package it found, the build's status"
                      % name, (done.configured, done.found, done.built), (0, package, 0))
        report.check("%s: the build's output has quillfen's line" % name,
                     cases.WRONG in done.said, done.said[-500:], cases.WRONG)
        if done.rom:
            report.expect("%s: hello.rom's signature and sum" % name,
                          (done.rom[:2], sum(done.rom) % 256), (b"\x55\xaa", 0))
            expect_seabios(report, "the hello.rom of " + name, done.path, work)


def stand_in_prefix(installed, work, name, script):
    """A copy of the install prefix whose bin/quillfen is the sh SCRIPT."""
    prefix = os.path.join(work, name)
    shutil.copytree(installed, prefix, symlinks=True)
    program = os.path.join(prefix, "bin", "quillfen")
    with open(program, "w") as out:
        out.write("#!/bin/sh\n" + script)
    os.chmod(program, 0o755)
    return prefix


def check_cmake(report, runner, options, work):
    """The example as a CMake project, against the package that cmake
    --install of the build tree puts in a prefix (its path with blanks), with
    each generator: the post-build step leaves the image as linked (seen with
    a quillfen that does nothing) repaired, and SeaBIOS runs it; with a
    quillfen that is given an image that does not exist the build fails and
    no hello.rom is left; and where no package can be found, configure fails
    naming the package to install."""
    prefix = os.path.join(work, "quillfen prefix")
    done = run_process([options.cmake, "--install", options.build_tree, "--prefix", prefix],
                       stderr=subprocess.STDOUT)
    print(done.stdout.decode(errors="replace"))
    report.expect("cmake --install of the build tree: its status, its program",
                  (done.returncode, files.read(os.path.join(prefix, "bin", "quillfen"))),
                  (0, files.read(runner.program)))
    package = os.path.dirname(os.path.join(prefix, PACKAGE_CONFIG))
    unchanging = stand_in_prefix(prefix, work, "unchanging prefix", "exit 0\n")
    script = missing_image_program(runner, work)
    failing = stand_in_prefix(prefix, work, "failing prefix", "exec %s\n" % shlex.quote(script))
    for generator, (program, debian) in sorted(GENERATORS.items()):
        need_program(program, debian)
        linked = cmake_example(options.cmake, work, "unrepaired " + generator, generator,
                               unchanging)
        repaired = cmake_example(options.cmake, work, "cmake " + generator, generator, prefix)
        report.expect("%s: configure's status, the package it found, the build's status"
                      % generator, (repaired.configured, repaired.found, repaired.built),
                      (0, package, 0))
        report.check("%s: the build's output has quillfen's line" % generator,
                     cases.WRONG in repaired.said, repaired.said[-500:], cases.WRONG)
        before, after, rom = linked.rom, repaired.rom, repaired.path
        report.expect("%s: an image as linked, and one repaired" % generator,
                      (before is None, after is None), (False, False))
        if before and after:
            check_repaired_bytes(report, "the hello.rom of " + generator, before, after)
            report.expect("its signature", after[:2], b"\x55\xaa")
            expect_seabios(report, "the hello.rom of " + generator, rom, work)
        left = cmake_example(options.cmake, work, "missing " + generator, generator, failing)
        report.expect("%s, with an image that does not exist: configure's status, the build "
                      "fails, quillfen's status 3, no hello.rom" % generator,
                      (left.configured, left.built != 0, recipe_status(script), left.rom),
                      (0, True, 3, None))
    # No package where CMake looks: every search is re-rooted in an empty
    # folder, as a toolchain's sysroot would be, so that a quillfen that
    # this machine has installed is not found either.
    empty = tempfile.mkdtemp(prefix="no-package-", dir=work)
    none = cmake_example(options.cmake, work, "not installed", "Unix Makefiles", prefix,
                         ["-DCMAKE_FIND_ROOT_PATH=" + empty,
                          "-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY"])
    # The package left where it was and the program gone from beside it, as
    # a half-removed archive leaves them: the package is not found either.
    gone = os.path.join(work, "prefix without its program")
    shutil.copytree(prefix, gone, symlinks=True)
    os.remove(os.path.join(gone, "bin", "quillfen"))
    without = cmake_example(options.cmake, work, "program gone", "Unix Makefiles", gone)
    for what, done, words in (
            ("with no package to be found", none, [NOT_INSTALLED]),
            ("with the package but not its program", without,
             ["the program quillfen is not where its CMake package", NOT_INSTALLED])):
        said = " ".join(done.said.split())
        report.check("%s: configure fails, naming the package to install" % what,
                     done.configured != 0 and all(word in said for word in words),
                     (done.configured, done.said[-900:]), "a status not 0, and %s" % words)


def check_mkrom(report, runner, options, work):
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
    if options.runner == "wine":
        check_mkrom_quoted(report, runner, work, before)


# MKROM under Windows' cmd with a path that has a blank, quoted: what the
# image is before the run, and the status that the run's caller sees, by
# %ERRORLEVEL% and by IF ERRORLEVEL.
QUOTED_RUNS = [("my rom.bin", "unrepaired", 1), ("my rom.bin", "correct", 0),
               ("no rom.bin", "missing", 3)]


def check_mkrom_quoted(report, runner, work, before):
    """Under cmd, MKROM "my rom.bin" repairs the image (status 1), then
    leaves it alone (status 0), and MKROM "no rom.bin" fails (status 3):
    the caller's IF ERRORLEVEL 1 and IF ERRORLEVEL 2 after each see the
    status as %ERRORLEVEL% does; and a CALL of it leaves no QUILLFEN in the
    caller's environment."""
    directory = tempfile.mkdtemp(prefix="mkrom-quoted-", dir=work)
    image = os.path.join(directory, "my rom.bin")
    files.write(image, before, old=False)
    lines = [runner.set_line("QUILLFEN", runner.shell_program())]
    for number, (name, _, _) in enumerate(QUOTED_RUNS):
        # cmd /c takes off the first quote and the last, so the whole line
        # is quoted once more, as a user of cmd quotes it.
        lines.append('cmd /c "%s "%s""' % (runner.out("MKROM.BAT"), name))
        lines += ["IF ERRORLEVEL %d echo seen > %s"
                  % (level, runner.out("IF%d-%d.ST" % (number, level))) for level in (2, 1)]
        lines += runner.status_lines("Q%d.ST" % number)
    # Called in the caller's own cmd, with no QUILLFEN of the caller's: MKROM
    # sets its own, and the caller still has none afterwards.
    lines += ["SET QUILLFEN=", "CALL %s \"no rom.bin\"" % runner.out("MKROM.BAT"),
              "IF DEFINED QUILLFEN echo %%QUILLFEN%%> %s" % runner.out("LEAKED.ST")]
    said, found = runner.screen(directory, lines, [os.path.join(EXAMPLE, "MKROM.BAT")])
    for line in said:
        if line:
            print("said: %r" % line)
    report.expect("the QUILLFEN that MKROM, called, left in its caller's environment",
                  found.get("LEAKED.ST"), None)
    for number, (name, what, status) in enumerate(QUOTED_RUNS):
        seen = [level for level in (1, 2) if "IF%d-%d.ST" % (number, level) in found]
        report.expect("MKROM \"%s\", the image %s: its status, and the levels that IF "
                      "ERRORLEVEL after it sees" % (name, what),
                      (runner.read_status(found, "Q%d.ST" % number), seen),
                      (status, [level for level in (1, 2) if status >= level]))
    # Wine's cmd says this of a line it cannot parse, and goes on where
    # Windows' cmd stops.
    report.expect("lines of cmd's \"Syntax error\"", [line for line in said
                                                        if "Syntax error" in line], [])
    for words in ('"my rom.bin" is ready', 'quillfen could not make "no rom.bin" correct'):
        report.check("MKROM said %s" % words, words in said, said, words)
    report.expect("\"my rom.bin\", after MKROM", files.read(image), cases.repaired(before))
    report.expect("nothing created", os.listdir(directory), ["my rom.bin"])
    expect_seabios(report, "the image MKROM repaired", image, work)


def check_debian_roms(report, runner, options, work):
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
    options.add_argument("--cmake", default="cmake", help="the cmake that builds the example")
    options.add_argument("--build-tree", help="the build tree whose package the cmake check "
                         "installs")
    options = options.parse_args()
    run_checks(CHECKS[options.check], runners.make(options), options, work=options.work,
               prefix="firmware-%s-" % options.check)


if __name__ == "__main__":
    main()
