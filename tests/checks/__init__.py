# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Checks beyond the case table: what real consumers make of the program
(SeaBIOS, lintian, a console, cmd, a build), its packages, its layout, and
its edges (bad input, kills, large images). Each is a script,
python3 -m checks.NAME; each check says what it got and what it wanted."""
