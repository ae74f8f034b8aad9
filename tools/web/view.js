// The 3-D view (WebGL 2): the batches the library drew, exactly as it handed them to the
// game (36-byte vertices, 16-bit indices, the model matrix, the raster), drawn unlit and
// blended by vertex and texture alpha without culling, as the game draws them; the cars as
// boxes of their collision size, shaded so their faces read apart; flat ground.
// Game axes: +Z up, the police car faces +Y.
'use strict';

const VIEW_SHADERS = {
  batchVertex: `#version 300 es
    uniform mat4 viewProjection, model;
    layout(location = 0) in vec3 position;
    layout(location = 1) in vec4 colour;
    layout(location = 2) in vec2 uv;
    out vec4 vColour; out vec2 vUv;
    void main() { vColour = colour; vUv = uv; gl_Position = viewProjection * model * vec4(position, 1.0); }`,
  batchFragment: `#version 300 es
    precision highp float;
    uniform sampler2D raster; uniform bool textured;
    in vec4 vColour; in vec2 vUv; out vec4 colour;
    void main() { colour = textured ? vColour * texture(raster, vUv) : vColour; }`,
  solidVertex: `#version 300 es
    uniform mat4 viewProjection;
    layout(location = 0) in vec3 position;
    layout(location = 1) in vec3 normal;
    out vec3 vNormal; out vec3 vWorld;
    void main() { vNormal = normal; vWorld = position; gl_Position = viewProjection * vec4(position, 1.0); }`,
  solidFragment: `#version 300 es
    precision highp float;
    uniform vec3 base; uniform bool ground;
    in vec3 vNormal; in vec3 vWorld; out vec4 colour;
    void main() {
      if (ground) {
        float c = mod(floor(vWorld.x) + floor(vWorld.y), 2.0);
        colour = vec4(mix(base, base * 0.9, c), 1.0);
        return;
      }
      float light = 0.55 + 0.45 * max(dot(normalize(vNormal), normalize(vec3(0.35, -0.5, 0.8))), 0.0);
      colour = vec4(base * light, 1.0);
    }`,
};

class KorvexView {
  constructor(canvas) {
    this.canvas = canvas;
    const gl = canvas.getContext('webgl2', { preserveDrawingBuffer: true, antialias: true });
    if (!gl) throw new Error('this browser has no WebGL 2');
    this.gl = gl;
    this.batchProgram = this.program(VIEW_SHADERS.batchVertex, VIEW_SHADERS.batchFragment);
    this.solidProgram = this.program(VIEW_SHADERS.solidVertex, VIEW_SHADERS.solidFragment);
    this.textures = new Map();  // raster id -> WebGL texture
    this.batches = [];
    this.solids = [];
    this.camera = { yaw: 0.75, pitch: 0.35, distance: 7, target: [0, 2.6, 0] };
    this.framed = false;
    this.listen();
  }

  program(vertexSource, fragmentSource) {
    const gl = this.gl;
    const p = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
      const s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
      gl.attachShader(p, s);
    }
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
    return p;
  }

  // A new model: its textures go, and the camera frames the next scene afresh.
  reset() {
    for (const t of this.textures.values()) this.gl.deleteTexture(t);
    this.textures.clear();
    this.framed = false;
  }

  // The library's batches and the cars' boxes; `frame` says to aim the camera at them.
  setScene(scene, frame) {
    const gl = this.gl;
    for (const b of this.batches) { gl.deleteVertexArray(b.vao); gl.deleteBuffer(b.vbo); gl.deleteBuffer(b.ibo); }
    for (const s of this.solids) { gl.deleteVertexArray(s.vao); gl.deleteBuffer(s.vbo); }
    this.batches = [];
    this.solids = [];
    const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
    for (const b of scene.batches) {
      if (b.raster && b.raster.pixels && !this.textures.has(b.raster.id)) {
        const t = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, t);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, b.raster.width, b.raster.height, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                      new Uint8Array(b.raster.pixels));
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
        this.textures.set(b.raster.id, t);
      }
      const vao = gl.createVertexArray();
      gl.bindVertexArray(vao);
      const vbo = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, vbo);
      gl.bufferData(gl.ARRAY_BUFFER, b.vertices, gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 36, 0);
      gl.enableVertexAttribArray(1);
      gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 36, 24);
      gl.enableVertexAttribArray(2);
      gl.vertexAttribPointer(2, 2, gl.FLOAT, false, 36, 28);
      const ibo = gl.createBuffer();
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ibo);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, b.indices, gl.STATIC_DRAW);
      gl.bindVertexArray(null);
      this.batches.push({ vao, vbo, ibo, count: b.indexCount, matrix: new Float32Array(b.matrix),
                          texture: b.textured && b.raster ? this.textures.get(b.raster.id) : null });
      const v = new Float32Array(b.vertices);
      for (let i = 0; i < v.length; i += 9) {
        const p = transformPoint(b.matrix, v[i], v[i + 1], v[i + 2]);
        for (let k = 0; k < 3; ++k) { lo[k] = Math.min(lo[k], p[k]); hi[k] = Math.max(hi[k], p[k]); }
      }
    }
    const colours = [[0.2, 0.27, 0.47], [0.55, 0.27, 0.22]];  // police car, the other car
    scene.cars.forEach((box, i) => this.solids.push(this.box(box, colours[i % 2])));
    this.groundZ = scene.cars.length ? scene.cars[0][2] : 0;
    this.solids.push(this.groundQuad(this.groundZ));
    if (frame || !this.framed) {
      if (lo[0] <= hi[0]) {
        // The drawn things and the police car's nose.
        const nose = scene.cars.length ? [0, scene.cars[0][4], 0] : [0, 0, 0];
        for (let k = 0; k < 3; ++k) { lo[k] = Math.min(lo[k], nose[k] - 0.6); hi[k] = Math.max(hi[k], nose[k] + 0.6); }
        this.camera.target = [0, 1, 2].map((k) => 0.5 * (lo[k] + hi[k]));
        const radius = 0.5 * Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
        this.camera.distance = Math.max(2.5, radius * (scene.cars.length > 1 ? 2.0 : 2.6));
        // The rope from the side, the device from ahead and to its right.
        this.camera.yaw = scene.cars.length > 1 ? 0.15 : 0.75;
        this.camera.pitch = scene.cars.length > 1 ? 0.2 : 0.35;
      }
      this.framed = true;
    }
    this.render();
  }

  box(b, colour) {
    const [x0, y0, z0, x1, y1, z1] = b;
    const faces = [
      [[1, 0, 0], [[x1, y0, z0], [x1, y1, z0], [x1, y1, z1], [x1, y0, z1]]],
      [[-1, 0, 0], [[x0, y0, z0], [x0, y0, z1], [x0, y1, z1], [x0, y1, z0]]],
      [[0, 1, 0], [[x0, y1, z0], [x0, y1, z1], [x1, y1, z1], [x1, y1, z0]]],
      [[0, -1, 0], [[x0, y0, z0], [x1, y0, z0], [x1, y0, z1], [x0, y0, z1]]],
      [[0, 0, 1], [[x0, y0, z1], [x1, y0, z1], [x1, y1, z1], [x0, y1, z1]]],
      [[0, 0, -1], [[x0, y0, z0], [x0, y1, z0], [x1, y1, z0], [x1, y0, z0]]],
    ];
    const data = [];
    for (const [n, q] of faces) for (const i of [0, 1, 2, 0, 2, 3]) data.push(...q[i], ...n);
    return this.solid(new Float32Array(data), colour, false);
  }

  groundQuad(z) {
    const s = 60, q = [[-s, -s], [s, -s], [s, s], [-s, -s], [s, s], [-s, s]];
    const data = [];
    for (const [x, y] of q) data.push(x, y, z - 0.002, 0, 0, 1);
    return this.solid(new Float32Array(data), [0.62, 0.64, 0.6], true);
  }

  solid(data, colour, ground) {
    const gl = this.gl;
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    const vbo = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, vbo);
    gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 24, 0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 3, gl.FLOAT, false, 24, 12);
    gl.bindVertexArray(null);
    return { vao, vbo, count: data.length / 6, colour, ground };
  }

  viewProjection() {
    const c = this.camera, w = this.canvas.width, h = this.canvas.height;
    const eye = [
      c.target[0] + c.distance * Math.cos(c.pitch) * Math.cos(c.yaw),
      c.target[1] + c.distance * Math.cos(c.pitch) * Math.sin(c.yaw),
      c.target[2] + c.distance * Math.sin(c.pitch),
    ];
    return multiply(perspective(0.8, w / h, 0.05, 400), lookAt(eye, c.target, [0, 0, 1]));
  }

  render() {
    const gl = this.gl;
    gl.viewport(0, 0, this.canvas.width, this.canvas.height);
    gl.clearColor(0.69, 0.77, 0.85, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.enable(gl.DEPTH_TEST);
    gl.disable(gl.CULL_FACE);
    const vp = this.viewProjection();
    gl.disable(gl.BLEND);
    gl.useProgram(this.solidProgram);
    gl.uniformMatrix4fv(gl.getUniformLocation(this.solidProgram, 'viewProjection'), false, vp);
    for (const s of this.solids) {
      gl.uniform3fv(gl.getUniformLocation(this.solidProgram, 'base'), s.colour);
      gl.uniform1i(gl.getUniformLocation(this.solidProgram, 'ground'), s.ground ? 1 : 0);
      gl.bindVertexArray(s.vao);
      gl.drawArrays(gl.TRIANGLES, 0, s.count);
    }
    // As the game: blended by source alpha, depth tested and written, no culling.
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.useProgram(this.batchProgram);
    gl.uniformMatrix4fv(gl.getUniformLocation(this.batchProgram, 'viewProjection'), false, vp);
    gl.uniform1i(gl.getUniformLocation(this.batchProgram, 'raster'), 0);
    for (const b of this.batches) {
      gl.uniformMatrix4fv(gl.getUniformLocation(this.batchProgram, 'model'), false, b.matrix);
      gl.uniform1i(gl.getUniformLocation(this.batchProgram, 'textured'), b.texture ? 1 : 0);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, b.texture);
      gl.bindVertexArray(b.vao);
      gl.drawElements(gl.TRIANGLES, b.count, gl.UNSIGNED_SHORT, 0);
    }
    gl.bindVertexArray(null);
  }

  // Orbit by dragging, zoom with the wheel.
  listen() {
    let last = null;
    this.canvas.addEventListener('pointerdown', (e) => { last = [e.clientX, e.clientY]; this.canvas.setPointerCapture(e.pointerId); });
    this.canvas.addEventListener('pointerup', () => { last = null; });
    this.canvas.addEventListener('pointermove', (e) => {
      if (!last) return;
      this.camera.yaw -= (e.clientX - last[0]) * 0.01;
      this.camera.pitch = Math.min(1.5, Math.max(-0.2, this.camera.pitch + (e.clientY - last[1]) * 0.01));
      last = [e.clientX, e.clientY];
      this.render();
    });
    this.canvas.addEventListener('wheel', (e) => {
      e.preventDefault();
      this.camera.distance = Math.min(200, Math.max(0.3, this.camera.distance * Math.exp(e.deltaY * 0.001)));
      this.render();
    }, { passive: false });
  }
}

function transformPoint(m, x, y, z) {
  return [m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]];
}

function multiply(a, b) {
  const out = new Float32Array(16);
  for (let c = 0; c < 4; ++c)
    for (let r = 0; r < 4; ++r) {
      let s = 0;
      for (let k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
  return out;
}

function perspective(fovY, aspect, near, far) {
  const f = 1 / Math.tan(fovY / 2), nf = 1 / (near - far);
  return new Float32Array([f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) * nf, -1, 0, 0, 2 * far * near * nf, 0]);
}

function lookAt(eye, target, up) {
  const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const norm = (a) => { const l = Math.hypot(...a) || 1; return a.map((v) => v / l); };
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const z = norm(sub(eye, target)), x = norm(cross(up, z)), y = cross(z, x);
  return new Float32Array([x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                           -dot(x, eye), -dot(y, eye), -dot(z, eye), 1]);
}
