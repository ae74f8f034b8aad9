// "Fix": the steps of ./korvex fix (tools/fix/fix_steps.mjs, packed with glTF Transform into
// fix_modules.js) run in the page on the checked file, with the browser's reader and writer
// (WebIO, the Draco and meshopt decoders) and its own image codec; the fixed file is then
// offered for download and checked again.
//   korvexFix(files) -> {bytes, notes}
'use strict';

// Images through the browser: decoded whatever its formats, scaled, encoded as PNG or JPEG.
const korvexPageImages = {
  async reencode(image, { side, maxPixels, jpeg }) {
    const bitmap = await createImageBitmap(new Blob([image]));
    const meta = { width: bitmap.width, height: bitmap.height };
    let width = meta.width, height = meta.height;
    if (width * height > maxPixels) {
      const k = Math.min(side / width, side / height);
      width = Math.max(1, Math.floor(width * k));
      height = Math.max(1, Math.floor(height * k));
    }
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext('2d').drawImage(bitmap, 0, 0, width, height);
    const blob = await canvas.convertToBlob({ type: jpeg ? 'image/jpeg' : 'image/png', quality: 0.92 });
    return { meta, bytes: { data: new Uint8Array(await blob.arrayBuffer()), info: { width, height } } };
  },
};

function korvexBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// A .gltf's resources: its files by the names its URIs give, and its data URIs decoded.
function korvexGltfResources(json, extra) {
  const resources = {};
  for (const item of [...(json.buffers || []), ...(json.images || [])]) {
    if (typeof item.uri !== 'string') continue;
    if (item.uri.startsWith('data:')) {
      resources[item.uri] = korvexBase64(item.uri.slice(item.uri.indexOf(',') + 1));
      continue;
    }
    const file = extra.find((e) => e.name === decodeURIComponent(item.uri));
    if (file) resources[item.uri] = new Uint8Array(file.bytes);
  }
  return resources;
}

async function korvexFix(files) {
  const core = await korvexImport('@gltf-transform/core');
  const { ALL_EXTENSIONS } = await korvexImport('@gltf-transform/extensions');
  const { MeshoptDecoder } = await korvexImport('meshoptimizer');
  const draco = (await korvexImport('draco3dgltf')).default;
  const { fixDocument } = await korvexImport('./fix/fix_steps.mjs');
  await MeshoptDecoder.ready;
  const io = new core.WebIO().registerExtensions(ALL_EXTENSIONS).registerDependencies({
    'draco3d.decoder': await draco.createDecoderModule({ wasmBinary: korvexBase64(self.KORVEX_DRACO_WASM).buffer }),
    'meshopt.decoder': MeshoptDecoder,
  });
  const bytes = new Uint8Array(files.model);
  let jsonDoc;
  if (String.fromCharCode(...bytes.slice(0, 4)) === 'glTF') {
    jsonDoc = await io.binaryToJSON(bytes);
  } else {
    const json = JSON.parse(new TextDecoder().decode(bytes));
    jsonDoc = { json, resources: korvexGltfResources(json, files.extra || []) };
  }
  const { doc, notes } = await fixDocument(io, jsonDoc, korvexPageImages);
  return { bytes: await io.writeBinary(doc), notes };
}
