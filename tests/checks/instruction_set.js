#!/usr/bin/env node
// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Decodes 32-bit x86 code with iced-x86 and says, for each instruction,
// what it is and which CPUID features a processor needs to run it:
//   node instruction_set.js ICED-X86-FOLDER < SECTIONS
// SECTIONS is JSON on standard input, a list of {"name", "address",
// "bytes"} (the address of the first byte, the bytes in hex). Every byte is
// decoded, from the first on, each instruction where the one before ended;
// bytes that are no instruction come out as iced-x86's INVALID. Standard
// output is one JSON object a line, an instruction each, in order:
// {"section", "address", "bytes", "text" (AT&T syntax, as objdump writes
// it), "code" (iced-x86's name of the encoding), "features"}. What a
// Pentium Pro lacks is for the caller to judge.

"use strict";

const fs = require("fs");
const { Code, CpuidFeature, Decoder, DecoderOptions, Formatter, FormatterSyntax } =
    require(process.argv[2]);

const formatter = new Formatter(FormatterSyntax.Gas);
const lines = [];
for (const section of JSON.parse(fs.readFileSync(0, "utf8"))) {
    const bytes = Buffer.from(section.bytes, "hex");
    // The decoder's default options: the encodings as today's processors
    // read them, and those that no processor takes (a LOCK where none may
    // go, say) as INVALID.
    const decoder = new Decoder(32, bytes, DecoderOptions.None);
    decoder.ip = BigInt(section.address);
    while (decoder.canDecode) {
        const instruction = decoder.decode();
        const offset = Number(instruction.ip) - section.address;
        lines.push(JSON.stringify({
            section: section.name,
            address: Number(instruction.ip),
            bytes: bytes.subarray(offset, offset + instruction.length).toString("hex"),
            text: formatter.format(instruction),
            code: Code[instruction.code],
            features: Array.from(instruction.cpuidFeatures(), (feature) => CpuidFeature[feature]),
        }));
        instruction.free();
    }
    decoder.free();
}
lines.push("");
fs.writeFileSync(1, lines.join("\n"));
