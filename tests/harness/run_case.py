#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Runs a case of the table through a runner and checks what it says: the
exact bytes of standard output, nothing on standard error (where the runner
can tell), the exit status, the bytes and times of every file afterwards,
that nothing is created, and, from the log of each layer below the program
that the runner has, harness/operations.py's promises. Each run's log is
printed, shortened.

  run_case.py --case NAME [--mechanism M] RUNNER-OPTIONS --work DIR
  run_case.py --all RUNNER-OPTIONS --work DIR   every case the runner
                                                realises without a fault
  run_case.py --show TEST [--build TREE]        what the test TEST of CTest
                                                runs, run nothing

A failed case leaves its directory, and names it."""

import glob
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

import cases
import faults
import runners
from harness import files, model, operations
from harness.report import Missing, parser, runner_parser, skip, skips_allowed


def check_repair(before, after, failures, name):
    if len(after) != len(before):
        failures.append("%s: length %d became %d" % (name, len(before), len(after)))
    elif before[:-1] != after[:-1]:
        failures.append("%s: a byte other than the last one changed" % name)
    elif sum(after) % 256 != 0:
        failures.append("%s: sums to %#04x after the repair" % (name, sum(after) % 256))


def difference(got, want):
    """Where two images part, in words."""
    for offset, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return "byte %d is %02x, wanted %02x (%d bytes, wanted %d)" % (
                offset, a, b, len(got), len(want))
    return "%d bytes, wanted %d" % (len(got), len(want))


def check_run(label, run, runner, stdout, status, before, after, failures):
    seen = run.streams in model.OUTPUT_SEEN
    want = runner.expected_output(run.lines, run.banner) if seen else b""
    if stdout != want:
        failures.append("%s: output %r, wanted %r" % (label, stdout, want))
    if status != run.status:
        failures.append("%s: status %d, wanted %d" % (label, status, run.status))
    if runner.stderr:
        failures.append("%s: wrote %r to standard error, which it never writes"
                        % (label, runner.stderr))
    if runner.disturbed:
        failures.append("%s: %s" % (label, runner.disturbed))
    if set(after) != set(before):
        failures.append("%s: entries %s became %s" % (label, sorted(before), sorted(after)))
        return
    for name, (content, mtime) in before.items():
        if mtime is None or after[name] == (content, mtime):
            continue
        if run.status != 1:
            failures.append("%s: %s was written, status %d" % (label, name, status))
        else:
            check_repair(content, after[name][0], failures, "%s: %s" % (label, name))


def check_logs(label, case, run, layers, logs, before, failures):
    sizes = {name: len(content) for name, (content, mtime) in before.items()
             if mtime is not None}
    for layer, logged in sorted(logs.items()):
        print("%s, the %s's log:" % (label, layer))
        for line in operations.shortened(logged) or ["(nothing)"]:
            print("  " + line)
        for failure in operations.check(run, case.image_name(run), sizes, logged, layers[layer]):
            failures.append("%s, the %s's log: %s" % (label, layer, failure))


def run_logged(runner, directory, run, mechanism, case, lacking):
    """(stdout, status, logs) of one run; without logs, and the reason added
    to LACKING, where the runner's layers cannot log here."""
    if not runner.layers_for(case):
        return runner.run(directory, run, mechanism) + ({},)
    try:
        return runner.run_logged(directory, run, mechanism, case.image_name(run) or "-")
    except Missing as missing:
        lacking.append(str(missing))
        return runner.run(directory, run, mechanism) + ({},)


def run_case(case, runner, mechanism, work):
    """The failures of one case, and the directory it ran in; Missing where
    the environment cannot give the case what it needs (a case that ran,
    but without its logs, says so once it has passed everything else)."""
    directory = tempfile.mkdtemp(prefix=case.name + "-", dir=work)
    failures, lacking = [], []
    kept = False
    try:
        files.lay_out(directory, case.files)
        for name in case.readonly:
            files.make_unwritable(os.path.join(directory, name))
        for name in case.read_only_mode:
            os.chmod(os.path.join(directory, name), 0o444)
        for name in case.owned_by_another:
            files.give_to_another(os.path.join(directory, name), case.another_users_mode)
        try:
            for number, run in enumerate(case.runs, 1):
                before = files.snapshot(directory)
                runner.stderr = runner.disturbed = None
                stdout, status, logs = run_logged(runner, directory, run, mechanism, case,
                                                  lacking)
                check_run("run %d" % number, run, runner, stdout, status, before,
                          files.snapshot(directory), failures)
                check_logs("run %d" % number, case, run, runner.layers_for(case), logs, before,
                           failures)
        finally:
            for name in case.readonly:
                files.make_writable(os.path.join(directory, name))
            for name in case.read_only_mode:
                os.chmod(os.path.join(directory, name), 0o644)
        final = files.snapshot(directory)
        for name, content in case.files.items():
            if content is cases.DIRECTORY:
                continue
            want = (case.after or {}).get(name, content)
            if final[name][0] != want:
                failures.append("%s afterwards: %s" % (name, difference(final[name][0], want)))
    except faults.FaultNotMade as error:
        # Kept, as a failed case's is, for a look at what the run was given.
        error.directory, kept = directory, True
        raise
    finally:
        if not failures and not kept:
            shutil.rmtree(directory, ignore_errors=True)
    if lacking and not failures:
        raise Missing("all else passed, but without the operation log: " + lacking[0])
    return failures, directory


def ctest_tests(build):
    """The tests that CTest has in the build tree BUILD, by name: (command,
    environment), as ctest --show-only=json-v1 gives them."""
    done = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if done.returncode != 0:
        return {}
    found = {}
    for test in json.loads(done.stdout).get("tests", []):
        environment = [value for item in test.get("properties", [])
                       if item["name"] == "ENVIRONMENT" for value in item["value"]]
        found[test["name"]] = (test.get("command", []), environment)
    return found


def find_test(name, build):
    """(build tree, command, environment) of the test NAME: in BUILD, or
    else in the one of the checkout's build trees that has it."""
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    trees = [build] if build else [os.getcwd()] + sorted(
        glob.glob(os.path.join(top, "build", "*")))
    for tree in trees:
        if os.path.exists(os.path.join(tree, "CTestTestfile.cmake")):
            tests = ctest_tests(tree)
            if name in tests:
                return (tree,) + tests[name]
    sys.exit("no test %s in %s (configure the build first)" % (name, ", ".join(trees)))


def show(name, build):
    """Prints what the test NAME runs: its command, and for a case, each
    run's program line, fault and mechanism, and what the runner starts."""
    tree, command, environment = find_test(name, build)
    print("test %s, in %s:" % (name, tree))
    print("  " + shlex.join(command))
    for item in environment:
        print("  with " + item)
    if "harness.run_case" not in command:
        return 0
    for item in environment:
        variable, _, value = item.partition("=")
        os.environ[variable] = value
    options = runner_parser(__doc__)
    options.add_argument("--case", action="append", default=[])
    options.add_argument("--mechanism")
    options.add_argument("--all", action="store_true")
    options = options.parse_args(command[command.index("harness.run_case") + 1:])
    for case_name in options.case:
        case = cases.BY_NAME[case_name]
        runner = runners.make(options, case)
        print("case %s, by %s%s:" % (case.name, options.runner,
                                     ", " + options.mechanism if options.mechanism else ""))
        if case.known_defect:
            print("  it holds a known defect: " + case.known_defect)
        directory = tempfile.mkdtemp(prefix="show-")
        try:
            files.lay_out(directory, case.files)
            for number, run in enumerate(case.runs, 1):
                print("  run %d, in %s:" % (number, directory))
                for line in runner.show(directory, run, options.mechanism):
                    print("    " + line)
        finally:
            shutil.rmtree(directory)
    return 0


def main():
    if "--show" in sys.argv:
        shown = parser(__doc__)
        shown.add_argument("--show", metavar="TEST", required=True,
                           help="print what the test TEST runs, and run nothing")
        shown.add_argument("--build", help="the build tree that has the test: by default the "
                           "current folder, or else the checkout's build/*")
        shown = shown.parse_args()
        return show(shown.show, shown.build)
    options = runner_parser(__doc__)
    options.add_argument("--case", action="append", default=[], choices=sorted(cases.BY_NAME))
    options.add_argument("--mechanism", help="how the runner makes the case's fault")
    options.add_argument("--all", action="store_true")
    options.add_argument("--show", metavar="TEST",
                         help="print what the test TEST runs, and run nothing")
    options = options.parse_args()
    chosen = [cases.BY_NAME[name] for name in options.case]
    if options.all:
        chosen += [case for case in cases.CASES
                   if runners.RUNNERS[options.runner].mechanisms(case) == [None]]
    os.makedirs(options.work, exist_ok=True)
    failed, skipped = 0, 0
    for case in chosen:
        mechanisms = runners.RUNNERS[options.runner].mechanisms(case)
        assert options.mechanism in mechanisms, "%s realises %s by %s, not by %s" % (
            options.runner, case.name, mechanisms, options.mechanism)
        runner = runners.make(options, case)
        try:
            failures, directory = run_case(case, runner, options.mechanism, options.work)
        except faults.FaultNotMade as error:
            failures, directory = ["the case's fault was never made: %s" % error], error.directory
        except Missing as missing:
            if not options.all or not skips_allowed():
                skip("%s: %s" % (case.name, missing))
            # Where every case is run, one that cannot be is said, and the rest go on.
            print("skipped %s: %s" % (case.name, missing))
            skipped += 1
            continue
        label = "%s [%s%s]" % (case.name, options.runner,
                               ", " + options.mechanism if options.mechanism else "")
        for failure in failures:
            print("FAIL %s: %s" % (label, failure))
        if failures and case.known_defect:
            print("FAIL %s: this case holds a known defect of the platform below %s, and "
                  "expects what the platform does (%s). It failed: this release of the "
                  "platform may have mended it. If so, the faults that the runner leaves out "
                  "of %s for it go back in (its FAULTS_MADE), and this case and the defect's "
                  "word (harness/model.py, KNOWN_DEFECTS) go"
                  % (label, options.mechanism, case.known_defect, options.mechanism))
        if failures:
            print("left for a look: " + directory)
            failed += 1
        else:
            print("ok %s" % label)
    print("%d passed, %d failed, %d skipped" % (len(chosen) - failed - skipped, failed, skipped))
    return 1 if failed or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
