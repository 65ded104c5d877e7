#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""A release, made as a maintainer makes one, in a fresh clone of the commit
checked out in TREE (what is not committed there is not in it):

  python3 -m checks.release folder --source TREE --work DIR
      scripts/release with no key says in one line that it signed nothing;
      in its folder sha256sum -c SHA256SUMS passes, SHA256SUMS names every
      other file once, by name, and the Debian source package unpacks.
      scripts/sign-release with a key the keyring lacks writes nothing; with
      a throwaway key (made in a temporary GNUPGHOME) it writes both
      signatures, which gpgv accepts with that key alone and rejects once a
      byte of what each signs is changed. The README's table of downloads
      names exactly the files of the signed folder.
  python3 -m checks.release checks --source TREE --work DIR
      scripts/release --check stops, naming what disagrees, where NEWS.md has
      no entry for project()'s version, where quillfen.1's date is not that
      entry's, where debian/changelog's upstream
      version is another (an epoch is no disagreement), and where a change is
      not committed; and passes the commit as it is.

The version is project(VERSION), which the test registration passes on as
QUILLFEN_VERSION."""

import os
import re
import shutil
import subprocess
import tempfile

from checks.debian_package import run, streamed
from harness import files
from harness.report import Missing, parser, run_checks

VERSION = os.environ["QUILLFEN_VERSION"]
# Who commits a case's change in its clone.
IDENTITY = ["-c", "user.name=Quillfen tests", "-c", "user.email=tests@quillfen.invalid"]


def repository(source):
    """What the release is made from: SOURCE's own repository (what is not
    committed there is not in it); Missing where SOURCE is no git tree, as
    an unpacked source tarball is not."""
    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=source,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    if not (top.strip() and os.path.samefile(top.strip(), source)):
        raise Missing("a release is made from a git repository, and %s is none" % source)
    changed = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"],
                             cwd=source, check=True, stdout=subprocess.PIPE, text=True).stdout
    if changed:
        print("%s has changes that are not committed: the release is of its commit" % source)
    return source


def clone(repository, tree):
    run(["git", "clone", "-q", repository, tree], check=True)


def said(command, **options):
    """(status, what it wrote to standard output and error) of a command."""
    done = streamed(command, text=True, **options)
    return done.returncode, done.stdout


def without_key():
    return {name: value for name, value in os.environ.items() if name != "QUILLFEN_SIGNING_KEY"}


def downloads(readme):
    """The names in the first column of the table of downloads: the table of
    the README's Install section whose head is "| Download |"; none where
    there is no such table."""
    text = files.read(readme).decode("utf-8")
    section = (text.split("\n## Install\n", 1) + [""])[1].split("\n## ", 1)[0]
    table = (section.split("\n| Download |", 1) + [""])[1].splitlines()[2:]
    names = []
    for row in table:
        if not row.startswith("|"):
            break
        names += re.findall(r"`([^`]+)`", row.split("|")[1])
    return names


def changed_copy(path, directory):
    """A copy of the file in the directory with one byte, the middle one, changed."""
    data = bytearray(files.read(path))
    data[len(data) // 2] ^= 0x01
    copy = os.path.join(directory, "changed-" + os.path.basename(path))
    files.write(copy, bytes(data), old=False)
    return copy


def folder(report, options, work):
    tree = os.path.join(work, "quillfen")
    clone(repository(options.source), tree)
    status, output = said([os.path.join(tree, "scripts", "release")], cwd=tree,
                          env=without_key())
    signing = [line for line in output.splitlines() if "signed" in line]
    report.check("scripts/release with no key: its status, and one line that it signed nothing",
                 status == 0 and len(signing) == 1 and signing[0].startswith("not signed"),
                 (status, signing), "status 0 and one line \"not signed: ...\"")
    release = os.path.join(tree, "build", "release", "quillfen-" + VERSION)
    if not report.check("its folder build/release/quillfen-%s" % VERSION, os.path.isdir(release),
                        sorted(os.listdir(os.path.dirname(release))) if status == 0 else None,
                        "that folder"):
        return
    artifacts = sorted(name for name in os.listdir(release) if name != "SHA256SUMS")
    report.expect("signatures in the folder of a release with no key",
                  [name for name in artifacts if name.endswith(".asc")], [])
    status, output = said(["sha256sum", "-c", "SHA256SUMS"], cwd=release)
    report.expect("sha256sum -c SHA256SUMS: its status, and the files it found OK",
                  (status, sorted(re.findall(r"^(.*): OK$", output, re.M))), (0, artifacts))
    sums = files.read(os.path.join(release, "SHA256SUMS")).decode().splitlines()
    report.expect("the names of SHA256SUMS: each other file of the folder once, in order",
                  [line.split("  ", 1)[-1] for line in sums], artifacts)
    dsc = "quillfen_%s-1.dsc" % VERSION
    status, _ = said(["dpkg-source", "-x", os.path.join(release, dsc),
                      os.path.join(work, "from-dsc")])
    report.expect("dpkg-source -x %s in the folder: its status" % dsc, status, 0)

    # The agent's socket goes in GNUPGHOME, whose path must be short.
    gnupg = tempfile.mkdtemp(prefix="gnupg-")
    try:
        signed(report, tree, release, work, gnupg)
    finally:
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=dict(os.environ, GNUPGHOME=gnupg),
                       stdin=subprocess.DEVNULL)
        shutil.rmtree(gnupg, ignore_errors=True)


def signed(report, tree, release, work, gnupg):
    """The folder signed, and its signatures checked by gpgv."""
    env = dict(os.environ, GNUPGHOME=gnupg)
    run(["gpg", "--batch", "--passphrase", "", "--quick-generate-key",
         "Quillfen release test <release-test@quillfen.invalid>", "ed25519", "sign", "never"],
        env=env, check=True)
    keys = run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], env=env, check=True,
               stdout=subprocess.PIPE, text=True).stdout
    fingerprint = re.search(r"^fpr:+([0-9A-F]{40}):", keys, re.M).group(1)
    keyring = os.path.join(work, "signer.gpg")
    files.write(keyring, run(["gpg", "--batch", "--export", fingerprint], env=env, check=True,
                             stdout=subprocess.PIPE).stdout, old=False)
    sign = [os.path.join(tree, "scripts", "sign-release"), release]

    status, _ = said(sign, env=dict(env, QUILLFEN_SIGNING_KEY="nobody@quillfen.invalid"))
    report.expect("sign-release with a key the keyring lacks: its status, the signatures written",
                  (status != 0, [name for name in os.listdir(release) if name.endswith(".asc")]),
                  (True, []))
    status, _ = said(sign, env=dict(env, QUILLFEN_SIGNING_KEY=fingerprint))
    report.expect("sign-release with the throwaway key: its status", status, 0)
    table, folder_names = downloads(os.path.join(tree, "README.md")), os.listdir(release)
    report.expect("the files of the folder that the README's table of downloads lacks, the "
                  "names it has besides, and those it names twice",
                  (sorted(set(folder_names) - set(table)), sorted(set(table) - set(folder_names)),
                   sorted({name for name in table if table.count(name) > 1})), ([], [], []))

    # gpgv's own words: "Good signature from" with status 0, "BAD signature
    # from" with status 1.
    for signature, data in (("SHA256SUMS.asc", "SHA256SUMS"),
                            ("quillfen-%s.tar.gz.asc" % VERSION, "quillfen-%s.tar.gz" % VERSION)):
        signature, data = os.path.join(release, signature), os.path.join(release, data)
        armour = b"-----BEGIN PGP SIGNATURE-----\n"
        begins = files.read(signature)[:len(armour)] if os.path.exists(signature) else None
        if not report.expect("%s is an armoured signature: how it begins"
                             % os.path.basename(signature), begins, armour):
            continue
        for what, path, status, words in (("as it is", data, 0, "Good signature from"),
                                          ("with a byte changed", changed_copy(data, work), 1,
                                           "BAD signature from")):
            got, output = said(["gpgv", "--keyring", keyring, signature, path])
            report.check("gpgv with the key alone, on %s %s: %s" % (os.path.basename(data), what,
                                                                      words),
                         got == status and words in output, (got, output.strip().splitlines()),
                         "status %d and \"%s\"" % (status, words))


def changelog_version(tree, version):
    """debian/changelog's newest entry made of that version."""
    path = os.path.join(tree, "debian", "changelog")
    text = files.read(path).decode()
    files.write(path, re.sub(r"^quillfen \([^)]*\)", "quillfen (%s)" % version, text).encode(),
                old=False)


def news_entry_for_another(tree):
    path = os.path.join(tree, "NEWS.md")
    text = files.read(path).decode()
    files.write(path, text.replace("\n## %s " % VERSION, "\n## %s.1 " % VERSION).encode(),
                old=False)


def man_page_dated(tree, date):
    path = os.path.join(tree, "quillfen.1")
    text = files.read(path).decode()
    files.write(path, re.sub(r"^\.TH QUILLFEN 1 \S+", ".TH QUILLFEN 1 " + date, text,
                             flags=re.M).encode(), old=False)


def readme_changed(tree):
    path = os.path.join(tree, "README.md")
    files.write(path, files.read(path) + b"\nA line not committed.\n", old=False)


# What is changed in a clone, whether the change is committed, and what
# scripts/release --check must do: its status, and the words of its last line.
CASES = [
    ("the commit as it is", None, True, 0, ["quillfen %s can be released" % VERSION]),
    ("NEWS.md with an entry for %s.1 alone" % VERSION, news_entry_for_another, True, 1,
     ["NEWS.md has no entry for %s," % VERSION, "project()"]),
    ("no NEWS.md", lambda tree: os.remove(os.path.join(tree, "NEWS.md")), True, 1,
     ["NEWS.md has no entry for %s," % VERSION]),
    ("debian/changelog of version 9.9-1", lambda tree: changelog_version(tree, "9.9-1"), True, 1,
     ["debian/changelog", "9.9-1", "is not %s," % VERSION, "project()"]),
    ("debian/changelog of version 1:%s-3, with an epoch" % VERSION,
     lambda tree: changelog_version(tree, "1:%s-3" % VERSION), True, 0,
     ["can be released", "1:%s-3 agrees" % VERSION]),
    ("quillfen.1 dated 2026-12-22", lambda tree: man_page_dated(tree, "2026-12-22"), True, 1,
     ["quillfen.1 is dated 2026-12-22", "NEWS.md dates %s" % VERSION]),
    ("README.md changed and not committed", readme_changed, False, 1,
     ["not committed", "README.md"]),
]


def checks(report, options, work):
    source = repository(options.source)
    for number, (what, change, commit, status, words) in enumerate(CASES):
        tree = os.path.join(work, "case-%d" % number)
        clone(source, tree)
        if change:
            change(tree)
        if change and commit:
            run(["git"] + IDENTITY + ["commit", "-q", "-a", "-m", what], cwd=tree, check=True)
        got, output = said([os.path.join(tree, "scripts", "release"), "--check"], cwd=tree,
                           env=without_key())
        last = output.strip().splitlines()[-1] if output.strip() else ""
        report.check("%s: scripts/release --check, its status and the words of its last line"
                     % what, got == status and all(word in last for word in words),
                     (got, last), (status, words))


def main():
    options = parser(__doc__)
    options.add_argument("check", choices=["folder", "checks"])
    options.add_argument("--source", required=True, type=os.path.abspath)
    options.add_argument("--work", required=True, type=os.path.abspath)
    options = options.parse_args()
    run_checks(folder if options.check == "folder" else checks, options, work=options.work,
               prefix="release-")


if __name__ == "__main__":
    main()
