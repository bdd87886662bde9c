#!/usr/bin/env node
'use strict';
// What one step costs each of several servers, measured in pairs: opens N sessions on each (all
// of them waiting at once, on the same machine), then steps them round by round, each round one
// server's sessions one after another, the order of the servers turned by one every round. Each
// round's figure is the processor time of that server's games alone (their /proc/PID/schedstat,
// in nanoseconds) per step. A server measured apart, minutes after another, meets a machine that
// has drifted by as much as the difference looked for; here every server meets it in turn, round
// after round.
//
//   node wakeup_paired.js [--sessions N] [--rounds R] [--level L] NAME:PORT:ENGINE[:FLOOR]...
//     --sessions N   sessions held open on each server (1000)
//     --rounds R     rounds of one step per session on each (12)
//     --level L      1, the demo level, or 2, the flag level (2)
//     FLOOR          the server is bench/loadgen/floor_responder.c, answering FLOOR bytes a step
// Every byte each session reads is checked, against the game's own transcript or the floor's
// shape (wakeup_cost.js). Prints one line per server: its µs per step over all rounds, its ratio
// to the first server named, and each round's µs per step.
const { expected, open, childrenRunNs } = require('./wakeup_cost');

function options(argv) {
  const o = { sessions: 1000, rounds: 12, level: 2, servers: [] };
  for (let i = 0; i < argv.length; i++) {
    const flag = /^--(sessions|rounds|level)$/.exec(argv[i]);
    const server = /^([\w.-]+):(\d+):(\d+)(?::(\d+))?$/.exec(argv[i]);
    const value = Number(argv[i + 1]);
    if (flag && Number.isInteger(value) && value > 0) {
      o[flag[1]] = value;
      i++;
    } else if (server) {
      const floor = Number(server[4] ?? 0);
      if (floor && (floor < 8 || floor > 65536)) {
        process.stderr.write(`wakeup_paired: a floor answers 8 to 65536 bytes, not ${floor}\n`);
        process.exit(64);
      }
      o.servers.push({ name: server[1], port: +server[2], engine: +server[3], floor, ns: 0, rounds: [] });
    } else {
      process.stderr.write(`wakeup_paired: wrong argument '${argv[i]}'\n`);
      process.exit(64);
    }
  }
  if (o.servers.length === 0 || o.sessions > 20000 || o.rounds > 1000 || o.level > 2) {
    process.stderr.write('wakeup_paired: name a server; at most 20000 sessions, 1000 rounds, level 2\n');
    process.exit(64);
  }
  return o;
}

// Opens the sessions a few at a time on every server, so that each one's games start among the
// others' and the opening does not take a round trip per session.
async function openAll(o) {
  const AT_ONCE = 20;
  for (const s of o.servers) {
    s.sessions = [];
    s.expected = expected(o.level, o.rounds, s.floor);
  }
  for (let i = 0; i < o.sessions; i += AT_ONCE) {
    const batch = [];
    for (let k = i; k < Math.min(o.sessions, i + AT_ONCE); k++)
      for (const s of o.servers) batch.push(open(s.port, s.expected).then((x) => s.sessions.push(x)));
    await Promise.all(batch);
  }
}

async function stepAll(server, round) {
  const before = childrenRunNs(server.engine);
  for (const x of server.sessions) await x.step(round);
  const ns = childrenRunNs(server.engine) - before;
  server.ns += ns;
  server.rounds.push(ns / 1e3 / server.sessions.length);
}

async function main() {
  const o = options(process.argv.slice(2));
  await openAll(o);
  for (let r = 0; r < o.rounds; r++)
    for (let k = 0; k < o.servers.length; k++) await stepAll(o.servers[(r + k) % o.servers.length], r);
  const us = (s) => s.ns / 1e3 / (o.sessions * o.rounds);
  for (const s of o.servers) {
    const ratio = (us(s) / us(o.servers[0])).toFixed(2);
    console.log(`${s.name}: ${us(s).toFixed(1)} µs per step, ${ratio} of ${o.servers[0].name}'s;` +
      ` by round: ${s.rounds.map((x) => x.toFixed(0)).join(' ')}`);
    for (const x of s.sessions) x.socket.destroy();
  }
}

main().catch((err) => {
  process.stderr.write(`wakeup_paired: ${err.message}\n`);
  process.exit(1);
});
