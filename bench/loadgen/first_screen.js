#!/usr/bin/env node
'use strict';
// Times a level's first screen through a served port, on loopback: the demo level's load line (6
// bytes) comes first, and the maze must follow it at once. A game that leaves Nagle's rule on its
// connection sends the maze only once the player's side acknowledges the load line, which that
// side delays by 40 ms or more. Every byte is checked against the game's own transcript. Prints
// the gap in each try, in ms; exit status 0 when the median gap is under the bound, 1 otherwise.
//
//   node first_screen.js --port P [--tries N] [--bound-ms MS] [--game PATH] [--levels DIR]
//     --tries N      sessions, one after another (7)
//     --bound-ms MS  the median gap must be under this (30): far above a game that sends the maze
//                    at once (well under 5 ms), below one that waits for the acknowledgement
const { clientOptions, needs } = require('./client_options');
const { transportNamed } = require('./transport');
const { Expectations } = require('./expect');
const { steppedSession, now } = require('./clients');

function options(argv) {
  const o = clientOptions('first_screen', { port: 0, tries: 7, 'bound-ms': 30 }, argv);
  needs('first_screen', o.port && o.tries <= 100, '--port is needed; at most 100 tries');
  return o;
}

// One session: the ms from the load line's last byte to the first screen's last.
async function gap(port, exp) {
  const loadEnd = exp.transcript.indexOf('\n', exp.ends[1]) + 1;
  const s = await steppedSession(transportNamed('tcp'), { host: '127.0.0.1', port }, exp);
  let loaded = 0;
  // After the checker's own listener: what it has taken counts.
  s.conn.on('data', () => {
    if (!loaded && s.received() >= loadEnd) loaded = now();
  });
  await s.send(0);
  await s.send(1);
  const screen = now();
  s.conn.destroy();
  return screen - loaded;
}

async function main() {
  const o = options(process.argv.slice(2));
  const exp = new Expectations(o.game, o.levels).forLines(['y', '3'], { openEnded: true });
  const gaps = [];
  for (let k = 0; k < o.tries; k++) gaps.push(await gap(o.port, exp));
  const median = [...gaps].sort((a, b) => a - b)[Math.floor(gaps.length / 2)];
  const shown = gaps.map((g) => g.toFixed(1)).join(' ');
  if (median >= o['bound-ms']) {
    process.stderr.write(`first_screen: the maze followed the load line after a median ${median.toFixed(1)} ms (${shown}), not under ${o['bound-ms']} ms\n`);
    process.exit(1);
  }
  process.stdout.write(`first_screen: the maze followed the load line after a median ${median.toFixed(1)} ms (${shown})\n`);
}

main().catch((err) => {
  process.stderr.write(`first_screen: ${err.message}\n`);
  process.exit(1);
});
