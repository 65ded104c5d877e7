# Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
# Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
"""Running cases and checks: what a case is made of (model), the case
table's runs (run_case), the differential model (differential), what CMake
registers (registry), and what every check script shares (report, files)."""
