#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Debian package, judged by Debian's own tools:

  python3 -m checks.debian_package version --source TREE --version VERSION
      debian/changelog's upstream version is project(VERSION), which CMake
      passes as VERSION
  python3 -m checks.debian_package package --source TREE --work DIR
      builds, checks, installs and removes it
  python3 -m checks.debian_package cross --arch ARCH --emulator ... --elf-header CLASS
      BYTE-ORDER MACHINE --source TREE --work DIR --native DIR
      cross-builds it for ARCH, checks it against the package of this machine
      (in --native, made by package) and what readelf -h says of its program
      (as the architecture's toolchain file has it), and runs its program
      through the emulator
  python3 -m checks.debian_package build-deps --arch ARCH --source TREE [--install]
      [--debian-package no]
      apt-get build-dep -a ARCH -P cross,nocheck and ARCH's libc-dev and
      libstdc++-dev, simulated: nothing to remove, no foreign build tool,
      nothing left to install (with --install: installs them); with
      --debian-package no: ARCH's libc-dev cannot be installed here
  python3 -m checks.debian_package source --source TREE --work DIR
      the source package, from the orig tarball, judged by lintian; dpkg-source -x
      of its .dsc builds the same .deb

package copies the source tree's files (git ls-files) to WORK, builds there
with dpkg-buildpackage -us -uc -b (which runs the build's own tests), runs
lintian --fail-on error,warning on the .changes and the .deb, installs the
.deb with apt-get, runs quillfen from the PATH on an image whose checksum is
wrong (status 1, then 0), builds the example option ROM with CMake (Ninja
and Unix Makefiles) against the CMake package it installed and boots it in
SeaBIOS, finds its manual with man -w, removes it with
apt-get and checks that none of its files is left. It installs and removes
a system package, so it runs as root (or with sudo -n); what another run of
the tests on this machine does to the same package waits for it."""

import contextlib
import fcntl
import os
import re
import shutil
import subprocess

import runners
from checks import firmware
from harness import files, packaged
from harness.processes import run_process, run_streamed
from harness.report import Missing, parser, run_checks

PATH = "/usr/bin:/bin"  # the system's programs, not /usr/local's
# dpkg's own lock is waited for by every apt-get here as by scripts/test's,
# for as long as scripts/apt-lock.conf says; the package itself, which two
# runs would install and remove under each other, is held by a lock of the
# tests' own from its install to its removal.
APT_LOCK = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "scripts", "apt-lock.conf")
APT = ["apt-get", "-c", APT_LOCK]
PACKAGE_LOCK = "/run/lock/quillfen-tests-package.lock"


def run(command, cwd=None, stdout=None, **options):
    """The command run, as the log shows it."""
    print("$ " + " ".join(command), flush=True)
    return run_process(command, cwd, stdout=stdout, **options)


def streamed(command, cwd=None, **options):
    """A long command run, as the log shows it, its output going to the log
    as it comes and kept (harness.processes.run_streamed)."""
    print("$ " + " ".join(command), flush=True)
    return run_streamed(command, cwd, **options)


def as_root(command):
    """The command as root, through sudo -n where this is not root; Missing
    where neither can be had, before anything is built."""
    if os.geteuid() == 0:
        return command
    if not shutil.which("sudo") or subprocess.run(
            ["sudo", "-n", "true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode != 0:
        raise Missing("installing and removing the package needs root, or sudo without a "
                      "password (sudo -n)")
    return ["sudo", "-n"] + command


def version(report, options):
    changelog = open(os.path.join(options.source, "debian", "changelog")).readline()
    debian = re.match(r"quillfen \(([^)]+)\)", changelog).group(1)
    upstream = debian.split(":", 1)[-1].rsplit("-", 1)[0]  # no epoch, no revision
    report.expect("debian/changelog's upstream version (%s) is project(VERSION)" % debian,
                  upstream, options.version)


def copy_tree(source, tree):
    """The source tree's committed files (git ls-files), as a clean tree."""
    shutil.rmtree(tree, ignore_errors=True)
    names = subprocess.run(["git", "ls-files", "-z"], cwd=source, check=True,
                           stdout=subprocess.PIPE).stdout.decode().split("\0")
    for name in filter(None, names):
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(tree, name))


def build(report, what, tree, arguments, env=None):
    """dpkg-buildpackage with the arguments in the tree; its log."""
    built = streamed(["dpkg-buildpackage"] + arguments, cwd=tree, env=env, text=True)
    log = built.stdout
    report.expect("%s: dpkg-buildpackage %s, its status" % (what, " ".join(arguments)),
                  built.returncode, 0)
    return built.returncode == 0, log


def found(directory, pattern):
    names = [name for name in sorted(os.listdir(directory)) if re.fullmatch(pattern, name)]
    return os.path.join(directory, names[0]) if len(names) == 1 else None


def lintian(report, paths):
    """lintian's own words: no tag of severity error or warning."""
    checked = streamed(["lintian", "--fail-on", "error,warning", "--display-info"] + paths)
    if not checked.stdout:
        print("(lintian said nothing)")
    report.expect("lintian --fail-on error,warning on %s: its status"
                  % ", ".join(map(os.path.basename, paths)), checked.returncode, 0)


def contents(deb):
    """The paths a .deb holds, from dpkg-deb -c."""
    listing = run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE, text=True, check=True).stdout
    return sorted(line.split()[-1] for line in listing.splitlines())


@contextlib.contextmanager
def package_held():
    """The tests' lock on the installed package, waited for; it goes when
    this process does, however it ends. Whoever made the file, anyone may
    open it for reading, which is all a lock needs (a file of another
    user's in /run/lock may not be opened to be made)."""
    try:
        lock = os.open(PACKAGE_LOCK, os.O_RDONLY)
    except FileNotFoundError:
        lock = os.open(PACKAGE_LOCK, os.O_RDONLY | os.O_CREAT, 0o644)
    try:
        print("waiting for %s, which another run of the tests may hold" % PACKAGE_LOCK,
              flush=True)
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield
    finally:
        os.close(lock)


def package(report, options):
    as_root(["true"])
    work = options.work
    tree = os.path.join(work, "quillfen")
    shutil.rmtree(work, ignore_errors=True)
    copy_tree(options.source, tree)
    built, log = build(report, "the package", tree, ["-us", "-uc", "-b"])
    tests = re.findall(r"^\d+% tests passed.*$", log, re.M)
    report.check("its tests ran in the build and passed", len(tests) == 1
                 and " 0 tests failed" in tests[0], tests, "one summary, 0 tests failed")
    deb, changes = found(work, r"quillfen_.*\.deb"), found(work, r".*\.changes")
    if not built or not deb:
        return
    for name in sorted(os.listdir(work)):
        if name.endswith((".deb", ".changes", ".buildinfo")):
            print("%s: %d bytes" % (name, os.path.getsize(os.path.join(work, name))))
    lintian(report, [changes, deb])
    with package_held():
        installed(report, deb, work)


def installed(report, deb, work):
    """The package installed, its program run from the PATH, its manual
    found, and the package removed."""
    done = run(as_root(APT + ["install", "-y", "-q", "--reinstall", deb]),
               env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    report.expect("apt-get installs it: its status", done.returncode, 0)
    listed = run(["dpkg", "-L", "quillfen"], stdout=subprocess.PIPE, text=True).stdout.split()
    report.expect("quillfen found on the PATH", shutil.which("quillfen", path=PATH),
                  "/usr/bin/quillfen")
    if done.returncode == 0:
        packaged.check_program(report, "/usr/bin/quillfen",
                               runners.for_program("posix", "/usr/bin/quillfen"), work)
        # A firmware build's CMake finds the package's CMake package where
        # it looks on its own, and the example built with it boots.
        cmake = shutil.which("cmake", path=PATH)
        if not cmake:
            raise Missing("there is no cmake in %s (Debian: cmake)" % PATH)
        firmware.check_example_with_package(report, cmake, work, "the Debian package's", None,
                                            "/usr/share/cmake/Quillfen")
    manual = run(["man", "-w", "quillfen"], env=dict(os.environ, PATH=PATH),
                 stdout=subprocess.PIPE, text=True)
    report.check("man -w finds its manual among the package's files", manual.returncode == 0
                 and manual.stdout.strip() in listed, manual.stdout.strip(), "a file of dpkg -L")
    remove(report, listed)


def remove(report, listed):
    """apt-get remove, and none of the package's files left."""
    removed = run(as_root(APT + ["remove", "-y", "-q", "quillfen"]),
                  env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    status = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "quillfen"],
                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
    left = [path for path in listed if os.path.lexists(path) and not os.path.isdir(path)] + [
        path for path in ["/usr/share/doc/quillfen"] if os.path.lexists(path)]
    report.expect("apt-get remove: its status, the package's state, the files it had left",
                  (removed.returncode, status[:1] == "i", len(listed) > 5, left),
                  (0, False, True, []))


def native_architecture():
    return run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
               text=True).stdout.strip()


def elf_header(program):
    said = run(["readelf", "-h", program], stdout=subprocess.PIPE, text=True, check=True).stdout
    fields = dict(re.findall(r"^\s+(Class|Data|Machine):\s+(.*?)\s*$", said, re.M))
    return (fields.get("Class"), fields.get("Data", "").split(", ")[-1], fields.get("Machine"))


def cross(report, options):
    work, arch = options.work, options.arch
    tree = os.path.join(work, "quillfen")
    shutil.rmtree(work, ignore_errors=True)
    copy_tree(options.source, tree)
    built, _ = build(report, "the %s package" % arch, tree,
                     ["-a", arch, "-Pcross,nocheck", "-us", "-uc", "-b"])
    deb = found(work, r"quillfen_.*_%s\.deb" % arch)
    native = found(options.native, r"quillfen_.*_%s\.deb" % native_architecture())
    if not report.expect("the %s .deb, and this machine's to compare it with" % arch,
                         (built, deb is not None, native is not None), (True, True, True)):
        return
    lintian(report, [deb])
    report.expect("its files are those of %s" % os.path.basename(native), contents(deb),
                  contents(native))
    unpacked = os.path.join(work, "unpacked")
    run(["dpkg-deb", "-x", deb, unpacked], check=True)
    program = os.path.join(unpacked, "usr", "bin", "quillfen")
    report.expect("readelf -h of its usr/bin/quillfen: class, byte order, machine",
                  elf_header(program), tuple(options.elf_header))
    packaged.check_program(report, "its program, run by %s" % " ".join(options.emulator),
                           runners.for_program("posix", program, emulator=options.emulator),
                           work)


def foreign_tools(plan, arch):
    """The packages of ARCH that the plan would install and that are not
    libraries: a build tool replaced by one this machine cannot run."""
    return [name for name in re.findall(r"^Inst (\S+):%s " % arch, plan, re.M)
            if not re.match(r"(lib|linux-libc-dev$|gcc-\d+-base$)", name)]


def plans(arch):
    """What a cross build for ARCH needs installed, as apt-get commands: the
    package's Build-Depends, and the architecture's C and C++ libraries for
    building against, through multiarch (what sbuild --host adds)."""
    return [["apt-get", "build-dep", "-a", arch, "-P", "cross,nocheck", "./"],
            ["apt-get", "satisfy", "libc-dev:%s, libstdc++-dev:%s" % (arch, arch)]]


def simulate(command, source):
    simulated = run(command + ["-s"], cwd=source, stdout=subprocess.PIPE,
                    stderr=subprocess.STDOUT, text=True)
    print(simulated.stdout[-3000:])
    return simulated.returncode, simulated.stdout


def build_deps(report, options):
    """For an architecture whose package is cross-built here: every plan can
    be installed, removing nothing and bringing no foreign build tool (and,
    without --install, nothing is left to install). For one whose package is
    not: the reason its toolchain file gives still holds, since its C
    library cannot be installed beside this machine's."""
    commands = plans(options.arch)
    if options.debian_package == "no":
        status, plan = simulate(commands[1], options.source)
        report.check("%s -s cannot be met, as the toolchain file says" % " ".join(commands[1]),
                     status != 0, plan.strip().splitlines()[-2:],
                     "a failure: once it can be met, set debian_package yes in the "
                     "toolchain file, and cross-build the package")
        return
    for command in commands:
        status, plan = simulate(command, options.source)
        report.expect("%s -s: its status" % " ".join(command), status, 0)
        report.expect("packages it would remove", re.findall(r"^Remv (\S+)", plan, re.M), [])
        report.expect("build tools it would replace with ones for %s" % options.arch,
                      foreign_tools(plan, options.arch), [])
        if report.failed:
            return
        if options.install:
            done = run(as_root(APT + command[1:] + ["-y", "-q"]),
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                       cwd=options.source)
            report.expect("%s: its status" % " ".join(command), done.returncode, 0)
        else:
            report.expect("packages left to install: they are met",
                          re.findall(r"^Inst (\S+)", plan, re.M), [])


def source_tree(source, work):
    """A fresh WORK holding the commit's orig tarball, and the tree it
    unpacks to with the commit's debian/ beside it: what the source package
    is made from."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    orig = run([os.path.join(source, "scripts", "orig-tarball"), work],
               stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    run(["tar", "xzf", orig, "-C", work], check=True)
    tree = found(work, r"quillfen-[0-9.]+")
    debian = subprocess.run(["git", "archive", "HEAD", "debian"], cwd=source,
                            check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "xf", "-", "-C", tree], input=debian, check=True)
    return tree


def source(report, options):
    """From the commit: the orig tarball, unpacked, with debian/ beside it."""
    work = options.work
    tree = source_tree(options.source, work)
    # The tests ran in the package check; here the bytes are the point.
    env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck")
    built, _ = build(report, "the source package and its binaries", tree, ["-us", "-uc"], env)
    dsc, changes = found(work, r"quillfen_.*\.dsc"), found(work, r"quillfen_.*\.changes")
    deb = found(work, r"quillfen_.*\.deb")
    if not report.expect("a .dsc, a .changes and a .deb", (built, bool(dsc), bool(changes),
                                                            bool(deb)), (True,) * 4):
        return
    for name in sorted(os.listdir(work)):
        if os.path.isfile(os.path.join(work, name)):
            print("%s: %d bytes" % (name, os.path.getsize(os.path.join(work, name))))
    lintian(report, [changes, dsc])
    again = os.path.join(work, "from-dsc")
    os.makedirs(again)
    run(["dpkg-source", "-x", dsc, os.path.join(again, "quillfen")], check=True,
        stdout=subprocess.PIPE)
    built, _ = build(report, "the tree dpkg-source -x unpacked", os.path.join(again, "quillfen"),
                     ["-us", "-uc", "-b"], env)
    rebuilt = found(again, r"quillfen_.*\.deb")
    report.expect("the .deb built from the .dsc is the same bytes",
                  files.read(rebuilt) if rebuilt else None, files.read(deb))


CHECKS = {"version": version, "package": package, "cross": cross, "build-deps": build_deps,
          "source": source}


def main():
    options = parser(__doc__)
    options.add_argument("check", choices=sorted(CHECKS))
    options.add_argument("--source", required=True, type=os.path.abspath)
    options.add_argument("--work", type=os.path.abspath)
    options.add_argument("--native", type=os.path.abspath,
                         help="where the package check left this machine's package")
    options.add_argument("--arch")
    options.add_argument("--version", help="project(VERSION), as CMake has it")
    options.add_argument("--emulator", action="append", default=[])
    options.add_argument("--elf-header", nargs=3, metavar=("CLASS", "BYTE-ORDER", "MACHINE"))
    options.add_argument("--install", action="store_true")
    options.add_argument("--debian-package", choices=["yes", "no"], default="yes",
                         help="whether the package is cross-built for --arch here")
    options = options.parse_args()
    run_checks(CHECKS[options.check], options)


if __name__ == "__main__":
    main()
