// The model check page in Debian's chromium, headless (puppeteer-core, no browser of its
// own): every case a model maker meets, against what the game's library and inspect say.
//
//   [KORVEX_EMULATOR="qemu-arm-static -L ..."] node tools/web/test_page.mjs WEB_DIR ASSETS_TOOL INSPECT
//     WEB_DIR      the built page (build/web)
//     ASSETS_TOOL  korvex_assets, for the default models as files
//     INSPECT      korvex_inspect of the target under test
//   Both programs run under KORVEX_EMULATOR when it is set.
// Exit 0 when every case passes; each case prints one line.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const { Document, NodeIO } = require('@gltf-transform/core');

const [webDir, assetsTool, inspect] = process.argv.slice(2);
const emulator = (process.env.KORVEX_EMULATOR || '').split(' ').filter(Boolean);
// A program of the target under test, under its emulator when it has one.
const runTool = (program, args, options) =>
  execFileSync(emulator.length ? emulator[0] : program, [...emulator.slice(1), ...(emulator.length ? [program] : []), ...args], options);
if (!inspect) {
  console.error('usage: test_page.mjs WEB_DIR ASSETS_TOOL INSPECT');
  process.exit(2);
}
if (!fs.existsSync(path.join(webDir, 'index.html'))) {
  console.error(`test_page: no page in ${webDir} (tools/web/build makes it)`);
  process.exit(2);
}
const webTools = path.dirname(new URL(import.meta.url).pathname);  // tools/web
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'korvex-web-'));

// ---------------------------------------------------------------------------------------
// Fixtures, written here
// ---------------------------------------------------------------------------------------
runTool(assetsTool, [work], { stdio: 'ignore' });
fs.writeFileSync(path.join(work, 'broken.glb'), Buffer.concat([Buffer.from('glTF'), Buffer.alloc(12, 0x55)]));

// A small device: a body box and an arm box; `shape` puts transforms on the nodes.
async function writeDevice(file, shape) {
  const doc = new Document();
  const buffer = doc.createBuffer();
  const box = (name, sx, sy, sz, ox, oy, oz) => {
    const p = [], idx = [];
    for (let i = 0; i < 8; ++i) p.push(ox + (i & 1 ? sx : -sx), oy + (i & 2 ? sy : -sy), oz + (i & 4 ? sz : -sz));
    for (const f of [[0, 1, 3, 2], [4, 6, 7, 5], [0, 4, 5, 1], [2, 3, 7, 6], [0, 2, 6, 4], [1, 5, 7, 3]])
      idx.push(f[0], f[1], f[2], f[0], f[2], f[3]);
    const material = doc.createMaterial(name).setBaseColorFactor(name === 'arm' ? [0.8, 0.15, 0.1, 1] : [0.3, 0.3, 0.35, 1]);
    const prim = doc.createPrimitive()
      .setAttribute('POSITION', doc.createAccessor().setType('VEC3').setArray(new Float32Array(p)).setBuffer(buffer))
      .setIndices(doc.createAccessor().setType('SCALAR').setArray(new Uint16Array(idx)).setBuffer(buffer))
      .setMaterial(material);
    return doc.createMesh(name).addPrimitive(prim);
  };
  const body = doc.createNode('bumper_frame').setMesh(box('frame', 0.8, 0.08, 0.1, 0, 0, 0));
  const arm = doc.createNode('korvex_net').setMesh(box('arm', 0.05, 0.35, 0.05, 0, 0.35, 0));
  const scene = doc.createScene('scene');
  if (shape === 'transforms') {
    body.setTranslation([0, 0.2, 0]).setScale([2, 1, 1]);
    scene.addChild(body).addChild(arm);
  } else if (shape === 'chain') {
    const rig = doc.createNode('rig').setTranslation([0, 0.1, 0]);
    rig.addChild(body);
    body.addChild(arm);
    arm.setTranslation([0, 0.05, 0]);
    scene.addChild(rig);
  } else {
    scene.addChild(body).addChild(arm);
  }
  doc.getRoot().setDefaultScene(scene);
  await new NodeIO().write(path.join(work, file), doc);
}
await writeDevice('plain.glb', 'plain');
await writeDevice('transforms.glb', 'transforms');
await writeDevice('chain.glb', 'chain');
await writeDevice('split.gltf', 'plain');  // JSON with its buffer in split.bin

// A Blender export: Debian's blender, headless, its own glTF exporter with its defaults; the
// objects keep their location and scale, as a maker's usually do.
const BLENDER_SCENE = `
import bpy, sys
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0, 0))
bpy.context.active_object.name = "bumper_frame"
bpy.context.active_object.scale = (1.6, 0.2, 0.2)
bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0.1, 0.4))
bpy.context.active_object.name = "korvex_net"
bpy.context.active_object.scale = (0.1, 0.1, 0.8)
bpy.ops.export_scene.gltf(filepath=sys.argv[-1], export_format="GLB")
`;
execFileSync('blender', ['-b', '--factory-startup', '--python-expr', BLENDER_SCENE, '--', path.join(work, 'blender.glb')],
             { stdio: 'ignore' });

// A large device: two primitives of 400 000 vertices each (positions, normals and texture
// coordinates, 26 MB), so its load takes long enough to be watched.
{
  const doc = new Document();
  const buffer = doc.createBuffer();
  const scene = doc.createScene('scene');
  for (const name of ['bumper_frame', 'korvex_net']) {
    const n = 400000, p = new Float32Array(n * 3), nr = new Float32Array(n * 3), uv = new Float32Array(n * 2);
    for (let i = 0; i < n; ++i) {
      p[i * 3] = (i % 1000) / 1000 - 0.5;
      p[i * 3 + 1] = Math.floor(i / 1000) / 800;
      nr[i * 3 + 2] = 1;
    }
    const prim = doc.createPrimitive()
      .setAttribute('POSITION', doc.createAccessor().setType('VEC3').setArray(p).setBuffer(buffer))
      .setAttribute('NORMAL', doc.createAccessor().setType('VEC3').setArray(nr).setBuffer(buffer))
      .setAttribute('TEXCOORD_0', doc.createAccessor().setType('VEC2').setArray(uv).setBuffer(buffer));
    scene.addChild(doc.createNode(name).setMesh(doc.createMesh(name).addPrimitive(prim)));
  }
  doc.getRoot().setDefaultScene(scene);
  await new NodeIO().write(path.join(work, 'large.glb'), doc);
}

// ---------------------------------------------------------------------------------------
// A static server: the page under /web/, the fixtures under /files/
// ---------------------------------------------------------------------------------------
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const [, top, ...rest] = decodeURIComponent(url.pathname).split('/');
  const root = top === 'web' ? webDir : top === 'files' ? work : null;
  const file = root && path.join(root, ...rest);
  if (!file || rest.some((p) => p === '..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': file.endsWith('.html') ? 'text/html' : file.endsWith('.js') ? 'text/javascript'
                                        : file.endsWith('.css') ? 'text/css' : 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  // Software WebGL, so a machine without a GPU draws the same pictures.
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--window-size=1400,1000'],
});

// ---------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------
async function open(query = '', address = `${origin}/web/index.html`) {
  const tab = await browser.newPage();
  tab.on('pageerror', (e) => console.log('  page error: ' + e.message));
  await tab.goto(address + query);
  await waitChecks(tab, 1);
  return tab;
}
async function waitChecks(tab, n) {
  await tab.waitForFunction((n) => window.korvexPage.checks >= n || window.korvexPage.error, { timeout: 60000 }, n);
  const error = await tab.evaluate(() => window.korvexPage.error);
  if (error) throw new Error('the page failed: ' + error);
}
const report = (tab) => tab.evaluate(() => ({
  log: Array.from(document.querySelectorAll('#log span')).map((s) => ({ text: s.textContent.trim(), error: s.className === 'error' })),
  warnings: Array.from(document.querySelectorAll('#warnings li.warning')).map((li) => li.textContent),
  parts: Array.from(document.querySelectorAll('#parts tbody tr')).map((tr) => Array.from(tr.cells).map((c) => c.textContent)),
}));
// A row of the page's parts table written as inspect prints it.
function partLine(cells) {
  const [node, mesh, kind, rule, vertices, indices, colour, texture] = cells;
  if (cells.length === 4) return `  ${node.padEnd(18)} ${mesh.padEnd(16)} ${kind.padEnd(14)}${rule ? ' ' + rule : ''}`.trimEnd();
  return `  ${node.padEnd(18)} ${mesh.padEnd(16)} ${kind.padEnd(14)} ${rule.padEnd(24)} ${vertices.padStart(8)} ` +
         `${indices.padStart(8)}  ${colour.padEnd(16)} ${texture}`;
}
async function pixels(tab) {
  return tab.evaluate(() => {
    const gl = document.getElementById('view').getContext('webgl2');
    const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight, data = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, data);
    return Array.from(data);
  });
}
async function setSlider(tab, value) {
  const draws = await tab.evaluate(() => window.korvexPage.draws);
  await tab.$eval('#deploy', (el, v) => { el.value = v; el.dispatchEvent(new Event('input')); }, String(value));
  await tab.waitForFunction((d) => window.korvexPage.draws > d, { timeout: 30000 }, draws);
}
function runInspect(file) {
  try {
    return runTool(inspect, [file, '--no-pictures', '--no-validator'], { encoding: 'utf8' });
  } catch (e) {
    return e.stdout || '';  // exit 1: the library did not load it
  }
}
// Inspect's log of the load, line by line as the page shows it.
function inspectLog(file) {
  return runInspect(file).split('--- the library\'s log of the load\n')[1].split('\n\n')[0].split('\n').map((l) => l.trim());
}
// Inspect's extent lines, stowed and lowered.
function inspectExtent(file) {
  return runInspect(file).split('--- extent in game axes')[1].split('\n').slice(1, 3).map((l) => l.trim());
}
// Inspect's parts rows and warnings, line for line.
function inspectPartLines(file) {
  return runInspect(file).split('--- parts')[1].split('\n\n')[0].split('\n').slice(2).map((l) => l.trimEnd());
}
function inspectWarnings(file) {
  return runInspect(file).split('--- warnings')[1].split('\n\n')[0].split('\n').slice(1).map((l) => l.trim()).filter(Boolean);
}
function expect(condition, what) { if (!condition) throw new Error(what); }

// ---------------------------------------------------------------------------------------
// Cases
// ---------------------------------------------------------------------------------------
const cases = {
  async 'the default model: its parts, the load logged, no warning'() {
    const tab = await open();
    const r = await report(tab);
    expect(r.log.some((l) => l.text === 'I/PoliceKorvex: Korvex: GLB loaded successfully! Meshes=4'), 'no load line: ' + JSON.stringify(r.log));
    expect(r.parts.length === 4, `${r.parts.length} parts`);
    expect(r.parts.map((p) => p[2]).join() === 'body,body,arm,flipping part', 'kinds ' + r.parts.map((p) => p[2]));
    expect(r.warnings.length === 0, 'warnings: ' + r.warnings.join('; '));
  },

  async 'opened from disk, the page checks and fixes the default model all the same'() {
    const tab = await open('', 'file://' + path.resolve(webDir, 'index.html'));
    let r = await report(tab);
    expect(r.parts.length === 4, `${r.parts.length} parts`);
    await tab.click('#fix');
    await tab.waitForFunction(() => window.korvexPage.fixes >= 1 || window.korvexPage.error, { timeout: 60000 });
    r = await report(tab);
    expect(r.parts.length === 4 && r.warnings.length === 0, 'after Fix: ' + JSON.stringify(r));
  },

  async "the parts table, the warnings, the log and the extent are inspect's, for the same file"() {
    for (const file of ['korvex.glb', 'plain.glb', 'transforms.glb', 'chain.glb', 'blender.glb']) {
      const tab = await open(`?model=${origin}/files/${file}`);
      const log = (await report(tab)).log.map((l) => l.text);
      const toolLog = inspectLog(path.join(work, file));
      expect(JSON.stringify(log) === JSON.stringify(toolLog), `${file}: page ${JSON.stringify(log)}\n  inspect ${JSON.stringify(toolLog)}`);
      const extent = (await tab.$eval('#extent', (e) => e.textContent)).split('\n').map((l) => l.trim());
      const toolExtent = inspectExtent(path.join(work, file));
      expect(JSON.stringify(extent) === JSON.stringify(toolExtent), `${file}: page ${JSON.stringify(extent)}\n  inspect ${JSON.stringify(toolExtent)}`);
      const r = await report(tab);
      const lines = r.parts.map(partLine), toolLines = inspectPartLines(path.join(work, file));
      expect(toolLines.length > 0, 'inspect gave no rows for ' + file);
      expect(JSON.stringify(lines) === JSON.stringify(toolLines),
             `${file}: page\n${lines.join('\n')}\n  inspect\n${toolLines.join('\n')}`);
      const toolWarnings = inspectWarnings(path.join(work, file));
      expect(JSON.stringify(r.warnings) === JSON.stringify(toolWarnings),
             `${file}: page ${JSON.stringify(r.warnings)}\n  inspect ${JSON.stringify(toolWarnings)}`);
    }
  },

  async 'unapplied node transforms: the node-transform warning, on its node'() {
    const r = await report(await open(`?model=${origin}/files/transforms.glb`));
    const w = r.warnings.filter((t) => t.startsWith("warning: node 'bumper_frame': its node transform moves its mesh"));
    expect(w.length === 1 && w[0].includes('the game ignores node transforms'), 'warnings: ' + JSON.stringify(r.warnings));
  },

  async '"Fix" on a model with a parent chain: the same steps as ./korvex fix, and the file then loads without the warning'() {
    const tab = await open(`?model=${origin}/files/chain.glb`);
    const transformWarning = (w) => /its (node transform|parent '[^']*') (and its parent '[^']*' )?moves its mesh/.test(w);
    let r = await report(tab);
    expect(r.warnings.some(transformWarning), 'no transform warning before: ' + JSON.stringify(r.warnings));
    await tab.click('#fix');
    await tab.waitForFunction(() => window.korvexPage.fixes >= 1 || window.korvexPage.error, { timeout: 60000 });
    const error = await tab.evaluate(() => window.korvexPage.error);
    expect(!error, 'the page failed: ' + error);
    r = await report(tab);
    expect(!r.warnings.some(transformWarning), 'a transform warning after: ' + JSON.stringify(r.warnings));
    expect(r.log.some((l) => l.text === 'I/PoliceKorvex: Korvex: GLB loaded successfully! Meshes=2'), 'log: ' + JSON.stringify(r.log));
    const download = await tab.$eval('#download', (a) => [a.hidden, a.download]);
    expect(!download[0] && download[1] === 'chain.fixed.glb', 'download link ' + JSON.stringify(download));
    // The command's steps on the same file give the same file.
    const fixed = Buffer.from(await tab.evaluate(() => Array.from(window.korvexPage.fixed)));
    execFileSync(process.execPath, [path.join(path.dirname(webTools), 'fix', 'fix.mjs'), path.join(work, 'chain.glb'),
                                    path.join(work, 'chain.fixed.glb')], { stdio: 'ignore' });
    expect(fixed.equals(fs.readFileSync(path.join(work, 'chain.fixed.glb'))), 'the page\'s fixed file is not the command\'s');
  },

  async "a broken file: the library's parse-failure line, as inspect's"() {
    const tab = await open(`?model=${origin}/files/broken.glb`);
    const r = await report(tab);
    expect(r.log.some((l) => l.error && l.text.startsWith('E/PoliceKorvex: Korvex: Failed to parse GLB file! Result=')),
           'log: ' + JSON.stringify(r.log));
    const tool = inspectLog(path.join(work, 'broken.glb'));
    expect(JSON.stringify(r.log.map((l) => l.text)) === JSON.stringify(tool),
           `page ${JSON.stringify(r.log.map((l) => l.text))}\n  inspect ${JSON.stringify(tool)}`);
    expect(r.parts.length === 0, 'parts of a broken file');
  },

  async 'a Blender export: its parts, and its transforms warned of'() {
    const tab = await open(`?model=${origin}/files/blender.glb`);
    const r = await report(tab);
    expect(r.log.some((l) => l.text === 'I/PoliceKorvex: Korvex: GLB loaded successfully! Meshes=2'), 'log: ' + JSON.stringify(r.log));
    expect(r.parts.map((p) => p[0] + ' ' + p[2]).join() === 'bumper_frame body,korvex_net arm', 'parts ' + JSON.stringify(r.parts));
    // Blender leaves each object's location and scale on its node.
    expect(r.warnings.some((t) => t.startsWith("warning: node 'bumper_frame': its node transform moves its mesh")),
           'warnings: ' + JSON.stringify(r.warnings));
  },

  async 'a rope named in the address is the one the library reads'() {
    let tab = await open(`?model=${origin}/files/plain.glb&rope=${origin}/files/broken.glb`);
    let r = await report(tab);
    expect(r.log.some((l) => l.error && l.text.startsWith('E/PoliceKorvex: Korvex: Failed to parse rope.glb! Result=')),
           'log: ' + JSON.stringify(r.log));
    tab = await open(`?model=${origin}/files/plain.glb&rope=${origin}/files/rope.glb`);
    r = await report(tab);
    expect(r.log.some((l) => l.text === 'I/PoliceKorvex: Korvex: rope.glb loaded successfully! Meshes=1, hasTexture=1'),
           'log: ' + JSON.stringify(r.log));
  },

  async 'the view is drawn, and the arm lowers with the slider'() {
    const tab = await open();
    const stowed = await pixels(tab);
    const sky = [stowed[0], stowed[1], stowed[2]];
    let notSky = 0;
    for (let i = 0; i < stowed.length; i += 4)
      if (Math.abs(stowed[i] - sky[0]) + Math.abs(stowed[i + 1] - sky[1]) + Math.abs(stowed[i + 2] - sky[2]) > 30) notSky++;
    expect(notSky > stowed.length / 4 / 20, `only ${notSky} pixels differ from the sky`);
    // The device's own colours: the default claw is red (209, 40, 25), drawn unlit.
    let red = 0;
    for (let i = 0; i < stowed.length; i += 4) if (stowed[i] > 150 && stowed[i + 1] < 80 && stowed[i + 2] < 80) red++;
    expect(red > 20, `${red} pixels of the claw's red`);
    await setSlider(tab, 1);
    const lowered = await pixels(tab);
    let changed = 0;
    for (let i = 0; i < stowed.length; i += 4) if (stowed[i] !== lowered[i] || stowed[i + 1] !== lowered[i + 1]) changed++;
    expect(changed > 200, `${changed} pixels changed from stowed to lowered`);
    await setSlider(tab, 0);
    const again = await pixels(tab);
    expect(again.every((v, i) => v === stowed[i]), 'stowed again is not the stowed picture');
  },

  async 'the rope scene: the library draws the rope between two cars'() {
    const tab = await open();
    const before = await tab.evaluate(() => window.korvexPage.draws);
    await tab.$eval('#rope-scene', (el) => { el.checked = true; el.dispatchEvent(new Event('change')); });
    await tab.waitForFunction((d) => window.korvexPage.draws > d, { timeout: 30000 }, before);
    const batches = await tab.evaluate(() => window.korvexPage.view.batches.map((b) => b.count));
    expect(batches.includes(960), 'no rope batch (960 indices): ' + batches);
    const boxes = await tab.evaluate(() => window.korvexPage.view.solids.length);
    expect(boxes === 3, `${boxes} solids (two cars and the ground)`);
  },

  async 'a large file is read in the worker: the page answers, with its progress line, meanwhile'() {
    const tab = await open();
    const input = await tab.$('#model-input');
    await input.uploadFile(path.join(work, 'large.glb'));
    // Were the library on the page's own thread, the page could not look at itself until the
    // load was over, and the line would already say "checked".
    await tab.waitForFunction(() => document.getElementById('progress').textContent === 'the library is reading the model…',
                              { polling: 5, timeout: 30000 });
    await waitChecks(tab, 2);
    const r = await report(tab);
    expect(r.parts.length === 2 && r.parts[0][4] === '400000', 'parts ' + JSON.stringify(r.parts));
  },

  async 'a .gltf by address or chosen with its .bin loads; alone, the buffer line'() {
    const linked = await report(await open(`?model=${origin}/files/split.gltf`));
    expect(linked.parts.length === 2, `${linked.parts.length} parts from split.gltf by address`);
    const tab = await open();
    const input = await tab.$('#model-input');
    await input.uploadFile(path.join(work, 'split.gltf'), path.join(work, 'split.bin'));
    await waitChecks(tab, 2);
    let r = await report(tab);
    expect(r.parts.length === 2, `${r.parts.length} parts from split.gltf`);
    await input.uploadFile(path.join(work, 'split.gltf'));
    await waitChecks(tab, 3);
    r = await report(tab);
    expect(r.log.some((l) => l.error && l.text.startsWith('E/PoliceKorvex: Korvex: Failed to load GLB buffers! Result=')),
           'log: ' + JSON.stringify(r.log));
    fs.mkdirSync(path.join(work, 'alone'));
    fs.copyFileSync(path.join(work, 'split.gltf'), path.join(work, 'alone', 'split.gltf'));
    const tool = inspectLog(path.join(work, 'alone', 'split.gltf'));
    expect(JSON.stringify(r.log.map((l) => l.text)) === JSON.stringify(tool),
           `page ${JSON.stringify(r.log.map((l) => l.text))}\n  inspect ${JSON.stringify(tool)}`);
  },
};

let failures = 0;
for (const [name, run] of Object.entries(cases)) {
  try {
    await run();
    console.log('ok    ' + name);
  } catch (e) {
    failures++;
    console.log('FAIL  ' + name + '\n  ' + e.message);
  }
}
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
process.exit(failures ? 1 : 0);
