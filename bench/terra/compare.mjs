// Times terra and delatin on the benchmark maps, measures both meshes' errors the same way over
// every grid point, and prints terra's figures beside delatin's.
//
// The machine may be shared, and other work slows a run down by whatever it takes, so both are
// timed alike: each row alternates terra's benchmark program and delatin (JIT warm), the rows are
// gone through twice, and each side keeps its fastest time, the one least disturbed.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [scratch, terraBench] = process.argv.slice(2);
const { default: Delatin } = await import(
  pathToFileURL(join(scratch, 'node_modules', 'delatin', 'index.js')).href);

// A binary PGM with one byte per value.
function readPgm(path) {
  const bytes = readFileSync(path);
  let at = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
    let field = '';
    while (!/\s/.test(String.fromCharCode(bytes[at]))) field += String.fromCharCode(bytes[at++]);
    fields.push(field);
  }
  at++;
  const [, width, height] = fields.map(Number);
  return { width, height, values: Float64Array.from(bytes.subarray(at, at + width * height)) };
}

function readObj(path) {
  const coords = [], triangles = [];
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const [marker, a, b, c] = line.split(' ');
    if (marker === 'v') coords.push(Number(a), Number(b));
    if (marker === 'f') triangles.push(Number(a) - 1, Number(b) - 1, Number(c) - 1);
  }
  return { coords, triangles };
}

// Largest and RMS difference between the map and the surface of the triangles, over every grid
// point; a point on a shared side gets the same surface height from either triangle.
function meshError(map, { coords, triangles }) {
  const { width, height, values } = map;
  const surface = new Float64Array(width * height).fill(NaN);
  for (let i = 0; i < triangles.length; i += 3) {
    const [ax, ay, bx, by, cx, cy] = [0, 1, 2].flatMap((k) =>
      [coords[2 * triangles[i + k]], coords[2 * triangles[i + k] + 1]]);
    const za = values[ay * width + ax], zb = values[by * width + bx], zc = values[cy * width + cx];
    const area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    for (let y = Math.min(ay, by, cy); y <= Math.max(ay, by, cy); y++) {
      for (let x = Math.min(ax, bx, cx); x <= Math.max(ax, bx, cx); x++) {
        const wa = ((cx - bx) * (y - by) - (cy - by) * (x - bx)) / area;
        const wb = ((ax - cx) * (y - cy) - (ay - cy) * (x - cx)) / area;
        const wc = ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / area;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        surface[y * width + x] = wa * za + wb * zb + wc * zc;
      }
    }
  }
  let largest = 0, squares = 0, uncovered = 0;
  for (let p = 0; p < surface.length; p++) {
    if (Number.isNaN(surface[p])) { uncovered++; continue; }
    const error = Math.abs(values[p] - surface[p]);
    largest = Math.max(largest, error);
    squares += error * error;
  }
  return { largest, rms: Math.sqrt(squares / surface.length), uncovered };
}

function delatinMesh(map, vertices) {
  const tin = new Delatin(map.values, map.width, map.height);
  tin.run(Infinity);  // sets up the first two triangles without refining
  while (tin.coords.length / 2 < vertices && tin.getMaxError() > 0) tin.refine();
  return tin;
}

// terra's meshing time in milliseconds: the fastest of several repetitions of its benchmark, each
// the mean of as many meshings as fit in a fifth of a second.
function terraTime(name, vertices) {
  const output = execFileSync(terraBench, [
    `--benchmark_filter=^Mesh/${name}/${vertices}$`, '--benchmark_repetitions=5',
    '--benchmark_min_time=0.2', '--benchmark_format=json',
  ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const runs = JSON.parse(output).benchmarks.filter((run) => run.run_type === 'iteration');
  return Math.min(...runs.map((run) => run.real_time));
}

// delatin's meshing time in milliseconds: the fastest of several runs after warming the JIT.
function delatinTime(map, vertices) {
  for (let i = 0; i < 3; i++) delatinMesh(map, vertices);
  let fastest = Infinity;
  for (let i = 0; i < (vertices > 10000 ? 5 : 9); i++) {
    const start = performance.now();
    delatinMesh(map, vertices);
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const names = ['nebula', 'noise'];
const targets = [1000, 8000, 30000];
const maps = new Map(names.map((name) => [name, readPgm(join(scratch, 'maps', `${name}.pgm`))]));
const ourTimes = new Map(), theirTimes = new Map();
for (let round = 0; round < 2; round++) {
  for (const name of names) {
    for (const vertices of targets) {
      const key = `${name}/${vertices}`;
      ourTimes.set(key, Math.min(ourTimes.get(key) ?? Infinity, terraTime(name, vertices)));
      theirTimes.set(key, Math.min(theirTimes.get(key) ?? Infinity,
        delatinTime(maps.get(name), vertices)));
    }
  }
}

const rows = [];
for (const name of names) {
  const map = maps.get(name);
  for (const vertices of targets) {
    const tin = delatinMesh(map, vertices);
    const theirs = { coords: Array.from(tin.coords), triangles: Array.from(tin.triangles) };
    const ours = readObj(join(scratch, `terra-${name}-${vertices}.obj`));
    rows.push({
      name, vertices,
      ourTime: ourTimes.get(`${name}/${vertices}`), theirTime: theirTimes.get(`${name}/${vertices}`),
      ours: { ...meshError(map, ours), vertices: ours.coords.length / 2, triangles: ours.triangles.length / 3 },
      theirs: { ...meshError(map, theirs), vertices: theirs.coords.length / 2, triangles: theirs.triangles.length / 3 },
    });
  }
}

const cell = (value, width) => String(value).padStart(width);
console.log(['map', 'target', 'terra ms', 'delatin ms', 'speed-up', 'verts t/d', 'tris t/d',
  'max err t/d', 'rms t', 'rms d', 'rms t/d'].map((h, i) => cell(h, i < 2 ? 7 : 12)).join(' '));
for (const r of rows) {
  console.log([
    cell(r.name, 7), cell(r.vertices, 7),
    cell(r.ourTime.toFixed(2), 12), cell(r.theirTime.toFixed(2), 12),
    cell((r.theirTime / r.ourTime).toFixed(2) + 'x', 12),
    cell(`${r.ours.vertices}/${r.theirs.vertices}`, 12),
    cell(`${r.ours.triangles}/${r.theirs.triangles}`, 12),
    cell(`${r.ours.largest.toFixed(2)}/${r.theirs.largest.toFixed(2)}`, 12),
    cell(r.ours.rms.toFixed(4), 12), cell(r.theirs.rms.toFixed(4), 12),
    cell((r.ours.rms / r.theirs.rms).toFixed(4), 12),
  ].join(' ') + (r.ours.uncovered || r.theirs.uncovered ? '  (points not covered!)' : ''));
}
