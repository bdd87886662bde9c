#!/usr/bin/env node
'use strict';
// Load on the browser gateway (scripts/serve --web), on loopback only, as pages play: each
// player opens a socket, sends its terminal's size and plays the demo level in key play with the
// arrow keys, one key a second, then starts another game, until the run's time is up. Bounded in
// players and time; stops by itself. Prints one JSON object of figures on standard output and a
// summary on standard error; exit status 0 when every game ended as expected, 1 otherwise, 64 for
// a wrong command line.
//
//   node web_load.js [options]
//     --port P           the gateway (127.0.0.1:8080)
//     --gateway-pid PID  the gateway's process, for its memory and processor time (none)
//     --players N        players at once (20)
//     --key-rate R       keys a second per player (1)
//     --duration S       seconds of play; no game starts after it (10)
//     --ramp S           seconds over which the players arrive (2)
//     --idle N           first, N pages that open a game and sit at the start question, for the
//                        gateway's memory per idle player (0: none)
//     --solver PATH      trapwalk-level, for the demo level's walk (../../build/trapwalk-level)
//     --levels DIR       where the shipped levels are (the solver's folder)
//
// Key to redraw: the time from sending a key to the first bytes of the screen's answer, as a
// page would show them. A game ends as expected when, after its last step, the outcome with the
// fake flag is on the screen, the key that leaves it closes the socket with 1000, and the
// terminal's last words name the flag again.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');

const now = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ARROW = { w: '\x1bOA', a: '\x1bOD', s: '\x1bOB', d: '\x1bOC' };
const FAKE_FLAG = /Your\s+fake\s+flag\s+is\s+fakeflag\{[0-9a-f]{32}\}/;

function wrong(message) {
  process.stderr.write(`web_load: ${message} (see the comment at the top of web_load.js)\n`);
  process.exit(64);
}

function parseOptions(argv) {
  const o = { port: 8080, 'gateway-pid': 0, players: 20, 'key-rate': 1, duration: 10, ramp: 2, idle: 0,
    solver: path.resolve(__dirname, '../../build/trapwalk-level'), levels: null };
  for (let i = 0; i < argv.length; i++) {
    const m = argv[i].match(/^--([a-z-]+)(?:=(.*))?$/);
    if (!m || !(m[1] in o)) wrong(`unknown argument '${argv[i]}'`);
    const value = m[2] ?? argv[++i];
    if (value === undefined) wrong(`--${m[1]} needs a value`);
    if (typeof o[m[1]] === 'number') {
      const n = Number(value);
      if (!Number.isFinite(n) || n < 0) wrong(`--${m[1]} wants a number, not '${value}'`);
      o[m[1]] = n;
    } else o[m[1]] = value;
  }
  if (o.players > 10000 || o.idle > 10000) wrong('more pages than a loopback test needs');
  if (o.duration > 3600 || o.ramp > 600) wrong('longer than a test needs');
  if (o['key-rate'] <= 0) wrong('--key-rate wants a number above 0');
  o.levels = o.levels || path.dirname(o.solver);
  return o;
}

// Memory (KiB) and processor time (s) of the gateway, from /proc.
function gatewayFigures(pid) {
  if (!pid) return null;
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const line = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const stat = line.slice(line.lastIndexOf(')') + 2).split(' ');
  return { rss_kib: Number(status.match(/^VmRSS:\s+(\d+)/m)[1]), cpu_s: (Number(stat[11]) + Number(stat[12])) / 100 };
}

// One page's socket: the size sent on opening, the screen's bytes gathered, and a promise of
// how it closed.
function openPage(o) {
  const ws = new WebSocket(`ws://127.0.0.1:${o.port}/game`, { origin: `http://127.0.0.1:${o.port}`,
    perMessageDeflate: false, handshakeTimeout: 30000 });
  const page = { ws, text: '', frames: 0, onFrame: null };
  page.closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
  ws.on('error', (err) => { page.error = err.message; });
  ws.on('unexpected-response', (request, response) => { page.error = `HTTP ${response.statusCode}`; request.destroy(); });
  ws.on('message', (data) => {
    page.text = (page.text + data.toString('latin1')).slice(-4096);
    page.frames++;
    if (page.onFrame) page.onFrame();
  });
  page.opened = new Promise((resolve, reject) => {
    ws.on('open', () => { ws.send(JSON.stringify({ cols: 80, rows: 24 })); resolve(); });
    page.closed.then(() => reject(new Error(page.error || 'closed before opening')));
  });
  // Resolves once the screen's recent bytes hold text, or rejects after ms.
  page.waitFor = async (text, ms = 60000) => {
    const deadline = now() + ms;
    while (!page.text.includes(text)) {
      if (now() > deadline) throw new Error(`no ${JSON.stringify(text)} on the screen`);
      if (page.ws.readyState > WebSocket.OPEN) throw new Error(`closed before ${JSON.stringify(text)}`);
      await sleep(20);
    }
    page.text = '';
  };
  // Sends a key; resolves to the milliseconds until the first bytes of the answer.
  page.key = (bytes) => new Promise((resolve, reject) => {
    const sent = now();
    const timer = setTimeout(() => { page.onFrame = null; reject(new Error('no answer to a key in 60 s')); }, 60000);
    page.onFrame = () => { page.onFrame = null; clearTimeout(timer); resolve(now() - sent); };
    ws.send(Buffer.from(bytes, 'latin1'));
  });
  return page;
}

// One demo game, start to end; the key-to-redraw times go to times. Resolves to null when it
// ended as expected, else to why not.
async function demoGame(o, walk, times) {
  const page = openPage(o);
  const gap = 1000 / o['key-rate'];
  try {
    await page.opened;
    await page.waitFor('> (y/N)');
    times.push(await page.key('y'));
    await page.waitFor('4) Flag level');
    await sleep(gap);
    times.push(await page.key('3'));
    await page.waitFor('0:00  ');
    for (const step of walk) {
      await sleep(gap);
      times.push(await page.key(ARROW[step]));
    }
    await page.waitFor(' steps in ');
    await sleep(gap);
    // q: any other key would show the demo level's maze revealed.
    page.ws.send(Buffer.from('q'));
    const code = await page.closed;
    if (code !== 1000) return `closed with ${code}`;
    if (!FAKE_FLAG.test(page.text)) return 'no fake flag in the terminal\'s last words';
    return null;
  } catch (err) {
    page.ws.terminate();
    return err.message;
  }
}

async function main() {
  const o = parseOptions(process.argv.slice(2));
  const limit = (o.ramp + o.duration + 300) * 1000;
  setTimeout(() => { process.stderr.write('web_load: the run did not end in time\n'); process.exit(1); }, limit).unref();
  const solved = execFileSync(o.solver, ['solve', path.join(o.levels, 'level1.lvl')], { encoding: 'utf8' });
  // Back and forth first, so that a game lasts about half a minute at a key a second: players
  // stay as people do, instead of reconnecting all the time.
  const walk = [...Array(10).fill(['d', 'a']).flat(), ...solved.split('\n').filter(Boolean)];
  const report = { players: o.players, key_rate: o['key-rate'], steps_per_game: walk.length };

  if (o.idle > 0) {
    const before = gatewayFigures(o['gateway-pid']);
    const idle = [];
    for (let k = 0; k < o.idle; k++) idle.push(openPage(o));
    await Promise.all(idle.map((page) => page.opened.then(() => page.waitFor('> (y/N)'))));
    await sleep(2000);
    const during = gatewayFigures(o['gateway-pid']);
    if (before) report.idle = { pages: o.idle, gateway_rss_kib_before: before.rss_kib, gateway_rss_kib_with_them: during.rss_kib,
      kib_per_idle_page: Math.round(((during.rss_kib - before.rss_kib) / o.idle) * 10) / 10 };
    for (const page of idle) page.ws.close();
    await Promise.all(idle.map((page) => page.closed));
    await sleep(2000);
  }

  const times = [];
  const failures = [];
  let games = 0;
  const start = now();
  const stop = start + (o.ramp + o.duration) * 1000;
  const peak = { rss_kib: 0 };
  const first = gatewayFigures(o['gateway-pid']);
  const sampler = setInterval(() => {
    const f = gatewayFigures(o['gateway-pid']);
    if (f && f.rss_kib > peak.rss_kib) peak.rss_kib = f.rss_kib;
  }, 1000);
  const player = async (i) => {
    await sleep((i / Math.max(1, o.players)) * o.ramp * 1000);
    while (now() < stop) {
      const why = await demoGame(o, walk, times);
      games++;
      if (why) failures.push(why);
    }
  };
  await Promise.all(Array.from({ length: o.players }, (_, i) => player(i)));
  clearInterval(sampler);
  const wall = (now() - start) / 1000;
  const last = gatewayFigures(o['gateway-pid']);
  const sorted = Float64Array.from(times).sort();
  const at = (p) => (sorted.length ? Math.round(sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] * 100) / 100 : null);
  report.wall_s = Math.round(wall);
  report.games = games;
  report.games_per_s = Math.round((games / wall) * 10) / 10;
  report.key_to_redraw_ms = { keys: sorted.length, median: at(0.5), p99: at(0.99), max: at(1 - 1e-9) };
  if (first) report.gateway = { peak_rss_kib: peak.rss_kib, cpu_percent_of_one_core: Math.round(((last.cpu_s - first.cpu_s) / wall) * 1000) / 10 };
  const usage = process.cpuUsage();
  report.load_generator_cpu_s = Math.round((usage.user + usage.system) / 1e5) / 10;
  const counted = new Map();
  for (const why of failures) counted.set(why, (counted.get(why) || 0) + 1);
  report.failures = Object.fromEntries(counted);
  process.stdout.write(JSON.stringify(report, null, 2) + '\n');
  process.stderr.write(`web_load: ${games} games, ${failures.length} not as expected; key to redraw median ` +
    `${report.key_to_redraw_ms.median} ms, p99 ${report.key_to_redraw_ms.p99} ms over ${sorted.length} keys\n`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((err) => {
  process.stderr.write(`web_load: ${err.stack || err}\n`);
  process.exit(1);
});
