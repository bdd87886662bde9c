#!/usr/bin/env node
'use strict';
// Load and fault clients for a hosted trapwalk, on loopback only; bounded in clients and time,
// it stops by itself. Prints one JSON object of figures on standard output and a summary on
// standard error; exit status 0 when every check passed, 1 when one failed, 64 for a wrong
// command line.
//
//   node loadgen.js [options]
//     --port P             the server (127.0.0.1:4747); --host H must be a loopback address
//     --transport tcp      how clients connect (the only one; the gateway has ./web_load.js)
//     --game PATH          the game, run here to know each transcript (../../build/trapwalk)
//     --levels DIR         where it finds its level files (the game's folder)
//     --solver PATH        trapwalk-level, for the winning walks and the real flag (beside the game)
//     --players N          players at once, each playing whole games one after another (20)
//     --flag-share F       share of them on the flag level (0.2); the rest play the demo level
//     --flag-rate R        steps per second on the flag level (5)
//     --demo-rate R        steps per second on the demo level (1)
//     --random N           players of random mazes from the menu, checked by shape (2)
//     --duration S         seconds of play; no game starts after it (10)
//     --ramp S             seconds over which the players arrive (2)
//     --hostile N          hostile clients of each kind (1): connect-and-close, vanish mid-line,
//                          a long line (--long-line-mb, 100), silent until the idle timeout,
//                          steps sent and never a byte read (over TCP)
//     --idle-timeout S     the server's idle timeout, for the silent and never-reading clients (5)
//     --churn S            then S seconds of short sessions ("N") as fast as they go (0: none)
//     --churn-clients N    clients at once for that (50)
//     --beside N           N other clients load the same server at once (0): their games cannot
//                          be told from this client's, so it neither measures an idle session nor
//                          counts the games left running
//     --against floor      the server is bench/loadgen/floor_responder.c, not the game: the same
//                          players at the same rates, each reply taken by the floor's shape, for
//                          the players a server holds beside what the floor holds (game)
const path = require('path');
const fs = require('fs');
const net = require('net');
const { spawnSync } = require('child_process');
const { transportNamed } = require('./transport');
const { Expectations, floorShape } = require('./expect');
const clients = require('./clients');
const procs = require('./procs');

const { now } = clients;

function wrong(message) {
  process.stderr.write(`loadgen: ${message} (see the comment at the top of loadgen.js)\n`);
  process.exit(64);
}

function parseOptions(argv) {
  const o = {
    host: '127.0.0.1', port: 4747, transport: 'tcp',
    game: path.resolve(__dirname, '../../build/trapwalk'), levels: null, solver: null,
    players: 20, 'flag-share': 0.2, 'flag-rate': 5, 'demo-rate': 1, random: 2,
    duration: 10, ramp: 2, hostile: 1, 'long-line-mb': 100, 'idle-timeout': 5,
    churn: 0, 'churn-clients': 50, against: 'game', beside: 0,
  };
  const numeric = new Set(['port', 'players', 'flag-share', 'flag-rate', 'demo-rate', 'random',
    'duration', 'ramp', 'hostile', 'long-line-mb', 'idle-timeout', 'churn', 'churn-clients',
    'beside']);
  for (let i = 0; i < argv.length; i++) {
    const m = argv[i].match(/^--([a-z-]+)(?:=(.*))?$/);
    if (!m || !(m[1] in o)) wrong(`unknown argument '${argv[i]}'`);
    const value = m[2] ?? argv[++i];
    if (value === undefined) wrong(`--${m[1]} needs a value`);
    if (numeric.has(m[1])) {
      const n = Number(value);
      if (!Number.isFinite(n) || n < 0) wrong(`--${m[1]} wants a number, not '${value}'`);
      o[m[1]] = n;
    } else o[m[1]] = value;
  }
  if (!['game', 'floor'].includes(o.against)) wrong(`--against wants game or floor, not '${o.against}'`);
  if (o.against === 'floor' && (o.random || o.hostile || o.churn))
    wrong('the floor only answers: with --against floor, give --random 0 --hostile 0 and no --churn');
  if (!isLoopback(o.host)) wrong(`--host must be a loopback address, not '${o.host}'`);
  if (o.players > 20000 || o.random > 5000 || o.hostile > 1000 || o['churn-clients'] > 2000)
    wrong('more clients than a loopback test needs');
  if (o.duration > 3600 || o.churn > 600 || o['long-line-mb'] > 1024) wrong('longer than a test needs');
  o.game = fs.realpathSync(o.game);
  o.levels = o.levels || path.dirname(o.game);
  o.solver = o.solver || path.join(path.dirname(o.game), 'trapwalk-level');
  return o;
}

function isLoopback(host) {
  if (host === 'localhost' || host === '::1') return true;
  return net.isIPv4(host) && host.startsWith('127.');
}

function tool(o, ...args) {
  const run = spawnSync(o.solver, args, { encoding: 'latin1' });
  if (run.status !== 0) throw new Error(`${o.solver} ${args.join(' ')}: status ${run.status}`);
  return run.stdout;
}

function percentile(sorted, p) {
  if (sorted.length === 0) return null;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function summary(times) {
  const s = Float64Array.from(times).sort();
  const r = (x) => (x === null ? null : Math.round(x * 100) / 100);
  return { steps: s.length, median_ms: r(percentile(s, 50)), p99_ms: r(percentile(s, 99)), max_ms: r(s[s.length - 1] ?? null) };
}

// The games the players play, each with its transcript from a local run.
function scripts(o, expect) {
  const walk = (level) => tool(o, 'solve', path.join(o.levels, level)).split('\n').filter(Boolean);
  const flagWalk = walk('level2.lvl');
  const demoWalk = walk('level1.lvl');
  const flag = expect.forLines(['y', '4', ...flagWalk]);
  const realFlag = tool(o, 'flag', path.join(o.levels, 'level2.lvl')).match(/Your flag is qarn\{[0-9a-f]{32}\}/);
  if (!realFlag || !flag.transcript.toString('latin1').trimEnd().endsWith(realFlag[0]))
    throw new Error('the flag level played by the winning walk does not end with the real flag');
  // Demo games wander back and forth first, so that a game lasts about a minute at a step a
  // second: players stay connected the way people do, instead of reconnecting all the time.
  const demos = [10, 15, 20].map((pairs) =>
    expect.forLines(['y', '3', ...Array(pairs).fill(['d', 'a']).flat(), ...demoWalk]));
  return {
    flag, realFlag: realFlag[0], demos,
    bye: expect.forLines(['N']),
    invalidThenBye: expect.forLines(['x', 'N']),
  };
}

// Memory of an idle session: two sessions wait at the same prompt, so that the pages of the
// binary they both use count as shared, as they do for every session on a busy server; what is
// left is a session's own cost. The larger of the two is reported.
async function idleMemory(o, transport, target, s) {
  const open = async () => {
    const conn = await transport.connect(target);
    conn.got = 0;
    conn.on('data', (b) => (conn.got += b.length));
    return conn;
  };
  const reached = (conns, n) => new Promise((resolve) => {
    const check = () => (conns.every((c) => c.got >= n) ? resolve() : setTimeout(check, 10));
    check();
  });
  const conns = [await open(), await open()];
  await reached(conns, s.flag.ends[0]);
  const pids = procs.gamesConnectedTo(o.game, new Set(conns.map((c) => c.localPort)));
  const largest = () => pids.map(procs.memoryOf).reduce((a, b) => (b.private_kib > a.private_kib ? b : a));
  const report = { processes_found: pids.length };
  if (pids.length === 2) report.at_start_question = largest();
  for (const c of conns) c.write('y\n4\n');
  await reached(conns, s.flag.ends[2]);
  if (pids.length === 2) report.in_flag_level_game = largest();
  for (const c of conns) c.destroy();
  return report;
}

async function mixedLoad(o, transport, target, s) {
  const stop = now() + (o.ramp + o.duration) * 1000;
  const times = { flag: [], demo: [], random: [] };
  const failures = [];
  let sessions = 0;
  const flagPlayers = Math.round(o.players * o['flag-share']);
  const note = (kind) => (r) => {
    sessions++;
    if (!r.ok) failures.push(`${kind}: ${r.reason}`);
  };
  const slot = async (i, play) => {
    await new Promise((r) => setTimeout(r, (i / Math.max(1, o.players)) * o.ramp * 1000));
    while (now() < stop) await play(i);
  };
  const flagGame = () => clients.playScripted(transport, target, s.flag, {
    stepMs: 1000 / o['flag-rate'], limitMs: (s.flag.lines.length / o['flag-rate']) * 1000 + 60000,
    stepTimes: times.flag }).then(note('flag level'));
  const demoGame = (i) => {
    const exp = s.demos[i % s.demos.length];
    return clients.playScripted(transport, target, exp, {
      stepMs: 1000 / o['demo-rate'], limitMs: (exp.lines.length / o['demo-rate']) * 1000 + 60000,
      stepTimes: times.demo }).then(note('demo level'));
  };
  const randomGame = (i) => clients.playRandom(transport, target, s.demos[0], {
    choice: i % 2 ? '2' : '1', stepMs: 1000 / o['demo-rate'], maxSteps: 30, limitMs: 120000,
    stepTimes: times.random }).then(note('random maze'));

  const hostile = [];
  const hostileFailures = (kind) => (r) => r.ok || failures.push(`hostile ${kind}: ${r.reason}`);
  for (let i = 0; i < o.hostile; i++) {
    const later = (ms, f) => new Promise((r) => setTimeout(r, ms)).then(f);
    const at = ((i + 0.5) / o.hostile) * o.ramp * 1000;
    hostile.push(later(at, () => clients.connectAndClose(transport, target)).then(hostileFailures('connect-and-close')));
    hostile.push(later(at, () => clients.vanishMidLine(transport, target, s.demos[0], 30000)).then(hostileFailures('vanish mid-line')));
    if (o['long-line-mb'] > 0)
      hostile.push(later(at, () => clients.hugeLine(transport, target, s.invalidThenBye, o['long-line-mb'] << 20, 120000)).then(hostileFailures('long line')));
    if (o['idle-timeout'] > 0) {
      hostile.push(later(at, () => clients.silent(transport, target, s.bye, o['idle-timeout'] * 1000, o['idle-timeout'] * 1000 + 10000)).then(hostileFailures('silent')));
      hostile.push(later(at, () => clients.neverReads(transport, target, o['idle-timeout'] * 1000, o['idle-timeout'] * 1000 + 10000)).then(hostileFailures('never reads')));
    }
  }

  const cpuBefore = process.cpuUsage();
  const t0 = now();
  const all = [];
  for (let i = 0; i < o.players; i++) all.push(slot(i, i < flagPlayers ? flagGame : demoGame));
  for (let i = 0; i < o.random; i++) all.push(slot(i, randomGame));
  await Promise.all([...all, ...hostile]);
  const wall = (now() - t0) / 1000;
  const cpu = process.cpuUsage(cpuBefore);
  return {
    players: o.players, flag_players: flagPlayers, random_players: o.random,
    hostile_per_kind: o.hostile, wall_s: Math.round(wall * 10) / 10, sessions,
    sessions_per_s: Math.round((sessions / wall) * 10) / 10,
    step_time: { all: summary([...times.flag, ...times.demo, ...times.random]),
      flag: summary(times.flag), demo: summary(times.demo), random: summary(times.random) },
    loadgen_cpu_percent_of_one_core: Math.round(((cpu.user + cpu.system) / 1e6 / wall) * 1000) / 10,
    failures,
  };
}

// Short sessions ("N", "Bye!") as fast as churnClients clients get them done.
async function churn(o, transport, target, s) {
  const stop = now() + o.churn * 1000;
  let sessions = 0;
  const failures = [];
  const t0 = now();
  const loop = async () => {
    while (now() < stop) {
      const r = await clients.playScripted(transport, target, s.bye, { stepMs: 0, limitMs: 10000, stepTimes: [] });
      sessions++;
      if (!r.ok) failures.push(`short session: ${r.reason}`);
    }
  };
  await Promise.all(Array.from({ length: o['churn-clients'] }, loop));
  const wall = (now() - t0) / 1000;
  return { clients: o['churn-clients'], sessions, sessions_per_s: Math.round((sessions / wall) * 10) / 10, failures };
}

// The same players against the floor: no game runs, so there is no memory or leftover to count.
async function floorRun(o, transport, target, s) {
  const shaped = { ...s, flag: floorShape(s.flag), demos: s.demos.map((exp) => floorShape(exp)) };
  const mixed = await mixedLoad(o, transport, target, shaped);
  process.stdout.write(JSON.stringify({ transport: o.transport, against: 'floor', mixed }, null, 2) + '\n');
  for (const f of mixed.failures.slice(0, 20)) process.stderr.write(`FAILED ${f}\n`);
  const st = mixed.step_time.all;
  process.stderr.write(`loadgen: against the floor, ${mixed.sessions} sessions, step time median ` +
    `${st.median_ms} ms, p99 ${st.p99_ms} ms over ${st.steps} steps, ${mixed.failures.length} failures\n`);
  process.exit(mixed.failures.length ? 1 : 0);
}

async function main() {
  const o = parseOptions(process.argv.slice(2));
  // Bounded whatever happens: no run outlives its own plan by more than a few minutes.
  const limit = (o.ramp + o.duration + o.churn + (o.players ? 300 : 60) + o['idle-timeout']) * 1000;
  setTimeout(() => {
    process.stderr.write('loadgen: the run did not end in time\n');
    process.exit(1);
  }, limit).unref();

  const transport = transportNamed(o.transport);
  const target = { host: o.host, port: o.port };
  const s = scripts(o, new Expectations(o.game, o.levels));
  if (o.against === 'floor') return floorRun(o, transport, target, s);
  const watched = o.beside === 0;
  const before = new Set(procs.gamePids(o.game));
  const report = { transport: o.transport, real_flag: s.realFlag };
  if (watched) {
    report.idle_session = await idleMemory(o, transport, target, s);
    await procs.leftOver(o.game, before, 2000);
  }
  report.mixed = await mixedLoad(o, transport, target, s);
  if (o.churn > 0) report.churn = await churn(o, transport, target, s);
  const left = watched ? await procs.leftOver(o.game, before, 10000) : [];
  if (watched) report.games_left_running = left.length;

  const failures = [...report.mixed.failures, ...(report.churn ? report.churn.failures : [])];
  if (left.length) failures.push(`${left.length} game processes left running: ${left.slice(0, 5).join(' ')}`);
  if (watched && report.idle_session.processes_found !== 2)
    failures.push(`found ${report.idle_session.processes_found} new game processes for two idle sessions`);
  report.failure_count = failures.length;
  report.mixed.failures = report.mixed.failures.slice(0, 20);
  process.stdout.write(JSON.stringify(report, null, 2) + '\n');
  for (const f of failures.slice(0, 20)) process.stderr.write(`FAILED ${f}\n`);
  const st = report.mixed.step_time.all;
  process.stderr.write(
    `loadgen: ${report.mixed.sessions} sessions (${report.mixed.sessions_per_s}/s), ` +
      `step time median ${st.median_ms} ms, p99 ${st.p99_ms} ms over ${st.steps} steps, ` +
      (watched ? `idle session ${report.idle_session.at_start_question?.private_kib} KiB private, ` : '') +
      `${failures.length} failures\n`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((err) => {
  process.stderr.write(`loadgen: ${err.stack || err}\n`);
  process.exit(1);
});
