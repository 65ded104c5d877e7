#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Debian package, judged by Debian's own tools:

  python3 -m checks.debian_package version --source TREE
      debian/changelog's upstream version is project(VERSION)
  python3 -m checks.debian_package package --source TREE --work DIR
      builds, checks, installs and removes it

package copies the source tree's files (git ls-files) to WORK, builds there
with dpkg-buildpackage -us -uc -b (which runs the build's own tests), runs
lintian --fail-on error,warning on the .changes and the .deb, installs the
.deb with apt-get, runs quillfen from the PATH on an image whose checksum is
wrong (status 1, then 0), finds its manual with man -w, removes it with
dpkg -r and checks that none of its files is left. It installs and removes
a system package, so it runs as root (or with sudo -n)."""

import os
import re
import shutil
import subprocess

import cases
import runners
from harness.report import parser, run_checks

PATH = "/usr/bin:/bin"  # the system's programs, not /usr/local's


def run(command, **options):
    print("$ " + " ".join(command), flush=True)
    return subprocess.run(command, stdin=subprocess.DEVNULL, **options)


def as_root(command):
    return command if os.geteuid() == 0 else ["sudo", "-n"] + command


def version(report, options):
    source = options.source
    cmake = open(os.path.join(source, "CMakeLists.txt")).read()
    project = re.search(r"project\(quillfen VERSION ([0-9.]+)", cmake).group(1)
    changelog = open(os.path.join(source, "debian", "changelog")).readline()
    debian = re.match(r"quillfen \(([^)]+)\)", changelog).group(1)
    upstream = debian.rsplit("-", 1)[0]
    report.expect("debian/changelog's upstream version (%s) is project(VERSION)" % debian,
                  upstream, project)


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
    built = run(["dpkg-buildpackage"] + arguments, cwd=tree, stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT, env=env)
    log = built.stdout.decode(errors="replace")
    print("\n".join(log.splitlines()[-15:]))
    report.expect("%s: dpkg-buildpackage %s, its status" % (what, " ".join(arguments)),
                  built.returncode, 0)
    return built.returncode == 0, log


def found(directory, pattern):
    names = [name for name in sorted(os.listdir(directory)) if re.fullmatch(pattern, name)]
    return os.path.join(directory, names[0]) if len(names) == 1 else None


def lintian(report, paths):
    """lintian's own words: no tag of severity error or warning."""
    checked = run(["lintian", "--fail-on", "error,warning", "--display-info"] + paths,
                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    said = checked.stdout.decode(errors="replace")
    print(said or "(lintian said nothing)")
    report.expect("lintian --fail-on error,warning on %s: its status"
                  % ", ".join(map(os.path.basename, paths)), checked.returncode, 0)


def contents(deb):
    """The paths a .deb holds, from dpkg-deb -c."""
    listing = run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE, text=True, check=True).stdout
    return sorted(line.split()[-1] for line in listing.splitlines())


def package(report, options):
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

    installed = run(as_root(["apt-get", "install", "-y", "-q", "--reinstall", deb]),
                    env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    report.expect("apt-get installs it: its status", installed.returncode, 0)
    listed = run(["dpkg", "-L", "quillfen"], stdout=subprocess.PIPE, text=True).stdout.split()
    report.expect("quillfen found on the PATH", shutil.which("quillfen", path=PATH),
                  "/usr/bin/quillfen")
    installed_program = runners.for_program("posix", "/usr/bin/quillfen")
    image = os.path.join(work, cases.IMG)
    with open(image, "wb") as out:
        out.write(cases.THREE)
    report.expect("/usr/bin/quillfen, twice: output and status of each",
                  installed_program.run_batch(work, [[cases.IMG], [cases.IMG]]),
                  [(installed_program.expected_output([cases.WRONG]), 1),
                   (installed_program.expected_output([cases.ALREADY]), 0)])
    report.expect("the image, repaired", open(image, "rb").read(), cases.THREE_REPAIRED)
    manual = run(["man", "-w", "quillfen"], env=dict(os.environ, PATH=PATH),
                 stdout=subprocess.PIPE, text=True)
    report.check("man -w finds its manual among the package's files", manual.returncode == 0
                 and manual.stdout.strip() in listed, manual.stdout.strip(), "a file of dpkg -L")
    remove(report, listed)


def remove(report, listed):
    """dpkg -r, and none of the package's files left."""
    removed = run(as_root(["dpkg", "-r", "quillfen"]))
    status = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "quillfen"],
                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
    left = [path for path in listed if os.path.lexists(path) and not os.path.isdir(path)] + [
        path for path in ["/usr/share/doc/quillfen"] if os.path.lexists(path)]
    report.expect("dpkg -r: its status, the package's state, the files it had left",
                  (removed.returncode, status[:1] == "i", len(listed) > 5, left),
                  (0, False, True, []))


CHECKS = {"version": version, "package": package}


def main():
    options = parser(__doc__)
    options.add_argument("check", choices=sorted(CHECKS))
    options.add_argument("--source", required=True, type=os.path.abspath)
    options.add_argument("--work", type=os.path.abspath)
    options = options.parse_args()
    run_checks(CHECKS[options.check], options)


if __name__ == "__main__":
    main()
