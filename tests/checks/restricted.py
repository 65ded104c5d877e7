#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The host build's tests where a user's machine lacks what this one has:
a clone of the commit, built and run as an ordinary user (uid 65534), then run as root without
CAP_LINUX_IMMUTABLE, as root is in a container or a user namespace. What
cannot differ for such a user is left out: the Debian and firmware tests
(labels debian, cross, firmware), which need this machine; the proof
(label proof), whose tools read the source alone, whoever runs them; and
the release (host.release), whose bytes are already checked as
reproducible. The rest run; none may fail, and each that skips must say
why:

- as the ordinary user, the read-only cases run (a mode of 0444 stops its
  open for writing), and the tests that need a FUSE mount (label fuse)
  skip where /dev/fuse is not open to it, and only those;
- as root without the capability, exactly the read-only cases (label
  read-only) skip: root ignores the mode, and the immutable attribute
  cannot be set.

Each of the two runs of ctest is given a stop time (--stop-time), which
ends its tests before this check's own budget (--budget, its TIMEOUT) is
spent: a test that hangs in there fails by its name, here, rather than
ending this check with nothing said.

  python3 -m checks.restricted --source TREE --work DIR --jobs N --budget SECONDS"""

import json
import os
import shutil
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from checks import debian_package
from harness.report import parser, run_checks

USER = 65534  # nobody, on every Debian machine
EXCLUDED = "debian|cross|firmware|proof"
EXCLUDED_TESTS = r"^host\.release$"
# What this check keeps of its budget, after the second run of ctest, to
# read and report what ran.
KEPT = 60
AS_USER = ["setpriv", "--reuid=%d" % USER, "--regid=%d" % USER, "--clear-groups"]
WITHOUT_IMMUTABLE = ["setpriv", "--bounding-set=-linux_immutable",
                     "--inh-caps=-linux_immutable"]


def environment(home):
    """This one's, with a home the user can write, and skips allowed: they
    are what is looked at here. Root's git would refuse the clone, which the
    ordinary user owns (and the clones made of it): the home's git
    configuration, which git reads as the global one, takes every
    repository as safe."""
    env = {name: value for name, value in os.environ.items() if name != "QUILLFEN_NO_SKIPS"}
    env.update(HOME=home, USER="nobody", LOGNAME="nobody",
               GIT_CONFIG_GLOBAL=os.path.join(home, ".gitconfig"))
    return env


def run_as(prefix, command, tree, env):
    done = debian_package.streamed(prefix + command, cwd=tree, env=env, text=True)
    return done.returncode, done.stdout


def results(junit):
    """name -> (status, output) of each test, from CTest's JUnit file:
    status "run", "fail" or "notrun"; a skipped test is "notrun"."""
    tests = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        tests[case.get("name")] = (case.get("status"), output)
    return tests


def skip_lines(tests):
    """name -> the SKIPPED line of each test that skipped."""
    lines = {}
    for name, (status, output) in tests.items():
        if status == "notrun":
            said = [line for line in output.splitlines() if line.startswith("SKIPPED: ")]
            lines[name] = said[0] if said else None
    return lines


def labelled(tree, env):
    """name -> the labels of each test of the tree's host preset."""
    shown = json.loads(subprocess.run(["ctest", "--preset", "host", "--show-only=json-v1"],
                                      cwd=tree, env=env, stdin=subprocess.DEVNULL, check=True,
                                      stdout=subprocess.PIPE, text=True).stdout)
    found = {}
    for test in shown["tests"]:
        labels = [value for prop in test.get("properties", []) if prop["name"] == "LABELS"
                  for value in prop["value"]]
        found[test["name"]] = set(labels)
    return found


def fuse_open_to_user():
    probe = subprocess.run(AS_USER + ["sh", "-c", "exec 3<>/dev/fuse"],
                           stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def stop_time(at):
    """A time of day as ctest --stop-time takes it, local time with no zone
    (ctest adds the local one): ctest ends every test still running then,
    as timed out, and starts none after it."""
    return time.strftime("%H:%M:%S", time.localtime(at))


def run_tests(report, who, prefix, tree, env, junit, skipping, stop):
    print("%s: the tests end by %s" % (who, stop_time(stop)), flush=True)
    status, said = run_as(prefix, ["ctest", "--preset", "host", "--label-exclude", EXCLUDED,
                                   "--exclude-regex", EXCLUDED_TESTS, "--stop-time",
                                   stop_time(stop), "--output-junit", junit], tree, env)
    tests = results(junit) if os.path.exists(junit) else {}
    failed = sorted(name for name, (state, _) in tests.items() if state == "fail")
    for name in failed:
        print("%s: %s failed; the end of its output:" % (who, name))
        print("\n".join(tests[name][1].splitlines()[-25:]))
    report.expect("%s: ctest's status, and the tests that failed" % who, (status, failed),
                  (0, []))
    lines = skip_lines(tests)
    for name, line in sorted(lines.items()):
        print("%s: %s skipped: %s" % (who, name, line))
    report.check("%s: the tests ran" % who, len(tests) > 50, len(tests), "more than 50")
    labels = labelled(tree, env)
    report.expect("%s: the tests that skipped" % who, sorted(lines), sorted(
        name for name in tests if labels.get(name, set()) & skipping))
    report.expect("%s: each skip says why" % who,
                  [name for name, line in lines.items() if not line], [])


def reachable(folder):
    """Whether the ordinary user can enter the folder: not where one above it
    is closed to others, as a home folder (0700 on Debian) or /root is."""
    probe = subprocess.run(AS_USER + ["sh", "-c", 'cd "$1"', "sh", folder],
                           stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def restricted(report, options):
    """Works in --work where the ordinary user can reach it, and otherwise
    in a folder of its own in the system's temporary folder, removed at the
    end."""
    parent = os.path.dirname(options.work)
    os.makedirs(parent, exist_ok=True)
    if reachable(parent):
        check_in(report, options, options.work)
        return
    work = tempfile.mkdtemp(prefix="quillfen-restricted-")
    print("the ordinary user cannot enter %s: working in %s" % (parent, work))
    try:
        check_in(report, options, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_in(report, options, work):
    end = time.time() + options.budget - KEPT
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, "quillfen")
    home = os.path.join(work, "home")
    # A clone of the commit, as a user would have it.
    debian_package.run(["git", "clone", "-q", options.source, tree], check=True)
    os.makedirs(home)
    with open(os.path.join(home, ".gitconfig"), "w") as out:
        out.write("[safe]\n\tdirectory = *\n")
    subprocess.run(["chown", "-R", "%d:%d" % (USER, USER), work], check=True)
    env = environment(home)

    built = [run_as(AS_USER, command, tree, env) for command in (
        ["cmake", "--preset", "host"],
        ["cmake", "--build", "--preset", "host", "--target", "package", "-j", options.jobs])]
    report.expect("configured and built by the ordinary user: the statuses",
                  [status for status, _ in built], [0, 0])
    if report.failed:
        return

    fuse = fuse_open_to_user()
    print("/dev/fuse is %sopen to the ordinary user" % ("" if fuse else "not "))
    # The first run of the tests may take half of what is left, the second
    # the rest.
    run_tests(report, "the ordinary user", AS_USER, tree, env, os.path.join(work, "user.xml"),
              set() if fuse else {"fuse"}, time.time() + (end - time.time()) / 2)
    run_tests(report, "root without CAP_LINUX_IMMUTABLE", WITHOUT_IMMUTABLE, tree,
              dict(env, USER="root", LOGNAME="root"), os.path.join(work, "root.xml"),
              {"read-only"}, end)


def main():
    options = parser(__doc__)
    options.add_argument("--source", required=True, type=os.path.abspath)
    options.add_argument("--work", required=True, type=os.path.abspath)
    options.add_argument("--jobs", default="8")
    options.add_argument("--budget", type=int, required=True,
                         help="the seconds this check has: its test's TIMEOUT")
    options = options.parse_args()
    run_checks(restricted, options)


if __name__ == "__main__":
    main()
