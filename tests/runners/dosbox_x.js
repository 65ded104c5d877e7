#!/usr/bin/env node
// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// Runs one DOSBox-X session headless, on host directories as its drives:
//   node dosbox_x.js --permissions=user|root CONFIG C-DIRECTORY D-DIRECTORY [MARKER]
// CONFIG is a dosbox.conf whose [autoexec] mounts the drives as
// "mount c c" and "mount d d" and ends in EXIT. DOSBox-X here is the
// WebAssembly build of the npm package "emulators", which has no host
// directories: each directory is copied into the emulator's in-memory file
// system before DOS starts, and afterwards every file that DOS wrote or made
// is copied back and every one it deleted is deleted, so that a file DOS did
// not touch keeps its bytes and its modification time on the host.
// A file of mode 0444 on the host is one of 0444 in the emulator. Its file
// system checks each open against the mode as an ordinary user's does
// (--permissions=user), or lets every open through as root's does
// (--permissions=root); DOS sees the read-only attribute either way.
// Ends with 0 once DOS reached EXIT, else with 1 and a message. The whole
// session runs inside one call, so the time limit is the caller's: it kills
// this process.
// When DOS makes the file MARKER on D: (FAULTS.EXE holds a call of the
// program's, for a kill at it), the emulator stops there: C: is copied back
// as it stands, which is what a power cut would leave on the disk, MARKER
// is made in the host's D-DIRECTORY, and the process waits to be killed.

"use strict";

const fs = require("fs");
const path = require("path");
const Module = require("module");

const dist = path.join(path.dirname(require.resolve("emulators/package.json")), "dist") + "/";
const home = "/home/web_user";

// The emulator's glue, loaded with two changes.
// - syncSleep() returns at once. As shipped it unwinds and rewinds the wasm
//   stack (Asyncify) every 24 ms or so to let the browser's event loop run,
//   and about one session in seven then crashes inside DOS ("null function or
//   function signature mismatch", "unreachable"). Without the sleeps DOS runs
//   straight through to EXIT.
// - the start of a run ("wc-run", once the files of the start-up are in
//   place) calls globalThis.beforeDosStarts(Module) first, so that the drives
//   are laid out and the file system's permission checks, which the glue
//   turns off, are set as the first argument says before DOS runs.
function loadPatchedGlue() {
    const file = dist + "wdosbox-x.js";
    let text = fs.readFileSync(file, "utf8");
    const patches = [
        ["function syncSleep(ms,nonSkippable){", "function syncSleep(ms,nonSkippable){return;"],
        ['case"wc-run":{', 'case"wc-run":{globalThis.beforeDosStarts(Module);'],
    ];
    for (const [from, to] of patches) {
        if (text.split(from).length !== 2)
            throw new Error("the glue of this version of emulators has no single " + from);
        text = text.replace(from, to);
    }
    const glue = new Module(file, module);
    glue.filename = file;
    glue.paths = Module._nodeModulePaths(dist);
    glue._compile(text, file);
    glue.loaded = true;
    require.cache[file] = glue;
}

// Host directory -> emulator directory; returns the modification time of
// every file put there, by emulator path.
function copyIn(FS, from, to, times) {
    FS.mkdir(to);
    for (const name of fs.readdirSync(from)) {
        const hostPath = path.join(from, name);
        const dosPath = to + "/" + name;
        const stat = fs.statSync(hostPath);
        if (stat.isDirectory()) {
            copyIn(FS, hostPath, dosPath, times);
            continue;
        }
        // An exact-length copy: a Buffer may be a view of a larger pool.
        FS.writeFile(dosPath, new Uint8Array(fs.readFileSync(hostPath)));
        if ((stat.mode & 0o222) === 0)
            FS.chmod(dosPath, 0o444);
        times.set(dosPath, FS.stat(dosPath).mtime.getTime());
    }
}

// Emulator directory -> host directory: what DOS wrote, made or deleted.
function copyOut(FS, from, to, times) {
    const names = FS.readdir(from).filter((name) => name !== "." && name !== "..");
    for (const name of fs.readdirSync(to)) {
        if (!names.includes(name))
            fs.rmSync(path.join(to, name), { recursive: true });
    }
    for (const name of names) {
        const dosPath = from + "/" + name;
        const hostPath = path.join(to, name);
        const stat = FS.stat(dosPath);
        if (FS.isDir(stat.mode)) {
            if (!fs.existsSync(hostPath))
                fs.mkdirSync(hostPath);
            copyOut(FS, dosPath, hostPath, times);
        } else if (times.get(dosPath) !== stat.mtime.getTime() || !fs.existsSync(hostPath)) {
            fs.writeFileSync(hostPath, FS.readFile(dosPath));
        }
    }
}

async function main() {
    const [permissions, config, cDirectory, dDirectory, marker] = process.argv.slice(2);
    if (permissions !== "--permissions=user" && permissions !== "--permissions=root")
        throw new Error("the first argument is --permissions=user or --permissions=root");
    const drives = [["c", cDirectory], ["d", dDirectory]];
    const times = new Map();
    let FS = null;
    globalThis.beforeDosStarts = (emulator) => {
        FS = emulator.FS;
        for (const [letter, directory] of drives)
            copyIn(FS, directory, home + "/" + letter, times);
        FS.ignorePermissions = permissions === "--permissions=root";
        const open = FS.open;
        FS.open = function (file, ...rest) {
            const full = path.posix.resolve(FS.cwd(), String(file));
            if (marker !== undefined && full === home + "/d/" + marker) {
                copyOut(FS, home + "/c", cDirectory, times);
                fs.writeFileSync(path.join(dDirectory, marker), "");
                Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0);
            }
            return open.call(this, file, ...rest);
        };
    };
    loadPatchedGlue();
    require(dist + "emulators.js");
    const emulators = globalThis.emulators;
    emulators.pathPrefix = dist;
    // The promise resolves once the [autoexec] has run to its EXIT.
    const session = await emulators.dosboxXNode([fs.readFileSync(config, "utf8")]);
    if (!session.exited || FS === null)
        throw new Error("DOSBox-X returned before DOS reached EXIT");
    for (const [letter, directory] of drives)
        copyOut(FS, home + "/" + letter, directory, times);
}

// A failure inside the emulator may also come outside main()'s promise.
function fail(error) {
    console.error("dosbox_x.js: " + (error && error.stack ? error.stack : error));
    process.exit(1);
}
process.on("uncaughtException", fail);
process.on("unhandledRejection", fail);
main().then(() => process.exit(0), fail);
