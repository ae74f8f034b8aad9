// The steps of korvex fix on a read document, for the command (fix.mjs, Node.js) and the
// model check page (the browser) alike: each brings its own reader and writer (glTF
// Transform's NodeIO or WebIO, with the Draco and meshopt decoders) and its own image codec.
//
//   fixDocument(io, jsonDoc, images) -> names: an unnamed mesh node under a named meshless
//   one takes its name -> dequantize -> each node's world matrix from the file's own numbers
//   (TRS or matrix, shear kept) -> a private copy of its mesh -> baked into positions,
//   normals and tangents (a flipping part: rotation and scale only, its origin stays its
//   hinge) -> node transforms identity -> texture transforms into the texture coordinates
//   -> WebP and AVIF as PNG, images over the game's limit scaled down -> compression,
//   quantization and image-format extensions removed -> one buffer, images embedded
//   -> {doc, notes}, for the caller to write as GLB
//
// images.reencode(bytes, {side, maxPixels, jpeg}) -> {meta: {width, height} of the source,
// bytes: {data, info: {width, height}}}: the picture as PNG (JPEG when `jpeg`), scaled to fit
// side x side when it has more than maxPixels.
import { PropertyType } from '@gltf-transform/core';
import { dequantize, unpartition } from '@gltf-transform/functions';

// Where the game puts a flipping part's hinge: 0.56 m up the arm (glTF +Y, stowed).
const HINGE = [0, 0.56, 0];
const HINGE_TOLERANCE = 0.01;  // metres
// Extensions whose work this tool undoes; left on the document the writer would redo it.
const UNDONE = ['KHR_draco_mesh_compression', 'EXT_meshopt_compression', 'KHR_mesh_quantization',
                'EXT_texture_webp', 'EXT_texture_avif'];
// The library's image limit (mod/assets/limits.h).
const MAX_IMAGE_PIXELS = 4096 * 4096;

// ---------------------------------------------------------------------------------------
// Part kinds, as the library names them (mod/assets/glb_extract.cpp)
// ---------------------------------------------------------------------------------------
const BODY = 0, ARM = 1, FLIP = 2;
function kindOf(nodeName, meshName) {
    if (nodeName) {
        if (nodeName.includes('004')) return FLIP;
        if (nodeName.includes('001') || nodeName.includes('net')) return ARM;
    }
    if (meshName.includes('003') || meshName.includes('004')) return FLIP;
    if (meshName.includes('net')) return ARM;
    return BODY;
}

// ---------------------------------------------------------------------------------------
// 4 x 4 column-major matrices
// ---------------------------------------------------------------------------------------
function multiply(a, b) {
    const out = new Array(16).fill(0);
    for (let c = 0; c < 4; ++c)
        for (let r = 0; r < 4; ++r)
            for (let k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return out;
}
function compose(t = [0, 0, 0], q = [0, 0, 0, 1], s = [1, 1, 1]) {
    const [x, y, z, w] = q;
    const r = [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w),
               2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
               2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)];
    return [r[0] * s[0], r[1] * s[0], r[2] * s[0], 0, r[3] * s[1], r[4] * s[1], r[5] * s[1], 0,
            r[6] * s[2], r[7] * s[2], r[8] * s[2], 0, t[0], t[1], t[2], 1];
}
function localMatrix(node) {
    if (Array.isArray(node.matrix) && node.matrix.length === 16) return node.matrix.slice();
    return compose(node.translation, node.rotation, node.scale);
}
function isIdentity(m) {
    return m.every((v, i) => Math.abs(v - (i % 5 === 0 ? 1 : 0)) < 1e-6);
}
// The linear part's determinant and inverse transpose (for normals), as 3 x 3 row arrays.
function linear(m) {
    const a = [[m[0], m[4], m[8]], [m[1], m[5], m[9]], [m[2], m[6], m[10]]];
    const det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const cof = (r, c) => {
        const rows = [0, 1, 2].filter((i) => i !== r), cols = [0, 1, 2].filter((i) => i !== c);
        const v = a[rows[0]][cols[0]] * a[rows[1]][cols[1]] - a[rows[0]][cols[1]] * a[rows[1]][cols[0]];
        return (r + c) % 2 ? -v : v;
    };
    // inverse transpose = cofactor matrix / det
    const invT = [0, 1, 2].map((r) => [0, 1, 2].map((c) => cof(r, c) / (det || 1)));
    return { a, det, invT };
}

// World matrices of every node, from the file's own numbers (index order of json.nodes).
function worldMatrices(json) {
    const nodes = json.nodes || [];
    const parent = new Array(nodes.length).fill(-1);
    nodes.forEach((n, i) => (n.children || []).forEach((c) => { if (c >= 0 && c < nodes.length) parent[c] = i; }));
    const world = new Array(nodes.length);
    const visit = (i, depth) => {
        if (world[i]) return world[i];
        const local = localMatrix(nodes[i]);
        world[i] = parent[i] >= 0 && depth < nodes.length ? multiply(visit(parent[i], depth + 1), local) : local;
        return world[i];
    };
    nodes.forEach((_, i) => visit(i, 0));
    return { world, parent };
}

// ---------------------------------------------------------------------------------------
// Baking
// ---------------------------------------------------------------------------------------
// A copy of the mesh whose primitives own their accessors, so baking it moves no one else.
function privateMesh(doc, mesh) {
    const copy = doc.createMesh(mesh.getName());
    for (const prim of mesh.listPrimitives()) {
        const p = prim.clone();
        for (const semantic of prim.listSemantics()) p.setAttribute(semantic, prim.getAttribute(semantic).clone());
        if (prim.getIndices()) p.setIndices(prim.getIndices().clone());
        copy.addPrimitive(p);
    }
    return copy;
}

function transformAccessor(accessor, fn) {
    const el = [];
    for (let i = 0; i < accessor.getCount(); ++i) {
        accessor.getElement(i, el);
        accessor.setElement(i, fn(el));
    }
}

function bakePrimitive(doc, prim, m) {
    const { a, det, invT } = linear(m);
    const apply3 = (r, v) => [0, 1, 2].map((i) => r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2]);
    const unit = (v) => {
        const n = Math.hypot(v[0], v[1], v[2]);
        return n > 0 ? v.map((x) => x / n) : v;
    };
    const position = prim.getAttribute('POSITION');
    if (position) {
        transformAccessor(position, (p) => apply3(a, p).map((v, i) => v + m[12 + i]));
        position.setNormalized(false);
    }
    const normal = prim.getAttribute('NORMAL');
    if (normal) transformAccessor(normal, (n) => unit(apply3(invT, n)));
    const tangent = prim.getAttribute('TANGENT');
    if (tangent)
        transformAccessor(tangent, (t) => [...unit(apply3(a, t)), (t[3] ?? 1) * (det < 0 ? -1 : 1)]);
    // A mirroring transform turns every triangle over; the faces keep facing out.
    if (det < 0 && prim.getMode() === 4) {
        let indices = prim.getIndices();
        if (!indices) {
            const n = position ? position.getCount() : 0;
            indices = doc.createAccessor().setType('SCALAR')
                .setArray(n > 65535 ? new Uint32Array(n) : new Uint16Array(n));
            for (let i = 0; i < n; ++i) indices.setScalar(i, i);
            const buffer = doc.getRoot().listBuffers()[0];
            if (buffer) indices.setBuffer(buffer);
            prim.setIndices(indices);
        }
        for (let i = 0; i + 2 < indices.getCount(); i += 3) {
            const b = indices.getScalar(i + 1);
            indices.setScalar(i + 1, indices.getScalar(i + 2));
            indices.setScalar(i + 2, b);
        }
    }
}

function fmt(v) {
    return '(' + v.map((x) => x.toFixed(3)).join(', ') + ')';
}

// ---------------------------------------------------------------------------------------
// Images: what the game cannot read is named, with the way out
// ---------------------------------------------------------------------------------------
function imageFormat(bytes) {
    if (!bytes || bytes.length < 12) return 'unknown';
    const ascii = (from, to) => String.fromCharCode(...bytes.slice(from, to));
    if (bytes[0] === 0x89 && ascii(1, 4) === 'PNG') return 'PNG';
    if (bytes[0] === 0xff && bytes[1] === 0xd8) return 'JPEG';
    if (ascii(0, 4) === 'RIFF' && ascii(8, 12) === 'WEBP') return 'WebP';
    if (ascii(4, 8) === 'ftyp' && /avi[fs]/.test(ascii(8, 12))) return 'AVIF';
    if (bytes[0] === 0xab && ascii(1, 7) === 'KTX 20') return 'KTX2';
    return 'unknown';
}
function pngSize(bytes) {
    const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    return bytes.length >= 24 ? [v.getUint32(16), v.getUint32(20)] : [0, 0];
}
function jpegSize(bytes) {
    for (let i = 2; i + 9 < bytes.length;) {
        if (bytes[i] !== 0xff) return [0, 0];
        const marker = bytes[i + 1], length = (bytes[i + 2] << 8) | bytes[i + 3];
        if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker))
            return [(bytes[i + 7] << 8) | bytes[i + 8], (bytes[i + 5] << 8) | bytes[i + 6]];
        i += 2 + length;
    }
    return [0, 0];
}

// What the game cannot decode becomes PNG; what is over its limit is scaled to fit.
async function reencodeImages(doc, notes, images) {
    const side = Math.floor(Math.sqrt(MAX_IMAGE_PIXELS));
    for (const texture of doc.getRoot().listTextures()) {
        const image = texture.getImage();
        const format = imageFormat(image);
        const name = texture.getName() || texture.getURI() || 'unnamed';
        if (format === 'KTX2') {
            notes.push(`texture '${name}' is KTX2, which the game does not decode and this tool cannot convert: ` +
                       `export the texture as PNG or JPEG (Blender: the glTF exporter's Images: Automatic)`);
            continue;
        }
        if (!['WebP', 'AVIF', 'PNG', 'JPEG'].includes(format)) continue;
        const [w, h] = format === 'PNG' ? pngSize(image) : format === 'JPEG' ? jpegSize(image) : [0, 0];
        const decodable = format === 'PNG' || format === 'JPEG';
        if (decodable && w * h <= MAX_IMAGE_PIXELS) continue;
        const jpeg = format === 'JPEG';
        const { meta, bytes } = await images.reencode(image, { side, maxPixels: MAX_IMAGE_PIXELS, jpeg });
        const over = meta.width * meta.height > MAX_IMAGE_PIXELS;
        texture.setImage(new Uint8Array(bytes.data)).setMimeType(jpeg ? 'image/jpeg' : 'image/png');
        if (texture.getURI()) texture.setURI(texture.getURI().replace(/\.\w+$/, jpeg ? '.jpg' : '.png'));
        notes.push(`texture '${name}': ${format} ${meta.width} x ${meta.height}` +
                   (over ? ` scaled to ${bytes.info.width} x ${bytes.info.height} (the game's limit is 4096 x 4096 pixels)` : '') +
                   (decodable ? '' : `, re-encoded as PNG (the game decodes PNG and JPEG only)`));
    }
}

// A texture transform (Blender's Mapping node, KHR_texture_transform) on the texture the
// game draws goes into the texture coordinates, which is all the game reads.
async function bakeTextureTransforms(doc, notes) {
    for (const mesh of doc.getRoot().listMeshes())
        for (const prim of mesh.listPrimitives()) {
            const material = prim.getMaterial();
            if (!material) continue;
            const info = material.getBaseColorTexture() ? material.getBaseColorTextureInfo()
                       : material.getEmissiveTexture() ? material.getEmissiveTextureInfo() : null;
            const transform = info && info.getExtension('KHR_texture_transform');
            const uv = prim.getAttribute('TEXCOORD_0');
            if (!transform || !uv) continue;
            if ((transform.getTexCoord() ?? info.getTexCoord()) !== 0) continue;
            const [ox, oy] = transform.getOffset(), [sx, sy] = transform.getScale();
            const c = Math.cos(transform.getRotation()), s = Math.sin(transform.getRotation());
            const copy = uv.clone().setNormalized(false).setArray(new Float32Array(uv.getCount() * 2));
            const el = [];
            for (let i = 0; i < uv.getCount(); ++i) {
                uv.getElement(i, el);
                copy.setElement(i, [c * sx * el[0] + s * sy * el[1] + ox, -s * sx * el[0] + c * sy * el[1] + oy]);
            }
            prim.setAttribute('TEXCOORD_0', copy);
            notes.push(`mesh '${mesh.getName()}': the texture transform of material '${material.getName()}' is now in its texture coordinates`);
        }
    for (const material of doc.getRoot().listMaterials())
        for (const info of [material.getBaseColorTextureInfo(), material.getEmissiveTextureInfo()])
            if (info && info.getExtension('KHR_texture_transform') &&
                (info === material.getBaseColorTextureInfo() || !material.getBaseColorTexture()))
                info.setExtension('KHR_texture_transform', null);
    const root = doc.getRoot();
    const infos = (m) => [m.getBaseColorTextureInfo(), m.getEmissiveTextureInfo(), m.getNormalTextureInfo(),
                          m.getOcclusionTextureInfo(), m.getMetallicRoughnessTextureInfo()];
    const stillUsed = root.listMaterials().some((m) => infos(m).some((i) => i && i.getExtension('KHR_texture_transform')));
    if (!stillUsed) for (const ext of root.listExtensionsUsed()) if (ext.extensionName === 'KHR_texture_transform') ext.dispose();
}

// ---------------------------------------------------------------------------------------
// The tool
// ---------------------------------------------------------------------------------------
export async function fixDocument(io, jsonDoc, images) {
    const json = jsonDoc.json;
    const { world, parent } = worldMatrices(json);
    const doc = await io.readJSON(jsonDoc);
    const root = doc.getRoot();
    const nodes = root.listNodes();  // in the file's order, as json.nodes
    const notes = [];

    // A compressor may move a named node's mesh onto a new unnamed child: the child takes
    // the name, so the part keeps the kind its maker gave it.
    nodes.forEach((node, i) => {
        if (node.getName() || !node.getMesh() || parent[i] < 0) return;
        const up = nodes[parent[i]];
        if (up.getName() && !up.getMesh()) {
            node.setName(up.getName());
            notes.push(`node '${up.getName()}': its mesh sat on an unnamed child node, which now carries the name`);
        }
    });

    await doc.transform(dequantize());

    const users = new Map();
    for (const node of nodes) if (node.getMesh()) users.set(node.getMesh(), (users.get(node.getMesh()) || 0) + 1);
    const originals = new Set(users.keys());
    nodes.forEach((node, i) => {
        const mesh = node.getMesh();
        if (!mesh) return;
        const label = node.getName() || `(node ${i})`;
        const kind = kindOf(node.getName(), mesh.getName());
        const m = world[i].slice();
        if (kind === FLIP) {
            const origin = [m[12], m[13], m[14]];
            if (Math.hypot(origin[0] - HINGE[0], origin[1] - HINGE[1], origin[2] - HINGE[2]) > HINGE_TOLERANCE)
                notes.push(`node '${label}' (flipping part): its origin, its hinge, is at ${fmt(origin)} in the scene; ` +
                           `the game puts the hinge 0.56 m up the arm, at ${fmt(HINGE)}, so it is drawn there. ` +
                           `In Blender set its origin on the hinge and move the part so the hinge sits at the arm's end`);
            m[12] = m[13] = m[14] = 0;  // its own origin stays its hinge
        }
        const copy = privateMesh(doc, mesh);
        if (!isIdentity(m)) for (const prim of copy.listPrimitives()) bakePrimitive(doc, prim, m);
        node.setMesh(copy);
        if ((users.get(mesh) || 0) > 1) notes.push(`node '${label}': its mesh '${mesh.getName()}' is shared; it now has its own copy`);
    });
    for (const node of nodes) node.setTranslation([0, 0, 0]).setRotation([0, 0, 0, 1]).setScale([1, 1, 1]);
    for (const mesh of originals) {
        for (const prim of mesh.listPrimitives()) prim.dispose();
        mesh.dispose();
    }

    for (const ext of root.listExtensionsUsed()) if (UNDONE.includes(ext.extensionName)) ext.dispose();

    await bakeTextureTransforms(doc, notes);
    await reencodeImages(doc, notes, images);
    for (const accessor of root.listAccessors())
        if (accessor.listParents().every((p) => p.propertyType === PropertyType.ROOT)) accessor.dispose();

    await doc.transform(unpartition());
    // Images given by URI go into the GLB's binary chunk.
    for (const texture of root.listTextures()) texture.setURI('');
    return { doc, notes };
}
