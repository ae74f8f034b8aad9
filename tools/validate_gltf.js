#!/usr/bin/env node
// The Khronos glTF validator over model files, offline (tools/node_modules, from npm ci).
//   node tools/validate_gltf.js FILE...
// One line per issue: "<file>: <ERROR|WARNING|INFO|HINT> <code> <pointer>: <message>",
// then "<file>: N errors, N warnings". Exit 1 when a file has errors or cannot be read.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require(path.join(__dirname, 'node_modules', 'gltf-validator'));

const SEVERITY = ['ERROR', 'WARNING', 'INFO', 'HINT'];

async function check(file) {
    let bytes;
    try {
        bytes = new Uint8Array(fs.readFileSync(file));
    } catch (e) {
        console.log(`${file}: ERROR IO_ERROR : ${e.message}`);
        return false;
    }
    // Files beside the model are read from its folder, never from the network.
    const external = (uri) => new Promise((resolve, reject) => {
        if (/^[a-z][a-z0-9+.-]*:/i.test(uri)) return reject(new Error('not a local file'));
        fs.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri)),
                    (err, data) => err ? reject(err.toString()) : resolve(new Uint8Array(data)));
    });
    let report;
    try {
        report = await validator.validateBytes(bytes, {
            uri: path.basename(file), maxIssues: 200, externalResourceFunction: external,
        });
    } catch (e) {
        console.log(`${file}: ERROR UNREADABLE : ${e}`);
        return false;
    }
    for (const m of report.issues.messages)
        console.log(`${file}: ${SEVERITY[m.severity] || m.severity} ${m.code} ${m.pointer || ''}: ${m.message}`);
    console.log(`${file}: ${report.issues.numErrors} errors, ${report.issues.numWarnings} warnings`);
    return report.issues.numErrors === 0;
}

(async () => {
    const files = process.argv.slice(2);
    if (files.length === 0) {
        console.error('usage: validate_gltf.js FILE...');
        process.exit(2);
    }
    let ok = true;
    for (const f of files) ok = (await check(f)) && ok;
    process.exit(ok ? 0 : 1);
})();
