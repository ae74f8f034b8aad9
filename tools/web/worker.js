// The page's worker: the library (KorvexModule, compiled to WebAssembly) and its files, so a
// large model loads without holding up the page.
//
//   {check: files}   -> files into storage where the game looks -> korvex_check
//                    -> {checked: log, parts, loaded}
//   {draw: progress} -> korvex_draw -> {drawn: batches (vertices, indices, new textures)}
// Every reply carries the request's id; {progress: text} lines come between.
'use strict';

const FOLDER = '/storage/emulated/0/Android/data/com.rockstargames.gtasa/files/korvex/';
let module = null;
let sentRasters = new Set();  // rasters whose pixels the page already has, this check

function progress(id, text) { postMessage({ id, progress: text }); }

function ensureDir(fs, path) {
  let at = '';
  for (const part of path.split('/').filter(Boolean)) {
    at += '/' + part;
    try { fs.mkdir(at); } catch (e) { /* there already */ }
  }
}

// The folder emptied, then the device model as korvex.glb (the library takes the type from
// the content), its buffer files beside it under their own names, and the rope as rope.glb.
function putFiles(files) {
  const fs = module.FS;
  ensureDir(fs, FOLDER);
  for (const name of fs.readdir(FOLDER)) {
    if (name === '.' || name === '..') continue;
    removeTree(fs, FOLDER + name);
  }
  fs.writeFile(FOLDER + 'korvex.glb', new Uint8Array(files.model));
  if (files.rope) fs.writeFile(FOLDER + 'rope.glb', new Uint8Array(files.rope));
  for (const extra of files.extra || []) {
    const path = FOLDER + extra.name;
    ensureDir(fs, path.slice(0, path.lastIndexOf('/')));
    fs.writeFile(path, new Uint8Array(extra.bytes));
  }
}

function removeTree(fs, path) {
  const stat = fs.stat(path);
  if (fs.isDir(stat.mode)) {
    for (const name of fs.readdir(path)) if (name !== '.' && name !== '..') removeTree(fs, path + '/' + name);
    fs.rmdir(path);
  } else {
    fs.unlink(path);
  }
}

function call(name, types, args) {
  return JSON.parse(module.ccall(name, 'string', types, args));
}

function draw(id, request) {
  const result = call('korvex_draw', ['number', 'number', 'number'],
                      [request.progress, request.rope ? 1 : 0, request.ropeLength || 3.4]);
  const heap = module.HEAPU8;
  const transfer = [];
  const batches = result.batches.map((b) => {
    const vertices = heap.slice(b.vertices, b.vertices + b.vertexCount * 36).buffer;
    const indices = heap.slice(b.indices, b.indices + b.indexCount * 2).buffer;
    transfer.push(vertices, indices);
    let raster = null;
    if (b.raster && b.raster.id) {
      raster = { id: b.raster.id, width: b.raster.width, height: b.raster.height };
      if (!sentRasters.has(b.raster.id)) {
        raster.pixels = heap.slice(b.raster.pixels, b.raster.pixels + b.raster.width * b.raster.height * 4).buffer;
        transfer.push(raster.pixels);
        sentRasters.add(b.raster.id);
      }
    }
    return { vertices, indices, indexCount: b.indexCount, textured: b.textured, matrix: b.matrix, raster };
  });
  postMessage({ id, drawn: { batches, cars: result.cars, loaded: result.loaded } }, transfer);
}

onmessage = async (event) => {
  const request = event.data;
  try {
    if (!module) {
      progress(request.id, 'starting the library');
      module = await KorvexModule();
      module.ccall('korvex_start', null, [], []);
    }
    if (request.check) {
      progress(request.id, 'placing the files where the game looks');
      putFiles(request.check);
      progress(request.id, 'the library is reading the model');
      sentRasters = new Set();
      postMessage({ id: request.id, checked: call('korvex_check', ['string'], [request.check.ropeName]) });
    } else if (request.draw) {
      draw(request.id, request.draw);
    } else {
      postMessage({ id: request.id, ready: true });
    }
  } catch (error) {
    postMessage({ id: request.id, failed: String(error && error.stack || error) });
  }
};
