// The model check page: files in (dropped, chosen, or named in the address), the worker's
// library out (log, parts, warnings, the view).
//
//   index.html?model=URL[&rope=URL] -> fetched -> check
//   drop / choose files -> check -> {log, parts, warnings} -> tables -> draw(slider)
//   slider, rope scene -> draw -> view.setScene
'use strict';

const page = {
  worker: null,
  pending: new Map(),  // request id -> {resolve, reject}
  nextId: 1,
  view: null,
  files: null,     // the files of the last check: {name, model, rope, extra}
  result: null,    // the last check's {loaded, log, parts, warnings}
  checks: 0,       // checks finished (the tests wait on it)
  draws: 0,        // scenes drawn
};
window.korvexPage = page;

const $ = (id) => document.getElementById(id);

function setProgress(text) { $('progress').textContent = text; }

function startWorker() {
  const blob = new Blob([self.KORVEX_WORKER_SOURCE], { type: 'text/javascript' });
  page.worker = new Worker(URL.createObjectURL(blob));
  page.worker.onmessage = (event) => {
    const m = event.data;
    const waiting = page.pending.get(m.id);
    if (m.progress !== undefined) { setProgress(m.progress + '…'); return; }
    if (!waiting) return;
    page.pending.delete(m.id);
    if (m.failed) waiting.reject(new Error(m.failed)); else waiting.resolve(m);
  };
}

function ask(request, transfer) {
  const id = page.nextId++;
  return new Promise((resolve, reject) => {
    page.pending.set(id, { resolve, reject });
    page.worker.postMessage(Object.assign({ id }, request), transfer || []);
  });
}

function base64Bytes(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes.buffer;
}

// ---------------------------------------------------------------------------------------
// A check: the files to the worker, the report back
// ---------------------------------------------------------------------------------------
async function check(files) {
  page.files = files;
  $('model-name').textContent = files.name + (files.ropeName ? ' (rope: ' + files.ropeName + ')'
                                                              : " (rope: the project's default rope.glb)");
  const rope = files.rope || base64Bytes(self.KORVEX_DEFAULTS.rope);
  // Copies go to the worker, so the page keeps its own for Fix.
  const request = { model: files.model.slice(0), rope: rope.slice(0),
                    ropeName: files.ropeName || 'the default rope.glb',  // as inspect names it
                    extra: (files.extra || []).map((e) => ({ name: e.name, bytes: e.bytes.slice(0) })) };
  const started = performance.now();
  const reply = await ask({ check: request });
  page.result = reply.checked;
  page.view.reset();
  showReport(page.result);
  await draw(true);
  setProgress(`checked ${files.name} in ${((performance.now() - started) / 1000).toFixed(2)} s`);
  $('fix').disabled = false;
  page.checks++;
  return page.result;
}

// Fix: korvex fix's steps on the file of the last check, the result offered for download
// and checked in its place.
async function fixChecked() {
  const files = page.files;
  $('fix').disabled = true;
  setProgress('fixing ' + files.name + '…');
  const { bytes, notes } = await korvexFix(files);
  const name = files.name.replace(/ \(the default model\)$/, '').replace(/\.(glb|gltf)$/i, '') + '.fixed.glb';
  const link = $('download');
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'model/gltf-binary' }));
  link.download = name;
  link.textContent = 'Download ' + name;
  link.hidden = false;
  const list = $('fix-notes');
  list.textContent = '';
  for (const n of notes) {
    const li = document.createElement('li');
    li.textContent = 'note: ' + n;
    list.appendChild(li);
  }
  page.fixed = bytes;
  await check({ name, model: bytes.slice().buffer, rope: files.rope, ropeName: files.ropeName, extra: [] });
  page.fixes = (page.fixes || 0) + 1;
}

function showReport(result) {
  $('model-name').dataset.loaded = result.loaded ? 'yes' : 'no';
  $('model-name').textContent += result.loaded ? ': the game draws it' : ': the game did not load it, and draws no device';
  const log = $('log');
  log.textContent = '';
  for (const line of result.log) {
    const span = document.createElement('span');
    span.textContent = (line.error ? 'E/PoliceKorvex: ' : 'I/PoliceKorvex: ') + line.text +
      (line.meaning ? `  (${line.meaning})` : '') + '\n';
    if (line.error) span.className = 'error';
    log.appendChild(span);
  }
  const extentText = (e) => !e || !e.length ? 'nothing drawn'
    : `right ${e[0].toFixed(3)} .. ${e[1].toFixed(3)}, forward ${e[2].toFixed(3)} .. ${e[3].toFixed(3)}, ` +
      `up ${e[4].toFixed(3)} .. ${e[5].toFixed(3)} m`;
  const extent = result.extent || {};
  $('extent').textContent = `stowed:  ${extentText(extent.stowed)}\nlowered: ${extentText(extent.lowered)}`;
  const warnings = $('warnings');
  warnings.textContent = '';
  const list = result.warnings || [];
  for (const w of list) {
    const li = document.createElement('li');
    li.className = 'warning';
    li.textContent = 'warning: ' + (w.node ? `node '${w.node}': ` : '') + w.text;
    warnings.appendChild(li);
  }
  if (!list.length) {
    const li = document.createElement('li');
    li.className = 'none';
    li.textContent = 'none';
    warnings.appendChild(li);
  }
  const body = $('parts').querySelector('tbody');
  body.textContent = '';
  for (const p of result.parts) {
    const tr = document.createElement('tr');
    const cells = p.leftOut ? [[p.node], [p.mesh], [p.kind], ['left out: ' + p.leftOut, 0, 5]]
      : p.mesh === '?' ? [[p.node], [p.mesh], [p.kind], ['', 0, 5]]
      : [[p.node], [p.mesh], [p.kind], [p.rule], [p.vertices, 1], [p.indices, 1], [p.colour], [p.texture]];
    for (const [text, number, span] of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      if (number) td.className = 'number';
      if (span) td.colSpan = span;
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
}

async function draw(frame) {
  const progress = Number($('deploy').value);
  $('deploy-value').textContent = progress.toFixed(2);
  const rope = $('rope-scene').checked;
  const reply = await ask({ draw: { progress, rope } });
  page.view.setScene(reply.drawn, frame);
  page.draws++;
}

// ---------------------------------------------------------------------------------------
// Files in
// ---------------------------------------------------------------------------------------
function readFile(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onprogress = (e) => {
      if (e.lengthComputable) setProgress(`reading ${file.name}: ${Math.round(100 * e.loaded / e.total)} %`);
    };
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(file);
  });
}

// Dropped or chosen files: the .glb or .gltf is the device model (one named rope.* the
// rope), everything else travels beside it under its own name (buffers, images).
async function checkChosen(fileList, ropeFile) {
  const files = Array.from(fileList);
  const isModel = (f) => /\.(glb|gltf)$/i.test(f.name);
  let rope = ropeFile || files.find((f) => isModel(f) && /^rope\./i.test(f.name));
  const model = files.find((f) => isModel(f) && f !== rope);
  if (!model) { setProgress('no .glb or .gltf among the files'); return; }
  if (!ropeFile && !rope && page.ropeFile) rope = page.ropeFile;
  const extra = [];
  for (const f of files) if (f !== model && f !== rope) extra.push({ name: f.name, bytes: await readFile(f) });
  await check({ name: model.name, model: await readFile(model), rope: rope ? await readFile(rope) : null,
                ropeName: rope ? rope.name : null, extra });
}

async function fetchBytes(url) {
  setProgress('fetching ' + url);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

// A .gltf named by address brings the files its buffers and images name, from beside it.
async function besideFiles(url, bytes) {
  const head = new Uint8Array(bytes, 0, Math.min(4, bytes.byteLength));
  if (String.fromCharCode(...head) === 'glTF') return [];
  let doc;
  try { doc = JSON.parse(new TextDecoder().decode(bytes)); } catch (e) { return []; }
  const extra = [];
  for (const item of [...(doc.buffers || []), ...(doc.images || [])]) {
    if (typeof item.uri !== 'string' || item.uri.startsWith('data:')) continue;
    try {
      extra.push({ name: decodeURIComponent(item.uri), bytes: await fetchBytes(new URL(item.uri, url).href) });
    } catch (e) { /* missing: the library says what it makes of that */ }
  }
  return extra;
}

async function checkAddress(modelUrl, ropeUrl) {
  const base = new URL(modelUrl, location.href).href;
  const model = await fetchBytes(base);
  const rope = ropeUrl ? await fetchBytes(new URL(ropeUrl, location.href).href) : null;
  const name = decodeURIComponent(base.split('/').pop().split('?')[0]) || base;
  await check({ name, model, rope, ropeName: ropeUrl || null, extra: await besideFiles(base, model) });
}

function checkDefault() {
  return check({ name: 'korvex.glb (the default model)', model: base64Bytes(self.KORVEX_DEFAULTS.device),
                 rope: null, extra: [] });
}

function failed(error) {
  setProgress('failed: ' + error.message);
  page.error = error.message;
}

// ---------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------
function start() {
  page.view = new KorvexView($('view'));
  startWorker();
  const params = new URLSearchParams(location.search);
  $('model-input').addEventListener('change', (e) => checkChosen(e.target.files).catch(failed));
  $('rope-input').addEventListener('change', (e) => {
    page.ropeFile = e.target.files[0] || null;
    if (page.files) {
      readFile(page.ropeFile).then((rope) => check(Object.assign({}, page.files, { rope, ropeName: page.ropeFile.name })))
        .catch(failed);
    }
  });
  $('default-model').addEventListener('click', () => checkDefault().catch(failed));
  $('fix').addEventListener('click', () => fixChecked().catch(failed));
  let drawing = false, again = false;
  const redraw = async (frame) => {
    if (!page.result) return;
    if (drawing) { again = true; return; }
    drawing = true;
    try { await draw(frame); } catch (e) { failed(e); }
    drawing = false;
    if (again) { again = false; redraw(false); }
  };
  $('deploy').addEventListener('input', () => redraw(false));
  $('rope-scene').addEventListener('change', () => redraw(true));
  const zone = $('files');
  for (const type of ['dragenter', 'dragover']) zone.addEventListener(type, (e) => { e.preventDefault(); zone.classList.add('dragging'); });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    e.stopPropagation();
    zone.classList.remove('dragging');
    checkChosen(e.dataTransfer.files).catch(failed);
  });
  document.body.addEventListener('dragover', (e) => e.preventDefault());
  document.body.addEventListener('drop', (e) => { e.preventDefault(); checkChosen(e.dataTransfer.files).catch(failed); });
  if (params.get('model')) checkAddress(params.get('model'), params.get('rope')).catch(failed);
  else checkDefault().catch(failed);
}

start();
