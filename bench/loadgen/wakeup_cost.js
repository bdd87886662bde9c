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
//   node wakeup_cost.js --port P [--sessions N] [--rounds R] [--level L] [--engine PID]
//     --sessions N   games held open at once (1000)
//     --rounds R     steps per game (3)
//     --level L      1, the demo level (a 242-byte maze per step), or 2, the flag level (2,450)
//     --engine PID   the process that starts a game per connection (socat, tcpserver)
//
// The server's idle timeout must outlast opening them all. Any server that prompts with "(y/N) "
// and then "> ", and ends each step's reply with ": ", can be measured the same way: a process per
// connection that does nothing but answer (bench/loadgen/floor_responder.c) gives the floor.
const net = require('net');
const fs = require('fs');

function options(argv) {
  const o = { port: 0, sessions: 1000, rounds: 3, level: 1, engine: 0 };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    const value = Number(argv[i + 1]);
    if (!(name in o) || !Number.isInteger(value) || value <= 0) {
      process.stderr.write(`wakeup_cost: wrong argument '${argv[i]} ${argv[i + 1] ?? ''}'\n`);
      process.exit(64);
    }
    o[name] = value;
  }
  if (!o.port || o.sessions > 20000 || o.rounds > 1000 || o.level > 2) {
    process.stderr.write('wakeup_cost: --port is needed; at most 20000 sessions, 1000 rounds, level 2\n');
    process.exit(64);
  }
  return o;
}

// Resolves once the text received since the last call ends with `end`.
function reader(socket) {
  let text = '';
  let waiting = null;
  socket.on('data', (buf) => {
    text += buf.toString('latin1');
    if (waiting && text.endsWith(waiting.end)) {
      const w = waiting;
      waiting = null;
      text = '';
      w.resolve();
    }
  });
  socket.on('close', () => waiting && waiting.reject(new Error('the server closed a session')));
  return (end) => new Promise((resolve, reject) => {
    if (text.endsWith(end)) {
      text = '';
      return resolve();
    }
    waiting = { end, resolve, reject };
  });
}

async function open(port, level) {
  const socket = net.connect({ host: '127.0.0.1', port });
  socket.setNoDelay(true);
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  const until = reader(socket);
  await until('(y/N) ');
  socket.write('y\n');
  await until('\n> ');
  socket.write(`${level + 2}\n`);
  await until(': ');
  return { socket, until };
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
  const sessions = [];
  for (let i = 0; i < o.sessions; i++) sessions.push(await open(o.port, o.level));
  const serverBefore = o.engine ? childrenRunNs(o.engine) : 0;
  const before = busyTicks();
  const t0 = process.hrtime.bigint();
  let steps = 0;
  for (let r = 0; r < o.rounds; r++) {
    for (const s of sessions) {
      s.socket.write(r % 2 === 0 ? 'd\n' : 'a\n');
      await s.until(': ');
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

module.exports = { open, childrenRunNs };
