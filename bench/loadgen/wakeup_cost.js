#!/usr/bin/env node
'use strict';
// What one step costs the machine when many games wait at once: opens N sessions on a served
// port (127.0.0.1 only), brings each to its first step prompt, then steps them one at a time,
// round robin, so that every step wakes a game that has not run since all the others did. Prints
// the wall time and the machine's processor time (all processes, from /proc/stat) per step; and,
// given the engine, the processor time of its children alone (the games, from each one's
// /proc/PID/schedstat, counted in nanoseconds), which neither this client nor anything else that
// runs on the machine at the time can inflate.
//
//   node wakeup_cost.js --port P [--sessions N] [--rounds R] [--level L] [--engine PID] [--floor B]
//     --sessions N   games held open at once (1000)
//     --rounds R     steps per game (3)
//     --level L      1, the demo level (a 242-byte maze per step), or 2, the flag level (2,450)
//     --engine PID   the process that starts a game per connection (xinetd, socat, tcpserver)
//     --floor B      the server is bench/loadgen/floor_responder.c, answering B bytes a step
//
// The server's idle timeout must outlast opening them all. Every byte each session reads is
// checked, as loadgen.js checks it: against the game's own transcript of the same steps (the game
// in build/, run here), or with --floor against the floor's shape; a wrong byte ends the run.
const fs = require('fs');
const path = require('path');
const { transportNamed } = require('./transport');
const { Expectations, floorShape } = require('./expect');
const { steppedSession } = require('./clients');

const GAME = path.resolve(__dirname, '../../build/trapwalk');

function options(argv) {
  const o = { port: 0, sessions: 1000, rounds: 3, level: 1, engine: 0, floor: 0 };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    const value = Number(argv[i + 1]);
    if (!(name in o) || !Number.isInteger(value) || value <= 0) {
      process.stderr.write(`wakeup_cost: wrong argument '${argv[i]} ${argv[i + 1] ?? ''}'\n`);
      process.exit(64);
    }
    o[name] = value;
  }
  if (!o.port || o.sessions > 20000 || o.rounds > 1000 || o.level > 2 || (o.floor && (o.floor < 8 || o.floor > 65536))) {
    process.stderr.write('wakeup_cost: --port is needed; at most 20000 sessions, 1000 rounds, level 2; a floor of 8 to 65536 bytes\n');
    process.exit(64);
  }
  return o;
}

// What a session of `rounds` steps (right and left in turn) at `level` reads: the game's own
// transcript, or the floor's shape for replies of floorBytes.
function expected(level, rounds, floorBytes = 0) {
  const steps = Array.from({ length: rounds }, (_, r) => (r % 2 === 0 ? 'd' : 'a'));
  const game = new Expectations(fs.realpathSync(GAME), path.dirname(GAME)).forLines(['y', `${level + 2}`, ...steps], { openEnded: true });
  return floorBytes ? floorShape(game, floorBytes) : game;
}

// A session brought to its first step prompt; its step(r) sends round r's step and resolves once
// the reply has come, checked.
async function open(port, exp) {
  const s = await steppedSession(transportNamed('tcp'), { host: '127.0.0.1', port }, exp);
  await s.send(0);
  await s.send(1);
  return { socket: s.conn, step: (r) => s.send(2 + r) };
}

// Processor time of the whole machine so far, in clock ticks: user, nice, system, irq, softirq.
function busyTicks() {
  const f = fs.readFileSync('/proc/stat', 'latin1').split('\n')[0].trim().split(/\s+/).map(Number);
  return { user: f[1] + f[2], system: f[3] + f[6] + f[7] };
}

// Nanoseconds on a processor of every child the engine has, so far: the first field of
// /proc/PID/schedstat, exact where /proc/PID/stat counts in ticks of 10 ms.
function childrenRunNs(engine) {
  let total = 0;
  for (const task of fs.readdirSync(`/proc/${engine}/task`)) {
    const children = fs.readFileSync(`/proc/${engine}/task/${task}/children`, 'latin1');
    for (const pid of children.split(' ').filter(Boolean)) {
      try {
        total += Number(fs.readFileSync(`/proc/${pid}/schedstat`, 'latin1').split(' ')[0]);
      } catch (err) {
        // a game that ended in the meantime
      }
    }
  }
  return total;
}

async function main() {
  const o = options(process.argv.slice(2));
  const exp = expected(o.level, o.rounds, o.floor);
  const sessions = [];
  for (let i = 0; i < o.sessions; i++) sessions.push(await open(o.port, exp));
  const serverBefore = o.engine ? childrenRunNs(o.engine) : 0;
  const before = busyTicks();
  const t0 = process.hrtime.bigint();
  let steps = 0;
  for (let r = 0; r < o.rounds; r++) {
    for (const s of sessions) {
      await s.step(r);
      steps++;
    }
  }
  const wallUs = Number(process.hrtime.bigint() - t0) / 1e3;
  const after = busyTicks();
  const serverAfter = o.engine ? childrenRunNs(o.engine) : 0;
  const tickUs = 1e6 / 100; // USER_HZ is 100 on Linux
  const per = (ticks) => Math.round((ticks * tickUs) / steps * 10) / 10;
  const report = {
    sessions: o.sessions, steps, wall_us_per_step: Math.round((wallUs / steps) * 10) / 10,
    cpu_us_per_step: { user: per(after.user - before.user), system: per(after.system - before.system) },
  };
  if (o.engine) report.server_us_per_step = Math.round((serverAfter - serverBefore) / 1e3 / steps * 10) / 10;
  for (const s of sessions) s.socket.destroy();
  process.stdout.write(JSON.stringify(report) + '\n');
}

if (require.main === module) {
  main().catch((err) => {
    process.stderr.write(`wakeup_cost: ${err.message}\n`);
    process.exit(1);
  });
}

module.exports = { expected, open, childrenRunNs };
