#!/usr/bin/env node
'use strict';
// Short sessions against a served port, for what an engine costs per game: each session takes
// the banner, answers "N" and reads the goodbye, every byte checked against the game's own
// transcript. Prints the sessions, their rate and the failures as JSON; exit status 0 when every
// session was exact.
//
//   node short_sessions.js --port P [--sessions N] [--at-once K] [--game PATH] [--levels DIR]
//     --sessions N   sessions in all (1000)
//     --at-once K    sessions under way at any time (10)
const { clientOptions, needs } = require('./client_options');
const { transportNamed } = require('./transport');
const { Expectations } = require('./expect');
const clients = require('./clients');

function options(argv) {
  const o = clientOptions('short_sessions', { port: 0, sessions: 1000, 'at-once': 10 }, argv);
  needs('short_sessions', o.port && o.sessions <= 100000 && o['at-once'] <= 1000, '--port is needed; at most 100000 sessions, 1000 at once');
  return o;
}

async function main() {
  const o = options(process.argv.slice(2));
  const bye = new Expectations(o.game, o.levels).forLines(['N']);
  const transport = transportNamed('tcp');
  const target = { host: '127.0.0.1', port: o.port };
  const failures = [];
  let started = 0;
  const t0 = clients.now();
  const loop = async () => {
    while (started < o.sessions) {
      started++;
      const r = await clients.playScripted(transport, target, bye, { stepMs: 0, limitMs: 10000, stepTimes: [] });
      if (!r.ok) failures.push(r.reason);
    }
  };
  await Promise.all(Array.from({ length: o['at-once'] }, loop));
  const wall = (clients.now() - t0) / 1000;
  process.stdout.write(JSON.stringify({ sessions: o.sessions, per_s: Math.round(o.sessions / wall),
    failures: failures.length, first_failures: failures.slice(0, 5) }) + '\n');
  process.exit(failures.length ? 1 : 0);
}

main().catch((err) => {
  process.stderr.write(`short_sessions: ${err.message}\n`);
  process.exit(1);
});
