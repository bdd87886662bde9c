'use strict';
// What the browser and WebSocket tests share: the server started as a player starts it
// (scripts/serve --web), the solver's walks and the real flag, the server's process tree and
// memory, and a plain WebSocket client of the game.
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const WebSocket = require('ws');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = path.join(ROOT, 'build');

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

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts scripts/serve --web on a free port, with these options besides, and waits until it
// serves. The gateway takes the script's place (exec), so pid is the gateway's own; its log,
// a line per game, is in log(). stop() sends SIGTERM and waits for the exit code.
async function startServer(options = []) {
  const port = await freePort();
  const child = spawn(path.join(ROOT, 'scripts/serve'), ['--web', '--port', String(port), ...options], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  child.stderr.on('data', (data) => { log += data; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  const deadline = Date.now() + 180000;
  while (!log.includes('trapwalk-web: serving')) {
    if (child.exitCode !== null) throw new Error(`scripts/serve --web exited with ${child.exitCode}:\n${log}`);
    if (Date.now() > deadline) throw new Error(`scripts/serve --web did not start:\n${log}`);
    await sleep(100);
  }
  return {
    port,
    url: `http://127.0.0.1:${port}/`,
    pid: child.pid,
    log: () => log,
    exited,
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      return exited;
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

// Resident memory of a process in KiB.
function residentKiB(pid) {
  return Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m)[1]);
}

// The solver's winning walk of a shipped level, one step letter each.
function solverWalk(level) {
  const out = execFileSync('./trapwalk-level', ['solve', level], { cwd: BUILD, encoding: 'utf8' });
  return out.split('\n').filter((step) => step !== '');
}

// The line that a win of the flag level ends with, as the toolkit computes it from the level.
function realFlag() {
  const out = execFileSync('./trapwalk-level', ['flag', 'level2.lvl'], { cwd: BUILD, encoding: 'utf8' });
  return out.match(/Your flag is qarn\{[0-9a-f]{32}\}/)[0];
}

// The bytes xterm sends for the arrow keys once the game has put the terminal in keypad mode.
const ARROW_BYTES = { w: '\x1bOA', a: '\x1bOD', s: '\x1bOB', d: '\x1bOC' };

// A socket to the server's game path, from origin (the server's own unless told; null for none),
// with these extra ws options (headers, say).
function socket(server, { origin = `http://127.0.0.1:${server.port}`, ...options } = {}) {
  return new WebSocket(`ws://127.0.0.1:${server.port}/game`, origin === null ? options : { origin, ...options });
}

// Opens a socket and resolves to the HTTP status of its refusal, or 'opened'.
function handshake(server, options) {
  return new Promise((resolve) => {
    const ws = socket(server, options);
    ws.on('unexpected-response', (request, response) => {
      resolve(response.statusCode);
      request.destroy();
    });
    ws.on('open', () => {
      resolve('opened');
      ws.close();
    });
    ws.on('error', () => {});
  });
}

// A game played through a plain socket: the size first, then keys; collects what comes back and
// how the socket closed.
class Player {
  constructor(server, { cols = 80, rows = 24, ...options } = {}) {
    this.ws = socket(server, options);
    this.text = '';
    this.closed = new Promise((resolve) => {
      this.ws.on('close', (code, reason) => resolve({ code, reason: reason.toString() }));
    });
    this.ws.on('error', () => {});
    this.ws.on('message', (data) => { this.text += data.toString('latin1'); });
    this.opened = new Promise((resolve, reject) => {
      this.ws.on('open', () => {
        this.ws.send(JSON.stringify({ cols, rows }));
        resolve();
      });
      this.closed.then(reject);
    });
  }

  // Waits until the output holds text, reading from offset `from`; returns where it ends.
  async waitFor(text, from = 0, ms = 30000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const at = this.text.indexOf(text, from);
      if (at >= 0) return at + text.length;
      if (Date.now() > deadline) throw new Error(`no ${JSON.stringify(text)} in ${JSON.stringify(this.text.slice(-400))}`);
      await sleep(20);
    }
  }

  keys(bytes) {
    this.ws.send(Buffer.from(bytes, 'latin1'));
  }

  // Answers the start question and picks the flag level; resolves past the game's first screen,
  // known by its status line's hint in the long form and the short one alike.
  async startFlagLevel() {
    await this.opened;
    let at = await this.waitFor('> (y/N)');
    this.keys('y');
    at = await this.waitFor('4) Flag level', at);
    this.keys('4');
    return this.waitFor('? shows the keys, q leaves', at);
  }
}

module.exports = {
  ROOT, BUILD, ARROW_BYTES, startServer, gamesOf, gamesLeftAfter, residentKiB, solverWalk, realFlag,
  socket, handshake, Player, sleep,
};
