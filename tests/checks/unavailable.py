#!/usr/bin/env python3
# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Stands for a test that could not be built here, for want of a tool the
build found missing: says what, and skips (a failure where no skip is
allowed).

  python3 -m checks.unavailable WHY..."""

import sys

from harness.report import skip

if __name__ == "__main__":
    skip(" ".join(sys.argv[1:]))
