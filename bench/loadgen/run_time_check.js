#!/usr/bin/env node
'use strict';
// Checks the server's run-time limit from outside, on loopback: a game that outlives it is ended
// with its one line (the player keeps it open and says nothing, well within the idle timeout),
// and games younger than it, arriving all the while, are not touched. Exit status 0 when both
// hold, 1 otherwise, with one line per fault on standard error.
//
//   node run_time_check.js --port P --run-time S [--game PATH] [--levels DIR] [--fresh-for S]
//     --run-time S    the server's --run-time; its idle timeout must be well above S + 5
//     --fresh-for S   how long short games keep arriving (5)
const path = require('path');
const fs = require('fs');
const { transportNamed } = require('./transport');
const { Expectations } = require('./expect');
const clients = require('./clients');
const procs = require('./procs');

const { now } = clients;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function options(argv) {
  const o = { port: 0, 'run-time': 0, game: path.resolve(__dirname, '../../build/trapwalk'), levels: null, 'fresh-for': 5 };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!(name in o) || argv[i + 1] === undefined) {
      process.stderr.write(`run_time_check: unknown or incomplete argument '${argv[i]}'\n`);
      process.exit(64);
    }
    o[name] = name === 'game' || name === 'levels' ? argv[i + 1] : Number(argv[i + 1]);
  }
  o.game = fs.realpathSync(o.game);
  o.levels = o.levels || path.dirname(o.game);
  return o;
}

// Takes the banner, then says nothing: the game's own timer, not the idle timeout, must end it,
// after the run time and within some slack for a busy machine, with the prompt's line ended and
// one line saying why.
const TIME_UP = Buffer.from('\nTime is up: goodbye.\n');
function outlives(transport, target, bye, runMs) {
  return new Promise((resolve) => {
    transport.connect(target).then((conn) => {
      const start = now();
      const latest = runMs + 3000;
      let bytes = Buffer.alloc(0);
      const never = setTimeout(() => {
        resolve(`the game was still open ${latest} ms after it started`);
        conn.destroy();
      }, latest + 1000);
      conn.on('data', (buf) => (bytes = Buffer.concat([bytes, buf])));
      conn.on('close', () => {
        clearTimeout(never);
        const after = now() - start;
        const banner = bye.transcript.subarray(0, bye.ends[0]);
        const want = Buffer.concat([banner, TIME_UP]);
        if (!bytes.equals(want)) resolve(`the game past its run time sent ${JSON.stringify(bytes.subarray(banner.length).toString('latin1'))} after the banner`);
        else if (after < runMs - 250) resolve(`the game was ended after ${after.toFixed(0)} ms, before its run time`);
        else if (after > latest) resolve(`the game was ended ${after.toFixed(0)} ms after it started`);
        else resolve(null);
      });
    }, (err) => resolve(`connect: ${err.code || err.message}`));
  });
}

// A short game: waits, then answers "N"; all of its bytes must arrive.
function waitsThenLeaves(transport, target, bye, waitMs) {
  return clients.session(transport, target, waitMs + 10000, (conn, finish) => {
    let bytes = Buffer.alloc(0);
    setTimeout(() => conn.write('N\n'), waitMs);
    conn.on('data', (buf) => (bytes = Buffer.concat([bytes, buf])));
    conn.on('close', () => (bytes.equals(bye.transcript)
      ? finish(true)
      : finish(false, `closed after ${bytes.length} of ${bye.transcript.length} bytes`)));
  });
}

// Short games arriving all the time, each younger than the run time when it ends: none may be
// ended early, however recently it started.
async function fresh(transport, target, bye, forMs) {
  const faults = [];
  const games = [];
  const stop = now() + forMs;
  while (now() < stop) {
    games.push(waitsThenLeaves(transport, target, bye, 1500)
      .then((r) => r.ok || faults.push(`a game younger than its run time: ${r.reason}`)));
    await sleep(10);
  }
  await Promise.all(games);
  return { faults, games: games.length };
}

async function main() {
  const o = options(process.argv.slice(2));
  if (!o.port || !o['run-time']) {
    process.stderr.write('run_time_check: --port and --run-time are needed\n');
    process.exit(64);
  }
  setTimeout(() => {
    process.stderr.write('run_time_check: did not end in time\n');
    process.exit(1);
  }, (o['run-time'] * 2 + o['fresh-for'] + 30) * 1000).unref();
  const transport = transportNamed('tcp');
  const target = { host: '127.0.0.1', port: o.port };
  const bye = new Expectations(o.game, o.levels).forLines(['N']);
  const before = new Set(procs.gamePids(o.game));
  const [old, young] = await Promise.all([
    outlives(transport, target, bye, o['run-time'] * 1000),
    fresh(transport, target, bye, o['fresh-for'] * 1000),
  ]);
  const faults = [...(old ? [old] : []), ...young.faults];
  const left = await procs.leftOver(o.game, before, 5000);
  if (left.length) faults.push(`${left.length} game processes left running`);
  for (const f of faults.slice(0, 20)) process.stderr.write(`FAILED ${f}\n`);
  process.stderr.write(`run_time_check: ${young.games} young games, ${faults.length} faults\n`);
  process.exit(faults.length ? 1 : 0);
}

main().catch((err) => {
  process.stderr.write(`run_time_check: ${err.stack || err}\n`);
  process.exit(1);
});
