#!/usr/bin/env node
// Writes the models the fix tests start from (run once; the files are kept in the tree):
//   node tools/fix/make_test_models.mjs tests/tools/fix_models
//
//   transforms.glb  written by hand: a rotated, scaled, moved parent with the body under it,
//                   an arm under a shearing matrix, one mesh on two nodes, a flipping part
//                   turned about its hinge 0.56 m up, and a body whose mesh a compressor
//                   moved onto an unnamed child
//   quantized.glb, draco.glb, meshopt.glb   the same through glTF Transform's quantize,
//                   draco and meshopt (which keep world matrices as TRS: no shear there)
//
//   node tools/fix/make_test_models.mjs --images OUTDIR   (in the test run: one image is
//                   over 4096 x 4096 pixels, too large to keep)
//   textures.glb    a WebP texture moved and scaled by a texture transform, and a PNG over
//                   the game's pixel limit
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const toolsDir = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const require = createRequire(path.join(toolsDir, 'package.json'));
const { NodeIO, Document } = require('@gltf-transform/core');
const { ALL_EXTENSIONS, EXTTextureWebP, KHRTextureTransform } = require('@gltf-transform/extensions');
const sharp = require('sharp');
const { quantize, draco, meshopt } = require('@gltf-transform/functions');
const draco3d = require('draco3dgltf');
const { MeshoptEncoder, MeshoptDecoder } = require('meshoptimizer');

const images = process.argv[2] === '--images';
const out = process.argv[images ? 3 : 2];
if (!out) {
    console.error('usage: make_test_models.mjs [--images] OUTDIR');
    process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
if (images) {
    await texturedModel(path.join(out, 'textures.glb'));
    process.exit(0);
}

// One triangle per mesh, with normals, indexed.
const meshes = {
    plate: [[0.1, 0, 0], [0, 0.1, 0], [0, 0, 0.1]],
    stick: [[0, 0, 0], [0, 0.2, 0], [0.02, 0.2, 0]],
    bolt: [[0, 0, 0], [0.05, 0, 0], [0, 0.05, 0]],
    // about its hinge, its box centred there (a quantizer's offset is then zero)
    claw: [[-0.03, -0.1, 0], [0.03, -0.1, 0], [0, 0.1, 0]],
    tail: [[0, 0, 0], [0.1, 0, 0], [0, 0.1, 0]],
};
const s = Math.SQRT1_2;
const nodes = [
    { name: 'frame', translation: [0, 0.2, 0], rotation: [0, s, 0, s], scale: [2, 2, 2], children: [1] },
    { name: 'body', mesh: 'plate' },
    { name: 'arm_net', mesh: 'stick', matrix: [1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] },
    { name: 'bolt_left', mesh: 'bolt', translation: [-0.3, 0, 0] },
    { name: 'bolt_right', mesh: 'bolt', translation: [0.3, 0, 0] },
    { name: 'claw_004', mesh: 'claw', translation: [0, 0.56, 0], rotation: [s, 0, 0, s] },
    { name: 'tail', translation: [0, 0, 0.4], children: [7] },
    { mesh: 'tail' },
];

function handWritten() {
    const chunks = [];
    let length = 0;
    const bufferViews = [], accessors = [], gltfMeshes = [], names = Object.keys(meshes);
    const view = (bytes, target) => {
        bufferViews.push({ buffer: 0, byteOffset: length, byteLength: bytes.byteLength, target });
        chunks.push(Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength));
        length += bytes.byteLength;
        const pad = (4 - (length % 4)) % 4;
        if (pad) chunks.push(Buffer.alloc(pad)), (length += pad);
        return bufferViews.length - 1;
    };
    for (const name of names) {
        const p = meshes[name].flat();
        const min = [0, 1, 2].map((i) => Math.min(...meshes[name].map((v) => v[i])));
        const max = [0, 1, 2].map((i) => Math.max(...meshes[name].map((v) => v[i])));
        accessors.push({ bufferView: view(new Float32Array(p), 34962), componentType: 5126, count: 3, type: 'VEC3', min, max });
        accessors.push({ bufferView: view(new Float32Array([0, 0, 1, 0, 0, 1, 0, 0, 1]), 34962), componentType: 5126, count: 3, type: 'VEC3' });
        accessors.push({ bufferView: view(new Uint16Array([0, 1, 2, 0]), 34963), componentType: 5123, count: 3, type: 'SCALAR' });
        const a = accessors.length - 3;
        gltfMeshes.push({ name, primitives: [{ attributes: { POSITION: a, NORMAL: a + 1 }, indices: a + 2 }] });
    }
    const json = {
        asset: { version: '2.0', generator: 'korvex make_test_models' },
        scene: 0,
        scenes: [{ nodes: [0, 2, 3, 4, 5, 6] }],
        nodes: nodes.map((n) => {
            const o = { ...n };
            if (o.mesh !== undefined) o.mesh = names.indexOf(o.mesh);
            return o;
        }),
        meshes: gltfMeshes,
        accessors,
        bufferViews,
        buffers: [{ byteLength: length }],
    };
    let text = Buffer.from(JSON.stringify(json));
    text = Buffer.concat([text, Buffer.alloc((4 - (text.length % 4)) % 4, 0x20)]);
    const bin = Buffer.concat(chunks);
    const header = Buffer.alloc(12);
    header.writeUInt32LE(0x46546c67, 0), header.writeUInt32LE(2, 4);
    header.writeUInt32LE(12 + 8 + text.length + 8 + bin.length, 8);
    const chunk = (type, data) => {
        const h = Buffer.alloc(8);
        h.writeUInt32LE(data.length, 0), h.writeUInt32LE(type, 4);
        return Buffer.concat([h, data]);
    };
    return Buffer.concat([header, chunk(0x4e4f534a, text), chunk(0x004e4942, bin)]);
}

const plain = handWritten();
fs.writeFileSync(path.join(out, 'transforms.glb'), plain);

await MeshoptEncoder.ready;
const io = new NodeIO().registerExtensions(ALL_EXTENSIONS).registerDependencies({
    'draco3d.encoder': await draco3d.createEncoderModule(),
    'draco3d.decoder': await draco3d.createDecoderModule(),
    'meshopt.encoder': MeshoptEncoder,
    'meshopt.decoder': MeshoptDecoder,
});
for (const [file, transform] of [['quantized.glb', quantize()], ['draco.glb', draco()], ['meshopt.glb', meshopt({ encoder: MeshoptEncoder })]]) {
    const doc = await io.readBinary(new Uint8Array(plain));
    await doc.transform(transform);
    fs.writeFileSync(path.join(out, file), await io.writeBinary(doc));
}
console.log(`wrote ${out}: transforms.glb quantized.glb draco.glb meshopt.glb`);

// A quad "body" painted with a 4 x 4 red WebP, its texture offset (0.5, 0.25) and scaled 2x;
// an "arm_net" quad painted with a 4200 x 4100 green PNG.
async function texturedModel(file) {
    const doc = new Document();
    const buffer = doc.createBuffer();
    const solid = (w, h, rgb) => sharp({ create: { width: w, height: h, channels: 3, background: rgb } });
    const webp = await solid(4, 4, { r: 255, g: 0, b: 0 }).webp({ lossless: true }).toBuffer();
    const png = await solid(4200, 4100, { r: 0, g: 255, b: 0 }).png({ compressionLevel: 9 }).toBuffer();
    doc.createExtension(EXTTextureWebP).setRequired(true);
    const transforms = doc.createExtension(KHRTextureTransform).setRequired(true);
    const scene = doc.createScene();
    const quad = (name, material, x) => {
        const position = doc.createAccessor().setType('VEC3').setBuffer(buffer)
            .setArray(new Float32Array([x, 0, 0, x + 0.1, 0, 0, x + 0.1, 0.1, 0, x, 0.1, 0]));
        const uv = doc.createAccessor().setType('VEC2').setBuffer(buffer).setArray(new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]));
        const indices = doc.createAccessor().setType('SCALAR').setBuffer(buffer).setArray(new Uint16Array([0, 1, 2, 0, 2, 3]));
        const prim = doc.createPrimitive().setAttribute('POSITION', position).setAttribute('TEXCOORD_0', uv)
            .setIndices(indices).setMaterial(material);
        scene.addChild(doc.createNode(name).setMesh(doc.createMesh(name).addPrimitive(prim)));
    };
    const paint = doc.createMaterial('paint').setBaseColorTexture(doc.createTexture('red').setImage(new Uint8Array(webp)).setMimeType('image/webp'));
    paint.getBaseColorTextureInfo().setExtension('KHR_texture_transform',
        transforms.createTransform().setOffset([0.5, 0.25]).setScale([2, 2]));
    quad('body', paint, 0);
    quad('arm_net', doc.createMaterial('big').setBaseColorTexture(doc.createTexture('green').setImage(new Uint8Array(png)).setMimeType('image/png')), 0.2);
    const io = new NodeIO().registerExtensions(ALL_EXTENSIONS);
    fs.writeFileSync(file, await io.writeBinary(doc));
}
