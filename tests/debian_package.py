#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The Debian package, judged by Debian's own tools:

  debian_package.py version SOURCE      debian/changelog's upstream version is
                                        project(VERSION) in CMakeLists.txt
  debian_package.py package SOURCE WORK builds, checks, installs and removes it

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
import sys

import cases

PATH = "/usr/bin:/bin"  # the system's programs, not /usr/local's


def run(command, **options):
    print("$ " + " ".join(command), flush=True)
    return subprocess.run(command, stdin=subprocess.DEVNULL, **options)


def as_root(command):
    return command if os.geteuid() == 0 else ["sudo", "-n"] + command


def version(source):
    cmake = open(os.path.join(source, "CMakeLists.txt")).read()
    project = re.search(r"project\(quillfen VERSION ([0-9.]+)", cmake).group(1)
    changelog = open(os.path.join(source, "debian", "changelog")).readline()
    debian = re.match(r"quillfen \(([^)]+)\)", changelog).group(1)
    upstream = debian.rsplit("-", 1)[0]
    print("project(VERSION) %s, debian/changelog %s" % (project, debian))
    return [("debian/changelog's upstream version %s is project(VERSION) %s"
             % (upstream, project), upstream == project)]


def package(source, work):
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, "quillfen")
    os.makedirs(tree)
    files = subprocess.run(["git", "ls-files", "-z"], cwd=source, check=True,
                           stdout=subprocess.PIPE).stdout.decode().split("\0")
    for name in filter(None, files):
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(tree, name))
    results = []
    built = run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT)
    log = built.stdout.decode(errors="replace")
    tests = re.findall(r"^\d+% tests passed.*$", log, re.M)
    print("\n".join(log.splitlines()[-15:]))
    results.append(("dpkg-buildpackage -us -uc -b builds it, its tests passing (%s)"
                    % (tests[0] if tests else "no test summary"),
                    built.returncode == 0 and len(tests) == 1 and " 0 tests failed" in tests[0]))
    if built.returncode != 0:
        return results
    deb = os.path.join(work, [n for n in os.listdir(work) if re.fullmatch(r"quillfen_.*\.deb", n)][0])
    changes = os.path.join(work, [n for n in os.listdir(work) if n.endswith(".changes")][0])
    for name in sorted(os.listdir(work)):
        if name.endswith((".deb", ".changes", ".buildinfo")):
            print("%s: %d bytes" % (name, os.path.getsize(os.path.join(work, name))))

    # lintian's own words: no tag of severity error or warning.
    checked = run(["lintian", "--fail-on", "error,warning", "--display-info", changes, deb],
                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    print(checked.stdout.decode(errors="replace") or "(lintian said nothing)")
    results.append(("lintian --fail-on error,warning passes on the .changes and the .deb",
                    checked.returncode == 0))

    installed = run(as_root(["apt-get", "install", "-y", "-q", "--reinstall", deb]),
                    env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    results.append(("apt-get installs it", installed.returncode == 0))
    listed = run(["dpkg", "-L", "quillfen"], stdout=subprocess.PIPE, text=True).stdout.split()
    env = dict(os.environ, PATH=PATH)
    found = shutil.which("quillfen", path=PATH)
    image = os.path.join(work, "IMAGE.BIN")
    with open(image, "wb") as out:
        out.write(b"\x01\x02\x03")
    outcomes = []
    for want_status, line in [(1, cases.WRONG), (0, cases.ALREADY)]:
        done = run(["quillfen", "IMAGE.BIN"], cwd=work, env=env, stdout=subprocess.PIPE)
        outcomes.append(done.returncode == want_status and done.stdout == b"".join(
            text.encode() + b"\n" for text in cases.BANNER + [line]))
    results.append(("quillfen from the PATH is /usr/bin/quillfen: status 1, then 0; "
                    "the image repaired",
                    found == "/usr/bin/quillfen" and all(outcomes)
                    and open(image, "rb").read() == b"\x01\x02\xfd"))
    manual = run(["man", "-w", "quillfen"], env=env, stdout=subprocess.PIPE, text=True)
    results.append(("man -w finds its manual (%s)" % manual.stdout.strip(),
                    manual.returncode == 0 and manual.stdout.strip() in listed))

    removed = run(as_root(["dpkg", "-r", "quillfen"]))
    status = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "quillfen"],
                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
    left = [path for path in listed
            if os.path.lexists(path) and not os.path.isdir(path)] + [
        path for path in ["/usr/share/doc/quillfen"] if os.path.lexists(path)]
    print("after dpkg -r: status %r, left: %s" % (status, left))
    results.append(("dpkg -r removes it, and none of its files is left",
                    removed.returncode == 0 and not status.startswith("i") and not left
                    and len(listed) > 5))
    return results


def main():
    check, source = sys.argv[1], os.path.abspath(sys.argv[2])
    results = version(source) if check == "version" else package(source, sys.argv[3])
    for text, passed in results:
        print("%s: %s" % ("ok" if passed else "FAIL", text))
    return 0 if all(passed for _, passed in results) else 1


if __name__ == "__main__":
    sys.exit(main())
