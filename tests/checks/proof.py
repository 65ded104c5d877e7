#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""The proof of src/check_and_repair.c, src/main.c and each build's open
and position query (src/open_posix.c, open_windows.c, open_dos.c): Frama-C's
WP proves their contracts, with no runtime error (-wp-rte), against the
platform's contracts of src/platform_contracts.c and src/open_contracts.c,
once for each build's integer sizes, with z3 and cvc5 through Why3:

  python3 -m checks.proof --source TREE --work DIR

- posix-64: 64-bit Linux (x86-64, arm64, ppc64el, s390x, riscv64), and the
  host's sum of src/portable_sum.c;
- posix-32: 32-bit Linux with a 64-bit off_t (i386, armhf), and the sum;
- windows-32: the 32-bit Windows program, and its sum a word at a time
  (src/windows_sum.c); its open and query against the Microsoft C
  runtime's and Win32's calls;
- dos-32: the real-mode DOS program, the same: g++ -m16 compiles it with
  the sizes of a 32-bit machine (int, long and size_t of 4 bytes), so it is
  Frama-C's x86_32 with __MSDOS__; and its sum, the model in C of its
  assembly in src/dos_sum.c, whose instructions the DOS tests'
  dos.sum_instructions finds in the built program.

Each is three runs of frama-c: the goals of the contracts and of the
runtime errors; the smoke tests; and the lemmas, which stand where axioms
would: C's conversion to unsigned char, proved from WP's own model of it a
value at a time (its Range tactic), that the build's file_position holds
every position of the system's type, and on Windows that a shift left is a
multiplication (its Bit-Shift tactic). Each prover has a limit in
steps (z3's rlimit, cvc5's resource limit), the same on a busy machine as
on an idle one, so that what proves once proves every time; the smoke tests
have one of their own, and a limit in seconds is only there against a hang.
Each run's words are what is judged: its summary line "Proved goals: X / Y"
(printed as it stands, with the run's time) must have X = Y, since frama-c
ends with status 0 either way. Each goal left
unproved fails with its name, and so does each failed smoke test, where WP
found an assumption that contradicts itself (code that nothing can reach),
and each warning. Every behaviour the contracts of check_and_repair.c name
must have its goals proved. Before any run, each logic function that the
annotations define must give integers, reals or truth values, or convert
each of its values to its C type (LOGIC_RESULTS says why). Why3's
configuration is made in the folder of the run, not in HOME: `why3 config
detect` finds z3; cvc5 1.0.3, which Why3 1.5.1 does not know, is added by
hand, with a driver that takes CVC4 1.6's but sets the logic ALL (cvc5
refuses CVC4's ALL_SUPPORTED)."""

import concurrent.futures
import glob
import os
import re
import subprocess
import time

from harness.report import need_program, parser, run_checks

# name: (Frama-C's machdep, the macros that choose the build, what it stands
# for, whether its sum of a block is proved)
CONFIGURATIONS = {
    "posix-64": ("x86_64", [], "64-bit POSIX", True),
    "posix-32": ("x86_32", [], "32-bit Linux, 64-bit off_t", True),
    "windows-32": ("x86_32", ["-D_WIN32"], "32-bit Windows", True),
    "dos-32": ("x86_32", ["-D__MSDOS__"], "real-mode DOS, as g++ -m16 compiles it", True),
}
# Steps a prover may take over a goal: the hardest of the tool's takes about
# 1,040,000 of z3's, and every goal of the DOS runtime's (which takes the
# same limits) proves within 1,500,000. A smoke test passes where the
# provers find no contradiction within theirs, and fails where they do;
# nearly every one runs to its limit, so that is lower.
STEPS = 3000000
SMOKE_STEPS = 300000
# Seconds, against a prover that hangs: no goal comes near it.
TIMEOUT = 300
PROVERS = "z3,cvc5"
# The runs of each configuration: name, its selection of what WP proves and
# how. The lemmas are WP's own simplifier's (Qed), with its Range tactic,
# which takes a conversion a value at a time, and its Bit-Shift tactic,
# which takes a shift by a constant for the multiplication it is: no prover
# is needed, and z3 and cvc5 would only spin where their steps do not bound
# them.
RUNS = [
    ("goals", ["-wp-prop=-@lemma", "-wp-prover", PROVERS]),
    ("smoke", ["-wp-smoke-tests", "-wp-prop=" + ",".join(
        "-@" + category for category in
        ("lemma", "requires", "assigns", "ensures", "exits", "assert", "invariant", "variant",
         "breaks", "continues", "returns", "complete_behaviors", "disjoint_behaviors",
         "terminates", "decreases", "check")), "-wp-prover", PROVERS]),
    ("lemmas", ["-wp-prop=@lemma", "-wp-prover", "qed", "-wp-auto", "wp:range,wp:bitshift"]),
]

# WP's one hypothesis of its memory model that a run may state: the
# process's arguments lie apart from the tool's block (the system's memory,
# not the tool's), which main's contract requires in the same words.
MAIN_HYPOTHESIS = (r"Memory model hypotheses for function 'main':\s*/\*@\s*behavior wp_typed:\s*"
                   r"requires \\separated\(argv \+ \(\.\.\), \(unsigned char \*\)block \+ "
                   r"\(\.\.\)\);\s*\*/\s*int main\(int argc, char \*\*argv\);$")

CVC5_DRIVER = """(* cvc5 through CVC4 1.6's driver, with the logic cvc5 takes *)
prelude ";; produced by the proof's cvc5 driver ;;"
prelude "(set-logic ALL)"
import "%s/drivers/cvc4_16.gen"
"""
CVC5_PROVER = """
[prover]
command = "%s --tlimit=%%t000 --lang=smt2 %%f"
command_steps = "%s --rlimit=%%S --lang=smt2 %%f"
driver = "%s"
name = "CVC5"
shortcut = "cvc5"
version = "%s"
"""


def output(command, env=None):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, env=env).stdout


def why3_configuration(folder, env):
    """Why3's configuration for z3 and cvc5, in FOLDER; its path."""
    path = os.path.join(folder, "why3.conf")
    output(["why3", "--config=" + path, "config", "detect"], env)
    datadir = output(["why3", "--print-datadir"], env).strip()
    cvc5 = need_program("cvc5", "cvc5")
    version = re.search(r"version (\S+)", output([cvc5, "--version"]))
    driver = os.path.join(folder, "cvc5.drv")
    with open(driver, "w") as out:
        out.write(CVC5_DRIVER % datadir)
    with open(path, "a") as out:
        out.write(CVC5_PROVER % (cvc5, cvc5, driver, version.group(1) if version else "unknown"))
    return path


def run_frama_c(arguments, selection, folder, env, jobs):
    """One run of frama-c on ARGUMENTS (its machdep, preprocessing, file and
    options of its own), with a run's selection of RUNS and the limits every
    proof takes: (its status, its output, seconds it took)."""
    os.makedirs(folder)
    smoke = "-wp-smoke-tests" in selection
    command = (["frama-c"] + arguments +
               ["-warn-signed-downcast", "-warn-unsigned-overflow", "-wp", "-wp-rte",
                "-wp-steps", str(SMOKE_STEPS if smoke else STEPS),
                "-wp-timeout", str(TIMEOUT), "-wp-smoke-timeout", str(TIMEOUT),
                "-wp-par", str(jobs)] + selection)
    start = time.monotonic()
    # Frama-C takes a relative path from PWD, not from the folder it runs in.
    done = subprocess.run(command, cwd=folder, env=dict(env, PWD=folder),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout, time.monotonic() - start


def prove(source, machdep, macros, selection, folder, env, jobs):
    """One run of frama-c on the tool: (its status, its output, seconds it
    took)."""
    arguments = ["-machdep", machdep]
    if macros:
        arguments.append("-cpp-extra-args=" + " ".join(macros))
    # -wp-literals: the text of each line printed, which printf's contract
    # tells apart. -lib-entry: main's precondition is the state as the
    # process starts (nothing opened, read or printed), not the ghost
    # variables' initial values.
    arguments += [os.path.join(source, "src", "platform_contracts.c"), "-lib-entry",
                  "-wp-literals"]
    return run_frama_c(arguments, selection, folder, env, jobs)


def judge(report, name, what, behaviours, sum_proved, run):
    status, said, seconds = run
    # What it said, but the line of each goal proved and smoke test passed.
    print("== %s (%s): frama-c, %.0f s" % (name, what, seconds))
    print("\n".join(line for line in said.splitlines()
                    if not re.match(r"\[wp\] \[(Passed\] Smoke-test|[^]]+\] Goal \S+ : Valid)",
                                    line)))
    if not report.expect("%s: frama-c's status" % name, status, 0):
        return
    summary = re.search(r"^\[wp\] Proved goals: +(\d+) / (\d+)$", said, re.M)
    if not report.check("%s: a summary of the goals" % name, summary, "none",
                        "a line 'Proved goals: X / Y'"):
        return
    proved, goals = int(summary.group(1)), int(summary.group(2))
    report.check("%s: %s, in %.0f s" % (name, summary.group(0), seconds),
                 proved == goals and goals > 0, "%d of %d" % (proved, goals), "every goal")
    # WP's line for each goal: "[wp] [PROVER] Goal NAME : Valid (...)", or
    # "[wp] [Failed] Goal NAME" with each prover's answer below it; for a
    # smoke test "[wp] [Passed] Smoke-test NAME" where no prover found the
    # code it looks at unreachable.
    valid = set(re.findall(r"^\[wp\] \[[^]]+\] Goal (\S+) : Valid", said, re.M))
    for goal in sorted(set(re.findall(r"^\[wp\] \[[^]]+\] Goal (\S+)", said, re.M)) - valid):
        answers = re.search(r"Goal %s.*\n((?:  .*\n)*)" % re.escape(goal), said + "\n")
        report.check("%s: %s" % (name, goal), False,
                     answers.group(1).strip().replace("\n", "; ") or "not proved", "proved")
    # A failed smoke test: a line for each prover that found it, its
    # answers, and a warning that says where the code is.
    where = dict(re.findall(r"^\[wp\] \[(?!Passed\])[^]]+\] Smoke-test (\S+)\n(?:  .*\n)*"
                            r"\[wp\] (\S+): Warning: *\n  Failed smoke-test", said, re.M))
    for test in sorted(set(re.findall(r"^\[wp\] \[(?!Passed\])[^]]+\] Smoke-test (\S+)",
                                      said, re.M))):
        report.check("%s: smoke test %s" % (name, test), False,
                     "%s cannot be reached: an assumption contradicts itself"
                     % where.get(test, "the code it looks at"), "reachable")
    for warning in re.findall(r"^(\[[^]]+\] .*Warning:.*(?:\n  .*)*)", said, re.M):
        if not warning.endswith("Failed smoke-test") and not re.search(MAIN_HYPOTHESIS, warning):
            report.check("%s: no warning" % name, False, warning, "none")
    for behaviour in behaviours:
        ensures = [goal for goal in valid
                   if goal.startswith("typed_check_and_repair_%s_ensures" % behaviour)]
        report.check("%s: behaviour %s of check_and_repair, proved" % (name, behaviour),
                     bool(ensures), "no such goal proved", "its ensures proved")
    if sum_proved:
        report.check("%s: the sum of a block, proved against its contract" % name,
                     "typed_sum_of_ensures" in valid, "not proved", "typed_sum_of_ensures")
    if behaviours:
        for function in ("main", "open_image", "query_position"):
            report.check("%s: %s, its contract proved" % (name, function),
                         any(re.match("typed_%s_(\\w+_)?ensures" % function, goal)
                             for goal in valid), "no ensures proved", "its ensures proved")


# WP takes every value of a logic function of a C type to be one of that
# type, for every memory and every argument, whatever its definition says:
# `logic char f{L}(char *p) = *p;` reads a memory WP quantifies over, which
# may hold any integer, and the two contradict, so that a prover can prove
# any goal. So a logic function the proof defines gives an integer, a real
# or a truth value, or gives each of its values through a conversion to its
# type, which WP bounds.
LOGIC_RESULTS = ("integer", "real", "boolean")


def annotation_texts(text):
    """The ACSL annotations of a C source, each without its // comments."""
    for block in re.findall(r"/\*@(.*?)\*/|//@(.*)", text, re.S):
        yield re.sub(r"//.*", "", block[0] or block[1])


def values_of(term):
    """The values a term gives: those of each branch of a conditional, as
    written, else the term itself."""
    term = term.strip()
    depth, question = 0, None
    for piece in re.finditer(r"'(?:\\.|[^'\\])'|[()?:]", term):
        token = piece.group(0)
        if token == "(":
            depth += 1
        elif token == ")":
            depth -= 1
        elif depth == 0 and token == "?" and question is None:
            question, nested = piece.end(), 0
        elif depth == 0 and token == "?":
            nested += 1
        elif depth == 0 and token == ":" and question is not None:
            if nested:
                nested -= 1
            else:
                return values_of(term[question:piece.start()]) + values_of(term[piece.end():])
    if term.startswith("(") and term.endswith(")"):
        inner = values_of(term[1:-1])
        if inner != [term[1:-1]]:
            return inner
    return [term]


def unbounded_logic_functions(paths):
    """Each logic function defined in the files whose values WP would take
    to be of its C type without a conversion to bound them: "file: name"."""
    found = []
    for path in paths:
        with open(path) as source:
            text = source.read()
        for annotation in annotation_texts(text):
            for result, name, body in re.findall(
                    r"\blogic\s+([A-Za-z_][\w\s*]*?)\s*\b(\w+)\s*(?:\{[\w\s,]*\})?\s*"
                    r"(?:\([^)]*\))?\s*=([^;]*);", annotation):
                result = " ".join(result.split())
                if result not in LOGIC_RESULTS and not all(
                        re.match(r"\(\s*%s\s*\)" % re.escape(result).replace(r"\ ", r"\s+"),
                                 value) for value in values_of(body)):
                    found.append("%s: %s" % (os.path.basename(path), name))
    return found


def check_logic_functions(report, source, patterns):
    """That the logic functions of the files of SOURCE the patterns name
    give values WP bounds as it takes them."""
    paths = sorted(path for pattern in patterns
                   for path in glob.glob(os.path.join(source, pattern)))
    unbounded = unbounded_logic_functions(paths)
    # Named as a configuration's checks are, so that each function found
    # is named where a failure is listed.
    report.check("logic-functions: %s" % (", ".join(unbounded) or "each value of its type, in "
                                          "%d files of %s" % (len(paths), ", ".join(patterns))),
                 paths and not unbounded, "a value not converted to its type" if paths else
                 "no file", "integer, real or boolean values, or each converted to its type")


def prover_environment(report, folder):
    """The environment frama-c runs in, with the provers and Why3's
    configuration in the folder; None, reported, where Why3 makes none."""
    for program, package in (("frama-c", "frama-c-base"), ("why3", "why3"), ("z3", "z3"),
                             ("cvc5", "cvc5")):
        need_program(program, package)
    # Nothing of the user's: no Why3 configuration or cache from HOME.
    env = dict(os.environ, HOME=folder)
    try:
        env["WHY3CONFIG"] = why3_configuration(folder, env)
    except subprocess.CalledProcessError as failed:
        report.check("Why3's configuration", False, failed.stdout, "made by why3 config detect")
        return None
    return env


def proof(report, source, folder):
    env = prover_environment(report, folder)
    if env is None:
        return
    with open(os.path.join(source, "src", "check_and_repair.c")) as text:
        behaviours = re.findall(r"^\s*behavior (\w+):", text.read(), re.M)
    check_logic_functions(report, source, ["src/*.c", "src/*.h"])
    report.check("check_and_repair.c names its behaviours", behaviours, "none",
                 "behavior NAME: lines")
    jobs = max(2, (os.cpu_count() or 4) // len(CONFIGURATIONS))
    with concurrent.futures.ThreadPoolExecutor(len(CONFIGURATIONS) * len(RUNS)) as pool:
        runs = {(name, run): pool.submit(prove, source, machdep, macros, selection,
                                         os.path.join(folder, name, run),
                                         env, jobs)
                for name, (machdep, macros, _, _) in CONFIGURATIONS.items()
                for run, selection in RUNS}
        for name, (_, _, what, sum_proved) in CONFIGURATIONS.items():
            for run, _ in RUNS:
                goals = run == "goals"
                judge(report, name if goals else "%s-%s" % (name, run), what,
                      behaviours if goals else [], goals and sum_proved,
                      runs[name, run].result())


def run_proof(description, proof, prefix):
    """A proof's command line, --source TREE --work DIR: runs proof(report,
    TREE, folder) in a fresh folder under DIR."""
    options = parser(description)
    options.add_argument("--source", required=True, type=os.path.abspath)
    options.add_argument("--work", required=True, type=os.path.abspath)
    options = options.parse_args()
    run_checks(proof, options.source, work=options.work, prefix=prefix)


def main():
    run_proof(__doc__, proof, "proof-")


if __name__ == "__main__":
    main()
