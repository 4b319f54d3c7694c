// What the browser tests share: the system chromium, a static server for the page, the canvas
// geometry of the game's widgets and levels, and colour checks of screenshot regions.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFileSync, statSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from './png.js';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB_DIR = process.env.TUMBRIX_WEB_DIR || path.join(SOURCE_DIR, 'build/web');
export const CANVAS = { width: 1080, height: 1920 };
export const VIEWPORT = { width: 540, height: 960 };

// Debian's chromium as found on PATH; nothing is ever downloaded.
export function systemChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this name
    }
  }
  throw new Error('no chromium on PATH; run scripts/install-web-deps');
}

export function chromiumArgs() {
  const args = [
    // WebGL 2 in software, as a machine without a GPU has it.
    '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  ];
  // Chromium's sandbox refuses to start as root; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function freshProfile() {
  return mkdtempSync(path.join(tmpdir(), 'tumbrix-chromium-'));
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.toml': 'text/plain; charset=utf-8',
};

// Serves `dir` on 127.0.0.1 (a free port); `extra` maps URL paths to functions giving bodies
// served beside it.
export function serve(dir, extra = {}) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const name = url.pathname === '/' ? '/index.html' : url.pathname;
    if (name in extra) {
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'text/plain' });
      res.end(extra[name]());
      return;
    }
    const file = path.join(dir, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    try {
      if (!file.startsWith(dir) || !statSync(file).isFile()) throw new Error('not a file');
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

export function readJson(...parts) {
  return JSON.parse(readFileSync(path.join(SOURCE_DIR, ...parts), 'utf8'));
}

const at = (list, i, fallback) => (Array.isArray(list) && list.length > i ? list[i] : fallback);

// Where a widget of a scene lies on the canvas (y up), laid out as the engine's RectTransform does.
export function widgetArea(sceneName, widgetPath) {
  const scene = readJson('content', 'Scenes', `${sceneName}.json`);
  let level = scene.objects;
  let area = { x0: 0, y0: 0, x1: CANVAS.width, y1: CANVAS.height };
  widgetPath.split('/').forEach((name, index) => {
    const found = level.filter((o) => o.name === name).pop();
    if (!found) throw new Error(`no ${name} in ${widgetPath}`);
    if (index > 0) area = childArea(area, found);
    level = found.children || [];
  });
  return area;
}

function childArea(parent, object) {
  const rect = (object.components || []).find((c) => c.type === 'RectTransform');
  if (!rect) return parent;
  const pw = parent.x1 - parent.x0;
  const ph = parent.y1 - parent.y0;
  const lx = parent.x0 + pw * at(rect.anchorMin, 0, 0.5);
  const hx = parent.x0 + pw * at(rect.anchorMax, 0, 0.5);
  const ly = parent.y0 + ph * at(rect.anchorMin, 1, 0.5);
  const hy = parent.y0 + ph * at(rect.anchorMax, 1, 0.5);
  const w = hx - lx + at(rect.sizeDelta, 0, 100);
  const h = hy - ly + at(rect.sizeDelta, 1, 100);
  const px = at(rect.pivot, 0, 0.5);
  const py = at(rect.pivot, 1, 0.5);
  const cx = lx + (hx - lx) * px + at(object.position, 0, 0);
  const cy = ly + (hy - ly) * py + at(object.position, 1, 0);
  return { x0: cx - px * w, y0: cy - py * h, x1: cx + (1 - px) * w, y1: cy + (1 - py) * h };
}

// A world point of the play plane (z = 0) on the canvas, through the game scene's camera.
export function worldToCanvas(wx, wy) {
  const camera = readJson('content', 'Scenes', 'Game.json').objects[0];
  const fov = (camera.components[0].fieldOfView * Math.PI) / 180;
  const [cx, cy, cz] = camera.position;
  const halfHeight = -cz * Math.tan(fov / 2);
  const halfWidth = (halfHeight * CANVAS.width) / CANVAS.height;
  return {
    x: (0.5 + (wx - cx) / halfWidth / 2) * CANVAS.width,
    y: (0.5 + (wy - cy) / halfHeight / 2) * CANVAS.height,
  };
}

// A canvas point (y up) in the viewport's CSS pixels; the 9:16 viewport shows the whole canvas.
export function canvasToViewport(point) {
  return {
    x: (point.x / CANVAS.width) * VIEWPORT.width,
    y: ((CANVAS.height - point.y) / CANVAS.height) * VIEWPORT.height,
  };
}

export function level(number) {
  return readJson('content', 'levels', `level_${String(number).padStart(2, '0')}.json`);
}

// The part of level 1 where its balls rest on its pin.
export function levelOneBalls() {
  const pin = level(1).pins[0];
  const low = worldToCanvas(pin.from[0] + 0.2, pin.from[1] + 0.12);
  const high = worldToCanvas(pin.to[0] - 0.2, pin.from[1] + 0.3);
  return { x0: low.x, y0: low.y, x1: high.x, y1: high.y };
}

export function matches(colour, red, green, blue) {
  const r = red / 255, g = green / 255, b = blue / 255;
  const hi = Math.max(r, g, b), lo = Math.min(r, g, b);
  const v = hi, s = hi > 0 ? (hi - lo) / hi : 0;
  let h = 0;
  if (hi > lo) {
    if (hi === r) h = 60 * ((((g - b) / (hi - lo)) % 6 + 6) % 6);
    else if (hi === g) h = 60 * ((b - r) / (hi - lo) + 2);
    else h = 60 * ((r - g) / (hi - lo) + 4);
  }
  switch (colour) {
    case 'white': return s < 0.18 && v > 0.82;
    case 'green': return h > 100 && h < 165 && s > 0.4 && v > 0.4;
    case 'blue': return h > 198 && h < 225 && s > 0.45 && v > 0.6;
    case 'gold': return h > 28 && h < 58 && s > 0.45 && v > 0.6;
    case 'vivid': return s > 0.5 && v > 0.35;
    case 'navy': return h > 215 && h < 245 && s > 0.3 && v > 0.22 && v < 0.45;
    case 'dark': return v < 0.3;
    default: throw new Error(`no colour ${colour}`);
  }
}

// Share of the area's pixels (canvas units) of that colour in a PNG screenshot.
export function share(pngBytes, area, colour) {
  const png = PNG.decode(pngBytes);
  const px = (x) => Math.min(Math.max(Math.trunc((x / CANVAS.width) * png.width), 0), png.width);
  const py = (y) => Math.min(Math.max(Math.trunc(((CANVAS.height - y) / CANVAS.height) * png.height), 0), png.height);
  let hits = 0, all = 0;
  for (let y = py(area.y1); y < py(area.y0); ++y) {
    for (let x = px(area.x0); x < px(area.x1); ++x) {
      const i = (y * png.width + x) * 4;
      if (matches(colour, png.rgba[i], png.rgba[i + 1], png.rgba[i + 2])) hits += 1;
      all += 1;
    }
  }
  return all ? hits / all : 0;
}
