'use strict';
// The game processes on this machine, found by their executable, and what one of them costs.
const fs = require('fs');

// Process ids whose executable is exe (a real path).
function gamePids(exe) {
  const pids = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (fs.readlinkSync(`/proc/${name}/exe`) === exe) pids.push(Number(name));
    } catch {
      // gone already, or not ours to read
    }
  }
  return pids;
}

// The processes of exe whose standard input is the far end of a TCP connection from one of
// `ports` on this machine: the games a client's own connections reach, not those that other
// programs of the same build play meanwhile (the test command runs other tests beside it).
function gamesConnectedTo(exe, ports) {
  const inodes = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text = '';
    try {
      text = fs.readFileSync(table, 'utf8');
    } catch {
      continue; // no such family here
    }
    for (const line of text.split('\n').slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f.length > 9 && ports.has(parseInt(f[2].split(':')[1], 16))) inodes.add(f[9]);
    }
  }
  return gamePids(exe).filter((pid) => {
    try {
      const input = fs.readlinkSync(`/proc/${pid}/fd/0`).match(/^socket:\[(\d+)\]$/);
      return input !== null && inodes.has(input[1]);
    } catch {
      return false; // gone already, or not ours to read
    }
  });
}

// Waits until no process of exe outside `before` is left, up to limitMs; the ones left over.
async function leftOver(exe, before, limitMs) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const extra = gamePids(exe).filter((p) => !before.has(p));
    if (extra.length === 0 || Date.now() >= deadline) return extra;
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Memory of one process in KiB, from smaps_rollup: private (its own pages: Private_Clean +
// Private_Dirty), proportional (Pss) and resident (Rss).
function memoryOf(pid) {
  const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm')) || [0, 0])[1]);
  return {
    private_kib: field('Private_Clean') + field('Private_Dirty'),
    private_dirty_kib: field('Private_Dirty'),
    pss_kib: field('Pss'),
    rss_kib: field('Rss'),
  };
}

module.exports = { gamePids, gamesConnectedTo, leftOver, memoryOf };
