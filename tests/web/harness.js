'use strict';
// What the browser and WebSocket tests share: the server started as a player starts it
// (scripts/serve-web), the game run locally for the expected bytes, the solver's walks, and the
// server's process tree.
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = path.join(ROOT, 'build');
const STEP_PROMPT = 'Enter where to go (w, a, s, d): ';
const PROMPTS = ['> (y/N) ', '> ', STEP_PROMPT];

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitForPage(url, deadline) {
  for (;;) {
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error(`nothing served on ${url}`);
    await sleep(100);
  }
}

// Starts scripts/serve-web on a free port, with these options besides; stop() ends it.
async function startServer(options = []) {
  const port = await freePort();
  const child = spawn(path.join(ROOT, 'scripts/serve-web'), ['--port', String(port), ...options], {
    stdio: ['ignore', 'ignore', 'pipe'],
    detached: true,
  });
  // Kept for when it does not start; websocketd's log of each connection is noise here.
  let log = '';
  child.stderr.on('data', (data) => { log = (log + data).slice(-4000); });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const url = `http://127.0.0.1:${port}/`;
  await Promise.race([
    waitForPage(url, Date.now() + 120000),
    exited.then((code) => { throw new Error(`scripts/serve-web exited with ${code}:\n${log}`); }),
  ]);
  return {
    port,
    url,
    pid: child.pid,
    async stop() {
      if (child.exitCode === null) process.kill(-child.pid, 'SIGTERM');
      await exited;
    },
  };
}

// The processes below pid, as {pid, name}, read from /proc.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push({ pid: Number(entry), name });
  }
  const found = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) || []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

function gamesOf(server) {
  return descendants(server.pid).filter((p) => p.name === 'trapwalk');
}

// Polls until no game process is left below the server; returns those still there at the end.
async function gamesLeftAfter(server, ms) {
  const deadline = Date.now() + ms;
  while (gamesOf(server).length > 0 && Date.now() < deadline) await sleep(50);
  return gamesOf(server);
}

// The bytes the game writes locally, in build/, for these input lines.
function localGame(lines) {
  return execFileSync('./trapwalk', {
    cwd: BUILD,
    input: lines.map((line) => line + '\n').join(''),
    stdio: ['pipe', 'pipe', 'ignore'],
  });
}

// The solver's winning walk of a shipped level, one step letter each.
function solverWalk(level) {
  const out = execFileSync('./trapwalk-level', ['solve', level], { cwd: BUILD, encoding: 'utf8' });
  return out.split('\n').filter((step) => step !== '');
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

module.exports = {
  BUILD, PROMPTS, STEP_PROMPT, startServer, gamesOf, gamesLeftAfter, localGame, solverWalk, sleep,
};
