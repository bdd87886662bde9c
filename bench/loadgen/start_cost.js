#!/usr/bin/env node
'use strict';
// What a game's start costs the machine while the gateway holds many pages: first HELD pages open
// a game each and sit at the start question; then GAMES pages, one after another, open a game,
// wait for its start question and leave. Prints the processor time per started game (the game's
// own from the moment it was forked, as the gateway's children's time reads it once reaped) and
// the gateway's own, in ms, as JSON.
//
//   node start_cost.js --port P --gateway-pid PID [--held 3000] [--games 300]
const fs = require('fs');
const WebSocket = require('ws');

function wrong(message) {
  process.stderr.write(`start_cost: ${message} (see the comment at the top of start_cost.js)\n`);
  process.exit(64);
}

const o = { port: 0, 'gateway-pid': 0, held: 3000, games: 300 };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  const m = argv[i].match(/^--([a-z-]+)(?:=(.*))?$/);
  if (!m || !(m[1] in o)) wrong(`unknown argument '${argv[i]}'`);
  const value = Number(m[2] ?? argv[++i]);
  if (!Number.isInteger(value) || value < 0) wrong(`--${m[1]} wants a whole number`);
  o[m[1]] = value;
}
if (!o.port || !o['gateway-pid']) wrong('--port and --gateway-pid are needed');
if (o.held > 10000 || o.games < 1 || o.games > 10000) wrong('more pages than a loopback test needs');
const { port, held, games } = o;
const pid = o['gateway-pid'];

// The gateway's own processor time and its reaped children's, in clock ticks.
function times() {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ').map(Number);
  return { own: f[11] + f[12], children: f[13] + f[14] };
}

function page() {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/game`, { origin: `http://127.0.0.1:${port}`, perMessageDeflate: false });
  let text = '';
  const closed = new Promise((resolve) => ws.on('close', resolve));
  ws.on('error', () => {});
  ws.on('open', () => ws.send(JSON.stringify({ cols: 80, rows: 24 })));
  const asked = new Promise((resolve, reject) => {
    ws.on('message', (data) => {
      text += data.toString('latin1');
      if (text.includes('> (y/N)')) resolve();
    });
    closed.then(() => reject(new Error('closed before the start question')));
  });
  return { ws, asked, closed };
}

async function main() {
  const holding = [];
  for (let k = 0; k < held; k++) {
    holding.push(page());
    if (k % 100 === 99) await Promise.all(holding.slice(-100).map((p) => p.asked));
  }
  await Promise.all(holding.map((p) => p.asked));
  await new Promise((r) => setTimeout(r, 2000));
  const before = times();
  for (let k = 0; k < games; k++) {
    const p = page();
    await p.asked;
    p.ws.close();
    await p.closed;
  }
  await new Promise((r) => setTimeout(r, 3000)); // the last games reaped
  const after = times();
  const ms = (ticks) => Math.round((ticks * 10 * 100) / games) / 100;
  process.stdout.write(JSON.stringify({ held, games, game_ms_per_start: ms(after.children - before.children),
    gateway_ms_per_start: ms(after.own - before.own) }) + '\n');
  for (const p of holding) p.ws.close();
  await Promise.all(holding.map((p) => p.closed));
}
main().catch((err) => { process.stderr.write(`start_cost: ${err.stack || err}\n`); process.exit(1); });
