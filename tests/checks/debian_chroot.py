#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The package built and tested the way Debian's build daemons and its CI
do it: in a clean bookworm buildd chroot that holds only what the
Build-Depends (or the tests' Depends) bring.

  python3 -m checks.debian_chroot chroot --work DIR
      DIR/bookworm.tar, made once per build tree by mmdebstrap
      --variant=buildd from this machine's apt sources (unshare mode, so
      the chroot's root is no root of this machine), cut just after its
      end marker
  python3 -m checks.debian_chroot sbuild --source TREE --chroot TAR --work DIR
      --native DIR [--without-fuzzer]
      sbuild --chroot-mode=unshare of the commit's source package: it must
      say "Status: successful" with its tests passed; lintian judges its
      .changes; its .deb is the same bytes as this machine's (in --native,
      made by the package check). With --without-fuzzer, libFuzzer's
      archives are removed in the chroot first, as on an architecture whose
      clang has none: the build must still succeed, saying why it has no
      fuzzer.
  python3 -m checks.debian_chroot autopkgtest --source TREE --chroot TAR --work DIR
      --native DIR
      debian/tests run by autopkgtest against this machine's package, in a
      testbed unpacked from the chroot: the package and what its tests
      depend on are installed there, not here

They need mmdebstrap, sbuild, autopkgtest and uidmap, and subordinate ids
for the user (/etc/subuid, /etc/subgid), which scripts/test sees to."""

import glob
import os
import re
import subprocess
import tarfile

from checks import debian_package
from harness import files
from harness.report import Missing, parser, run_checks, skips_allowed

SUITE = "bookworm"
# Where a machine keeps its apt sources, in one-line and deb822 form.
APT_SOURCES = ["/etc/apt/sources.list", "/etc/apt/sources.list.d/*.list",
               "/etc/apt/sources.list.d/*.sources"]
# Every static libFuzzer archive of every clang in the chroot.
FUZZER_ARCHIVES = "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer*"


def check_subordinate_ids():
    """Missing where the user has no subordinate ids to map a chroot onto."""
    user = subprocess.run(["id", "-un"], stdout=subprocess.PIPE, text=True).stdout.strip()
    for table in ("/etc/subuid", "/etc/subgid"):
        lines = open(table).read().split() if os.path.exists(table) else []
        if not any(line.split(":")[0] == user for line in lines):
            raise Missing("%s gives %s no subordinate ids, which an unshare chroot maps its "
                          "users onto (usermod --add-subuids 100000-165535 --add-subgids "
                          "100000-165535 %s)" % (table, user, user))


def apt_sources():
    """This machine's apt source files that say something."""
    found = [path for pattern in APT_SOURCES for path in sorted(glob.glob(pattern))]
    return [path for path in found
            if any(line.strip() and not line.lstrip().startswith("#") for line in open(path))]


def cut_after_end_marker(path):
    """The tar archive at PATH cut just after its end marker (two zero
    blocks). sbuild pipes the chroot's tarball into tar, which stops reading
    at that marker, not at the pipe's end: bytes of padding after it that
    sbuild has not yet written when tar exits, as on a busy machine, end the
    unpacking with a broken pipe ("Fail-Stage: create-session")."""
    remedy = "; remove it, and host.debian_chroot makes it again"
    try:
        with tarfile.open(path, "r:") as archive:
            for _ in archive:
                pass
            end = archive.offset + 2 * tarfile.BLOCKSIZE
    except tarfile.TarError as error:
        raise RuntimeError("%s is no whole tar archive (%s)%s" % (path, error, remedy))
    with open(path, "rb") as tarball:
        tarball.seek(end - 2 * tarfile.BLOCKSIZE)
        if tarball.read(2 * tarfile.BLOCKSIZE) != bytes(2 * tarfile.BLOCKSIZE):
            raise RuntimeError("%s has no end marker after its last member%s" % (path, remedy))
    if os.path.getsize(path) > end:
        os.truncate(path, end)


def chroot(report, options):
    check_subordinate_ids()
    tarball = os.path.join(options.work, SUITE + ".tar")
    if os.path.exists(tarball):
        print("made before: " + tarball)
        cut_after_end_marker(tarball)
        return
    os.makedirs(options.work, exist_ok=True)
    partial = tarball + ".partial"
    # mmdebstrap's own words on success: "I: success in N seconds".
    made = debian_package.streamed(["mmdebstrap", "--variant=buildd", "--mode=unshare",
                                    "--format=tar", SUITE, partial] + apt_sources(), text=True)
    if report.expect("mmdebstrap --variant=buildd %s: its status" % SUITE, made.returncode, 0):
        cut_after_end_marker(partial)
        os.rename(partial, tarball)


def made_chroot(path):
    """The chroot's tarball; Missing where it could not be made."""
    if not os.path.exists(path):
        check_subordinate_ids()
        raise RuntimeError("the buildd chroot %s is missing: host.debian_chroot makes it"
                           % path)
    return path


def summary(log):
    """The lines of sbuild's closing summary, "Key: value"."""
    part = log[log.rfind("| Summary"):]
    return re.findall(r"^[A-Z][A-Za-z-]+: .*$", part, re.M)


def sbuild(report, options):
    chroot_tarball = made_chroot(options.chroot)
    work = os.path.join(options.work, "source")
    tree = debian_package.source_tree(options.source, work)
    debian_package.run(["dpkg-source", "-b", os.path.basename(tree)], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
    dsc = debian_package.found(work, r"quillfen_.*\.dsc")
    out = os.path.join(options.work, "out")
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    # The distribution the changelog names, built in the bookworm chroot.
    distribution = subprocess.run(["dpkg-parsechangelog", "-S", "Distribution"], cwd=tree,
                                  check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    command = ["sbuild", "--chroot-mode=unshare", "--chroot=" + chroot_tarball,
               "-d", distribution,
               "--no-run-lintian", "--no-run-piuparts", "--no-run-autopkgtest"]
    if options.without_fuzzer:
        command.append("--starting-build-commands=rm -fv " + FUZZER_ARCHIVES)
    # The environment of a build daemon, not this one's: sbuild passes on
    # only what it is told, and no skip is forbidden in there.
    built = debian_package.streamed(command + [dsc], cwd=out)
    arch = debian_package.native_architecture()
    # Its log, written where it builds, not its standard output.
    said = built.stdout.decode(errors="replace")
    kept = debian_package.found(out, r"quillfen_[^_]*_%s\.build" % arch)
    log = open(kept, errors="replace").read() if kept else said
    if not kept or built.returncode != 0:
        # What sbuild said beside its log, and the log's end before its
        # summary: where the build, or the chroot's unpacking, stopped.
        print(said[-3000:])
        if kept:
            end = log.rfind("| Summary")
            print((log if end < 0 else log[:end])[-6000:])
    lines = summary(log)
    print("\n".join(lines))
    # sbuild's own words: "Status: successful" in its summary, and CTest's.
    report.expect("sbuild: its status and its summary's Status", (built.returncode,
                  "Status: successful" in lines), (0, True))
    tests = re.findall(r"^\d+% tests passed, \d+ tests failed out of \d+$", log, re.M)
    report.check("the package's tests ran in the chroot and passed",
                 len(tests) == 1 and " 0 tests failed" in tests[0], tests,
                 "one CTest summary, 0 tests failed")
    skipped = re.findall(r"^\S+: SKIPPED: .*$", log, re.M)
    for line in skipped:
        print("in the chroot: " + line)
    if options.without_fuzzer:
        report.check("libFuzzer's archives were removed in the chroot",
                     re.search(r"^removed '.*libclang_rt\.fuzzer", log, re.M) is not None,
                     "no rm -v line", "removed '...libclang_rt.fuzzer...'")
        report.check("configure said why there is no fuzzer, and its test skipped",
                     "The command-tail fuzzer is not built" in log
                     and re.search(r"host\.dos_split_fuzz \.+\*+Skipped", log) is not None,
                     [line for line in log.splitlines() if "fuzz" in line][-4:],
                     "the fuzzer not built, and host.dos_split_fuzz Skipped")
    changes = debian_package.found(out, r"quillfen_.*_%s\.changes" % arch)
    deb = debian_package.found(out, r"quillfen_.*_%s\.deb" % arch)
    native = debian_package.found(options.native, r"quillfen_.*_%s\.deb" % arch)
    if not report.expect("a .changes and a .deb from sbuild, and this machine's .deb",
                         (bool(changes), bool(deb), bool(native)), (True, True, True)):
        return
    debian_package.lintian(report, [changes])
    report.expect("its .deb is the same bytes as the one built on this machine",
                  files.read(deb) == files.read(native), True)


def autopkgtest(report, options):
    chroot_tarball = made_chroot(options.chroot)
    deb = debian_package.found(options.native, r"quillfen_.*_%s\.deb"
                               % debian_package.native_architecture())
    tree = os.path.join(options.work, "quillfen")
    debian_package.copy_tree(options.source, tree)
    # Where no skip is allowed here, none is allowed in the testbed.
    passed_on = [] if skips_allowed() else ["--env=QUILLFEN_NO_SKIPS=1"]
    # A tree is told from a source package's name by its closing slash.
    tested = debian_package.streamed(
        ["autopkgtest", "--setup-commands=apt-get update"] + passed_on
        + [deb, tree + "/", "--", "unshare", "--tarball", chroot_tarball], text=True)
    # autopkgtest's own words: a line "NAME PASS" for each test (with
    # "(superficial)" after a superficial one), status 0 when all passed.
    report.expect("autopkgtest's status", tested.returncode, 0)
    passed = set(re.findall(r"^(\S+)\s+PASS( \(superficial\))?$", tested.stdout, re.M))
    report.expect("the tests it passed (the case table, the manual)", sorted(passed),
                  [("cases", ""), ("manual-page", " (superficial)")])


CHECKS = {"chroot": chroot, "sbuild": sbuild, "autopkgtest": autopkgtest}


def main():
    options = parser(__doc__)
    options.add_argument("check", choices=sorted(CHECKS))
    options.add_argument("--work", required=True, type=os.path.abspath)
    options.add_argument("--source", type=os.path.abspath)
    options.add_argument("--chroot", type=os.path.abspath)
    options.add_argument("--native", type=os.path.abspath,
                         help="where the package check left this machine's package")
    options.add_argument("--without-fuzzer", action="store_true")
    options = options.parse_args()
    run_checks(CHECKS[options.check], options)


if __name__ == "__main__":
    main()
