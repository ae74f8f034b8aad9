#!/usr/bin/env node
// korvex fix: a device model as the game draws it, the way the editor showed it.
//   node tools/fix/fix.mjs IN [OUT]        (OUT: IN with .fixed.glb)
//
// The game takes every mesh in its own coordinates, ignores node transforms, cannot decode
// compressed geometry and reads attributes as plain numbers. This writes a GLB where all
// of that is already done:
//
//   read (Draco, meshopt decoded) -> names: an unnamed mesh node under a named meshless one
//   takes its name -> dequantize -> each node's world matrix from the file's own numbers
//   (TRS or matrix, shear kept) -> a private copy of its mesh -> baked into positions,
//   normals and tangents (a flipping part: rotation and scale only, its origin stays its
//   hinge) -> node transforms identity -> texture transforms into the texture coordinates
//   -> WebP and AVIF as PNG, images over the game's limit scaled down -> compression,
//   quantization and image-format extensions removed -> one buffer, images embedded -> GLB
//   -> the validator and inspect on the result.
//
// Environment: KORVEX_INSPECT, the inspect program to run on the result (./korvex fix sets
// it); without it the Khronos validator alone is run.
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
// As modules, so the steps (fix_steps.mjs) and this share one glTF Transform.
import { NodeIO } from '@gltf-transform/core';
import { ALL_EXTENSIONS } from '@gltf-transform/extensions';
import { fixDocument } from './fix_steps.mjs';  // the steps, shared with the model check page

const here = path.dirname(fileURLToPath(import.meta.url));
const toolsDir = path.dirname(here);
const require = createRequire(path.join(toolsDir, 'package.json'));
const draco3d = require('draco3dgltf');
const { MeshoptDecoder } = require('meshoptimizer');
const sharp = require('sharp');  // image decoding and encoding (WebP, AVIF, PNG, JPEG)

// Images through sharp: decoded whatever their format, scaled, encoded as PNG or JPEG.
const sharpImages = {
    async reencode(image, { side, maxPixels, jpeg }) {
        let picture = sharp(Buffer.from(image), { limitInputPixels: false });
        const meta = await picture.metadata();
        if (meta.width * meta.height > maxPixels) picture = picture.resize({ width: side, height: side, fit: 'inside' });
        const bytes = await (jpeg ? picture.jpeg({ quality: 92 }) : picture.png()).toBuffer({ resolveWithObject: true });
        return { meta, bytes };
    },
};

async function fix(input, output) {
    const io = new NodeIO().registerExtensions(ALL_EXTENSIONS).registerDependencies({
        'draco3d.decoder': await draco3d.createDecoderModule(),
        'meshopt.decoder': (await MeshoptDecoder.ready, MeshoptDecoder),
    });
    const { doc, notes } = await fixDocument(io, await io.readAsJSON(input), sharpImages);
    await io.write(output, doc);
    return notes;
}

function usage() {
    console.error('usage: korvex fix IN.glb [OUT.glb]   (OUT: IN with .fixed.glb)');
    process.exit(2);
}

const args = process.argv.slice(2);
if (args.length < 1 || args.length > 2 || args[0].startsWith('-')) usage();
const input = args[0];
const output = args[1] || input.replace(/\.(glb|gltf)$/i, '') + '.fixed.glb';
let notes;
try {
    notes = await fix(input, output);
} catch (e) {
    console.error(`korvex fix: ${input}: ${e.message}`);
    process.exit(1);
}
console.log(`korvex fix: wrote ${output}`);
for (const n of notes) console.log(`  note: ${n}`);

// The result through the validator and inspect, both printed.
const inspect = process.env.KORVEX_INSPECT;
let status = 0;
if (inspect) {
    const r = spawnSync(inspect, [output], { stdio: 'inherit' });
    status = r.status ?? 1;
} else {
    const r = spawnSync(process.execPath, [path.join(toolsDir, 'validate_gltf.js'), output], { stdio: 'inherit' });
    status = r.status ?? 1;
    console.log('korvex fix: run ./korvex inspect on it to see it through the game\'s library');
}
process.exit(status === 0 ? 0 : 1);
