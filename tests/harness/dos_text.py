# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""What DOS and Windows packages must be made of: names in 8.3 upper case,
and text whose every line ends in CR LF."""

import re

NAME = re.compile(r"[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?")


def eight_three(path):
    """Every part of a path (folders split by /) is an 8.3 upper-case name."""
    return all(NAME.fullmatch(part) for part in path.rstrip("/").split("/"))


def crlf_only(text):
    return text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n")
