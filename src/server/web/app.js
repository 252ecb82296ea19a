'use strict';

// The live view of one recorder: the state and the passes kept come from the JSON API when the
// page loads, each pass after that from the event stream; after a gap (a reconnection, a stream
// that was dropped for reading too slowly) the passes missed are read from the API again.

const WATERFALL_MS = 30 * 60 * 1000;
const SHORTEST_SPAN_MS = 60 * 1000;
const MOST_ROWS = 8192;
const COLOURS = { last: '#1b1f24', peak: '#d1242f', average: '#0969da', min: '#2da44e' };
const GRADIENT = [[0, 0, 32], [0, 0, 192], [0, 192, 192], [224, 224, 0], [255, 48, 0], [255, 255, 255]];

const view = {
  started: null,
  state: null,
  spectrum: null,
  rows: [],
  lastId: 0,
  stream: null,
  catchingUp: null,
  drawPending: false,
};

const byId = (id) => document.getElementById(id);

class TokenNeeded extends Error {}

async function getJson(path) {
  const response = await fetch(path, { cache: 'no-store', credentials: 'same-origin' });
  if (response.status === 401) throw new TokenNeeded();
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return response.json();
}

function mhzText(mhz) {
  return mhz.toFixed(1);
}

// The viewer's local time, "2024-05-01 14:00:05": short enough for a phone.
function timeText(iso) {
  if (!iso) return '–';
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return iso;
  const two = (number) => String(number).padStart(2, '0');
  return `${time.getFullYear()}-${two(time.getMonth() + 1)}-${two(time.getDate())} ` +
    `${two(time.getHours())}:${two(time.getMinutes())}:${two(time.getSeconds())}`;
}

function bytesText(bytes) {
  if (bytes === null || bytes === undefined) return '–';
  const units = ['B', 'kB', 'MB', 'GB', 'TB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(unit === 0 ? 0 : 1)} ${units[unit]}`;
}

function setBadge(element, text, kind) {
  element.textContent = text;
  element.className = `badge ${kind}`;
}

// The steps between the frequency limits: the ones a pass measures.
function shownSteps() {
  const limits = view.state ? view.state.limits : { lowMHz: 902.2, highMHz: 927.6 };
  const first = Math.round((limits.lowMHz - 895.8) / 0.2);
  const last = Math.round((limits.highMHz - 895.8) / 0.2);
  return { first, last, count: last - first + 1 };
}

function applyState(state) {
  view.state = state;
  byId('device').textContent = state.device;
  const link = { up: ['Link up', 'good'], connecting: ['Connecting', 'warn'], down: ['Link down', 'bad'] }[state.link];
  setBadge(byId('link'), link[0], link[1]);
  const scan = { scanning: ['Scanning', 'good'], stopping: ['Stopping', 'warn'], stopped: ['Stopped', 'quiet'] }[state.scan];
  setBadge(byId('scan'), scan[0], scan[1]);
  byId('passes').textContent = String(state.passes);
  byId('last-pass').textContent = state.passes > 0 ? timeText(state.lastPass) : '–';
  byId('recording').textContent = state.recording.name || '–';
  byId('recording-started').textContent = timeText(state.recording.started);
  byId('free').textContent = bytesText(state.dataFreeBytes);
  byId('scale-top').textContent = `${state.limits.topDbm} dBm`;
  byId('scale-bottom').textContent = `${state.limits.bottomDbm} dBm`;
  showOccupancy(state);
  showAlarms(state);
  scheduleDraw();
}

function showOccupancy(state) {
  const body = byId('occupancy').tBodies[0];
  body.replaceChildren();
  byId('occupancy-note').textContent =
    `last ${state.occupancy.minutes} minutes, busy at or above ${state.occupancy.thresholdDbm} dBm`;
  const active = new Set(state.alarms.active);
  for (const group of state.occupancy.groups) {
    const row = body.insertRow();
    if (active.has(group.group)) row.className = 'alarm';
    row.insertCell().textContent = group.group;
    const busy = row.insertCell();
    const bar = document.createElement('span');
    bar.className = 'bar';
    bar.style.width = `${Math.round(group.busy * 4)}rem`;
    busy.append(bar, `${(group.busy * 100).toFixed(1)} %`);
    for (const stat of ['p50', 'p90', 'max']) row.insertCell().textContent = group[stat] === null ? '–' : String(group[stat]);
  }
}

function showAlarms(state) {
  const groups = byId('alarm-groups');
  groups.replaceChildren();
  for (const group of state.alarms.groups) {
    const item = document.createElement('li');
    setBadge(item, `${group.group}: ${group.active ? 'in alarm' : 'clear'}, ${group.total} so far`, group.active ? 'bad' : 'quiet');
    groups.append(item);
  }
  byId('alarms').hidden = state.alarms.groups.length === 0;
}

function showEvents(events) {
  const list = byId('alarm-events');
  list.replaceChildren();
  for (const event of events.filter((e) => String(e.kind).startsWith('alarm-')).slice(-50).reverse()) {
    const item = document.createElement('li');
    const where = event.mhz !== undefined ? ` at ${event.mhz} MHz` : '';
    const level = event.dbm !== undefined ? `, ${event.dbm} dBm` : '';
    item.textContent = `${timeText(event.time)}: ${event.kind} ${event.group || ''}${where}${level}`;
    list.append(item);
  }
}

// The middle of the first run of steps at the strongest level: a carrier wider than a step is
// named by its centre.
function strongestStep(levels) {
  let best = null;
  levels.forEach((dbm, step) => {
    if (dbm !== null && (best === null || dbm > levels[best])) best = step;
  });
  if (best === null) return null;
  let end = best;
  while (end + 1 < levels.length && levels[end + 1] === levels[best]) end += 1;
  return Math.floor((best + end) / 2);
}

function applySpectrum(spectrum) {
  view.spectrum = spectrum;
  byId('spectrum-pass').textContent = spectrum.id > 0 ? `pass ${spectrum.id}` : 'no pass yet';
  const strongest = strongestStep(spectrum.last);
  byId('strongest').textContent =
    strongest === null ? '–' : `${mhzText(spectrum.mhz[strongest])} MHz, ${spectrum.last[strongest]} dBm`;
  scheduleDraw();
}

function addRow(pass) {
  if (pass.id <= view.lastId) return;
  view.rows.push({ id: pass.id, ended: Date.parse(pass.ended), last: pass.last });
  view.lastId = pass.id;
  const keptFrom = view.rows[view.rows.length - 1].ended - WATERFALL_MS;
  let drop = 0;
  while (drop < view.rows.length && (view.rows.length - drop > MOST_ROWS || view.rows[drop].ended < keptFrom)) drop += 1;
  if (drop > 0) view.rows.splice(0, drop);
  scheduleDraw();
}

// The passes after the last one shown, a page of them at a time.
async function catchUp() {
  if (view.catchingUp) return view.catchingUp;
  view.catchingUp = (async () => {
    try {
      let since = view.lastId;
      if (since === 0 && view.state) since = Math.max(0, view.state.lastPassId - MOST_ROWS);
      for (;;) {
        const page = await getJson(`api/passes?since=${since}`);
        page.passes.forEach(addRow);
        since = page.next;
        if (!page.more) break;
      }
    } finally {
      view.catchingUp = null;
    }
  })();
  return view.catchingUp;
}

function onPass(message) {
  const data = JSON.parse(message.data);
  const pass = data.pass;
  applyState(data.state);
  applySpectrum(data.spectrum);
  if (pass.id === view.lastId + 1 || view.lastId === 0) addRow(pass);
  else if (pass.id > view.lastId) catchUp().catch(showProblem);
}

function openStream() {
  if (view.stream) view.stream.close();
  const stream = new EventSource(`api/stream?since=${view.lastId}`);
  view.stream = stream;
  stream.addEventListener('open', () => setBadge(byId('live'), 'live', 'good'));
  stream.addEventListener('error', () => setBadge(byId('live'), 'reconnecting', 'warn'));
  stream.addEventListener('pass', onPass);
  stream.addEventListener('state', (message) => {
    const state = JSON.parse(message.data);
    if (view.started !== null && state.started !== view.started) {
      start();
      return;
    }
    applyState(state);
  });
  stream.addEventListener('event', () => getJson('api/events').then((list) => showEvents(list.events)).catch(showProblem));
  stream.addEventListener('catch-up', () => {
    // A stream dropped for reading too slowly ends after this; it comes back by itself.
    setBadge(byId('live'), 'catching up', 'warn');
    catchUp().catch(showProblem);
  });
}

async function start() {
  const state = await getJson('api/state');
  if (view.started !== state.started) {
    view.rows = [];
    view.lastId = 0;
    view.started = state.started;
  }
  applyState(state);
  applySpectrum(await getJson('api/spectrum'));
  showEvents((await getJson('api/events')).events);
  await catchUp();
  openStream();
}

function showProblem(problem) {
  if (problem instanceof TokenNeeded) {
    if (view.stream) view.stream.close();
    byId('login').hidden = false;
    byId('survey').hidden = true;
    setBadge(byId('live'), 'token needed', 'warn');
    return;
  }
  setBadge(byId('live'), 'cannot read the recorder', 'bad');
}

async function logIn(event) {
  event.preventDefault();
  const token = byId('token').value.trim();
  const response = await fetch('api/session', { method: 'POST', body: token, credentials: 'same-origin' });
  if (response.status !== 204) {
    byId('login-problem').textContent = 'That is not the token this recorder was given.';
    return;
  }
  byId('token').value = '';
  byId('login-problem').textContent = '';
  byId('login').hidden = true;
  byId('survey').hidden = false;
  start().catch(showProblem);
}

// Drawing

function canvasContext(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
  const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext('2d');
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  return { context, width: canvas.clientWidth, height: canvas.clientHeight };
}

function scheduleDraw() {
  if (view.drawPending) return;
  view.drawPending = true;
  requestAnimationFrame(() => {
    view.drawPending = false;
    drawSpectrum();
    drawWaterfall();
  });
}

const PLOT = { left: 44, right: 8, top: 18, bottom: 20 };

function drawSpectrum() {
  if (!view.state) return;
  const { context, width, height } = canvasContext(byId('spectrum'));
  const steps = shownSteps();
  const top = view.state.limits.topDbm;
  const bottom = view.state.limits.bottomDbm;
  const plotWidth = width - PLOT.left - PLOT.right;
  const plotHeight = height - PLOT.top - PLOT.bottom;
  const x = (step) => PLOT.left + ((step - steps.first + 0.5) / steps.count) * plotWidth;
  const y = (dbm) => PLOT.top + ((top - dbm) / (top - bottom)) * plotHeight;

  context.clearRect(0, 0, width, height);
  context.font = '11px "DejaVu Sans", sans-serif';
  context.lineWidth = 1;

  // Channel groups along the top, measured ones shaded.
  view.state.groups.forEach((group, index) => {
    const first = Math.round((group.firstMHz - 895.8) / 0.2);
    const last = first + 15;
    if (last < steps.first || first > steps.last) return;
    const left = PLOT.left + ((first - steps.first) / steps.count) * plotWidth;
    const right = PLOT.left + ((last + 1 - steps.first) / steps.count) * plotWidth;
    context.fillStyle = group.measured ? (index % 2 ? '#eef2f7' : '#e3e9f1') : '#f6f7f9';
    context.fillRect(left, PLOT.top, right - left, plotHeight);
    context.fillStyle = '#5b6470';
    context.textAlign = 'center';
    context.fillText(group.name, (left + right) / 2, PLOT.top - 5);
  });

  context.strokeStyle = '#d8dde3';
  context.fillStyle = '#5b6470';
  context.textAlign = 'right';
  for (let dbm = Math.ceil(bottom / 10) * 10; dbm <= top; dbm += 10) {
    context.beginPath();
    context.moveTo(PLOT.left, y(dbm) + 0.5);
    context.lineTo(width - PLOT.right, y(dbm) + 0.5);
    context.stroke();
    context.fillText(`${dbm}`, PLOT.left - 4, y(dbm) + 4);
  }
  context.textAlign = 'center';
  const firstMhz = 895.8 + 0.2 * steps.first;
  const lastMhz = 895.8 + 0.2 * steps.last;
  const tickMhz = width < 500 ? 5 : 2;
  for (let mhz = Math.ceil(firstMhz / tickMhz) * tickMhz; mhz <= lastMhz + 1e-6; mhz += tickMhz) {
    const px = x((mhz - 895.8) / 0.2);
    // The unit has the right end to itself.
    if (px < width - PLOT.right - 40) context.fillText(`${mhz}`, px, height - 5);
  }
  context.textAlign = 'left';
  context.fillText('MHz', width - PLOT.right - 22, height - 5);
  context.save();
  context.translate(10, PLOT.top + plotHeight / 2);
  context.rotate(-Math.PI / 2);
  context.textAlign = 'center';
  context.fillText('dBm', 0, 0);
  context.restore();

  if (!view.spectrum) return;
  for (const trace of ['min', 'average', 'peak', 'last']) {
    context.strokeStyle = COLOURS[trace];
    context.lineWidth = trace === 'last' ? 1.5 : 1;
    context.beginPath();
    let drawing = false;
    for (let step = steps.first; step <= steps.last; step += 1) {
      const dbm = view.spectrum[trace][step];
      if (dbm === null) {
        drawing = false;
        continue;
      }
      const py = y(Math.min(top, Math.max(bottom, dbm)));
      if (drawing) context.lineTo(x(step), py);
      else context.moveTo(x(step), py);
      drawing = true;
    }
    context.stroke();
  }
}

function levelColour(dbm, top, bottom) {
  if (dbm === null) return [70, 70, 70];
  const share = Math.min(1, Math.max(0, (dbm - bottom) / (top - bottom))) * (GRADIENT.length - 1);
  const index = Math.min(GRADIENT.length - 2, Math.floor(share));
  const part = share - index;
  return GRADIENT[index].map((low, channel) => Math.round(low + (GRADIENT[index + 1][channel] - low) * part));
}

function drawWaterfall() {
  if (!view.state) return;
  const canvas = byId('waterfall');
  const { context, width, height } = canvasContext(canvas);
  const steps = shownSteps();
  const rows = Math.max(1, Math.round(height));
  const image = context.createImageData(steps.count, rows);
  const top = view.state.limits.topDbm;
  const bottom = view.state.limits.bottomDbm;
  const newest = view.rows.length ? view.rows[view.rows.length - 1].ended : Date.now();
  // The rows span the passes kept, up to half an hour, so a young survey fills the picture too.
  const oldest = view.rows.length ? view.rows[0].ended : newest;
  const span = Math.min(WATERFALL_MS, Math.max(SHORTEST_SPAN_MS, newest - oldest));
  // Each pass fills its rows down to the next older one's, unless the survey paused between them.
  for (let index = 0; index < view.rows.length; index += 1) {
    const row = view.rows[index];
    const at = Math.floor(((newest - row.ended) / span) * rows);
    if (at >= rows) continue;
    const olderAt = index > 0 ? Math.floor(((newest - view.rows[index - 1].ended) / span) * rows) : at + 1;
    const end = Math.min(rows, olderAt - at <= 3 ? Math.max(olderAt, at + 1) : at + 1);
    for (let step = 0; step < steps.count; step += 1) {
      const colour = levelColour(row.last[steps.first + step], top, bottom);
      for (let line = at; line < end; line += 1) {
        const offset = (line * steps.count + step) * 4;
        image.data[offset] = colour[0];
        image.data[offset + 1] = colour[1];
        image.data[offset + 2] = colour[2];
        image.data[offset + 3] = 255;
      }
    }
  }
  const bitmap = document.createElement('canvas');
  bitmap.width = steps.count;
  bitmap.height = rows;
  bitmap.getContext('2d').putImageData(image, 0, 0);
  context.clearRect(0, 0, width, height);
  context.imageSmoothingEnabled = false;
  context.drawImage(bitmap, 0, 0, width, height);
  context.fillStyle = 'rgba(255, 255, 255, 0.85)';
  context.font = '11px "DejaVu Sans", sans-serif';
  context.textAlign = 'right';
  const spanMinutes = span / 60000;
  const tick = [1, 2, 5, 10].find((minutes) => spanMinutes / minutes <= 6) || 10;
  for (let minutes = tick; minutes < spanMinutes; minutes += tick) {
    const py = ((minutes * 60000) / span) * height;
    context.fillRect(width - 52, py - 1, 52, 1);
    context.fillText(`−${minutes} min`, width - 4, py - 4);
  }
}

window.addEventListener('resize', scheduleDraw);
byId('login-form').addEventListener('submit', (event) => logIn(event).catch(showProblem));
start().catch(showProblem);
