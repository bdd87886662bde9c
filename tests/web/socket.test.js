'use strict';
// The gateway through plain clients: who may open a game, what the page's address serves, a whole
// game of key play, and the limits: message size, games at once, pages that are silent or stop
// reading, and a stop that leaves nothing behind.
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const h = require('./harness');

// A test that waits longer than this has met a hang, not a slow machine.
const LIMIT = { timeout: 120000 };
const IDLE_SECONDS = 3;

let server;
before(async () => { server = await h.startServer(['--idle-timeout', String(IDLE_SECONDS)]); });
after(async () => { await server?.stop(); });

// A GET with these headers; resolves to {status, headers, body}.
function get(urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.get({ host: '127.0.0.1', port: server.port, path: urlPath, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks).toString() }));
    });
    request.on('error', reject);
  });
}

describe('who may open a game', () => {
  const own = () => `127.0.0.1:${server.port}`;
  const cases = [
    { name: 'the page\'s own origin', origin: () => `http://${own()}`, want: 'opened' },
    { name: 'the page under localhost', origin: () => `http://localhost:${server.port}`,
      headers: () => ({ Host: `localhost:${server.port}` }), want: 'opened' },
    { name: 'a foreign origin', origin: () => 'http://evil.example', want: 403 },
    { name: 'another port of this host', origin: () => `http://127.0.0.1:${server.port + 1}`, want: 403 },
    { name: 'no origin at all', origin: () => null, want: 403 },
    { name: 'a rebinding host with an origin to match', origin: () => `http://evil.example:${server.port}`,
      headers: () => ({ Host: `evil.example:${server.port}` }), want: 403 },
    { name: 'an allowed origin on a foreign host', origin: () => `http://${own()}`,
      headers: () => ({ Host: `evil.example:${server.port}` }), want: 403 },
  ];
  for (const c of cases) {
    it(`${c.name}: ${c.want}`, LIMIT, async () => {
      const games = h.gamesOf(server).length;
      const got = await h.handshake(server, { origin: c.origin(), headers: c.headers?.() });
      assert.equal(got, c.want);
      if (c.want === 403) assert.equal(h.gamesOf(server).length, games);
    });
  }
});

describe('what the address serves', () => {
  const PAGE_FILES = ['/', '/trapwalk.js', '/trapwalk.css', '/favicon.svg', '/xterm/xterm.js',
    '/xterm/xterm.css', '/xterm/addon-fit.js'];
  for (const file of PAGE_FILES) {
    it(`${file}: served with the page's headers`, LIMIT, async () => {
      const { status, headers, body } = await get(file);
      assert.equal(status, 200);
      assert.ok(body.length > 0);
      assert.match(headers['content-security-policy'], /frame-ancestors 'none'/);
      assert.match(headers['content-security-policy'], /default-src 'none'/);
      assert.equal(headers['x-content-type-options'], 'nosniff');
      assert.equal(headers['referrer-policy'], 'no-referrer');
      assert.ok(headers['cache-control']);
    });
  }

  const NOT_SERVED = ['/package.json', '/package-lock.json', '/node_modules/', '/node_modules/@xterm/xterm/package.json',
    '/xterm/', '/gateway/main.cpp', '/index.html/..', '/../README.md', '/trapwalk.js.map', '/web/index.html'];
  for (const file of NOT_SERVED) {
    it(`${file}: not served`, LIMIT, async () => {
      const { status, body } = await get(file);
      assert.equal(status, 404);
      assert.doesNotMatch(body, /[{<]/);
    });
  }

  it('nothing is served under a foreign host name', LIMIT, async () => {
    assert.equal((await get('/', { Host: `evil.example:${server.port}` })).status, 403);
  });
});

describe('a game through the socket', () => {
  it('the flag level won with the arrow keys ends with the real flag, the terminal given back', LIMIT, async () => {
    const player = new h.Player(server);
    let at = await player.startFlagLevel();
    for (const step of h.solverWalk('level2.lvl')) player.keys(h.ARROW_BYTES[step]);
    at = await player.waitFor(' steps in 0:', at);
    player.keys(' ');
    const { code, reason } = await player.closed;
    assert.deepEqual({ code, reason }, { code: 1000, reason: 'the game ended' });
    // Broken between words for the terminal's width: the flag whole at the end of its line.
    const farewell = player.text.slice(player.text.lastIndexOf('\x1b[?1049l'));
    const flag = h.realFlag();
    assert.ok(farewell.replace(/\r\n/g, ' ').includes(flag), JSON.stringify(farewell));
    assert.ok(farewell.includes(`${flag.slice(flag.indexOf('qarn{'))}\r\n`), JSON.stringify(farewell));
  });

  it('a resize reaches the game, which redraws at the new size', LIMIT, async () => {
    const player = new h.Player(server, { cols: 40, rows: 20 });
    await player.opened;
    let at = await player.waitFor('> (y/N)');
    player.keys('y4');
    at = await player.waitFor('0/7  ', at);
    // Forty columns hold the status line's short words; a hundred its long ones.
    const wide = 'Flags 0/7  Steps 0  Cell 1,1 of 17';
    assert.ok(!player.text.includes(wide));
    player.ws.send(JSON.stringify({ cols: 100, rows: 40 }));
    await player.waitFor(wide, at);
    player.keys('q');
    assert.equal((await player.closed).code, 1000);
  });

  it('a first message that is not a size closes the socket and starts no game', LIMIT, async () => {
    const ws = h.socket(server);
    ws.on('open', () => ws.send('{"cols": 80}'));
    const [code, reason] = await new Promise((resolve) => ws.on('close', (c, r) => resolve([c, r.toString()])));
    assert.equal(code, 1008);
    assert.match(reason, /terminal's size/);
  });
});

describe('the limits', () => {
  it('a frame of a megabyte is refused with 1009, unread, and the gateway stays as large as it was', LIMIT, async () => {
    const refuse = async () => {
      const ws = h.socket(server);
      await new Promise((resolve) => ws.on('open', resolve));
      ws.send(JSON.stringify({ cols: 80, rows: 24 }));
      ws.send(Buffer.alloc(1 << 20, 'w'));
      return new Promise((resolve) => ws.on('close', resolve));
    };
    const readBytes = () => Number(fs.readFileSync(`/proc/${server.pid}/io`, 'utf8').match(/^rchar: (\d+)/m)[1]);
    assert.deepEqual(await Promise.all([refuse(), refuse()]), [1009, 1009]);
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), []);
    const memory = h.residentKiB(server.pid);
    const read = readBytes();
    // Eight megabytes at once, four sockets at a time.
    for (let round = 0; round < 2; round++) {
      assert.deepEqual(await Promise.all([refuse(), refuse(), refuse(), refuse()]), [1009, 1009, 1009, 1009]);
    }
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), []);
    const grown = h.residentKiB(server.pid) - memory;
    const taken = readBytes() - read;
    assert.ok(taken < (1 << 20), `the gateway read ${taken} bytes of eight frames of a megabyte`);
    assert.ok(grown < 2048, `the gateway grew by ${grown} KiB`);
  });

  it('a silent page that reads nothing: its game ends within the idle timeout', LIMIT, async () => {
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), [], 'games of earlier tests still run');
    const ws = h.socket(server);
    await new Promise((resolve) => ws.on('open', resolve));
    ws.pause(); // reads nothing more
    ws.send(JSON.stringify({ cols: 80, rows: 24 }));
    const started = Date.now();
    await h.sleep(500);
    assert.equal(h.gamesOf(server).length, 1);
    assert.deepEqual(await h.gamesLeftAfter(server, IDLE_SECONDS * 1000 + 2000), []);
    assert.ok(Date.now() - started >= IDLE_SECONDS * 1000 - 500);
    ws.terminate();
  });

  it('a page that stops reading while it sends keys loses its game within the idle timeout', LIMIT, async () => {
    const out = await new Promise((resolve, reject) => {
      execFile('/usr/bin/python3', [path.join(__dirname, 'never_reads.py'), String(server.port), '60'],
        (err, stdout) => (err ? reject(err) : resolve(JSON.parse(stdout))));
    });
    // Its own buffers and the gateway's fill within a second or two; then the idle timeout.
    assert.ok(out.dropped_after_s !== null, 'the gateway never dropped it');
    assert.ok(out.dropped_after_s < IDLE_SECONDS + 5, `dropped after ${out.dropped_after_s} s`);
    assert.deepEqual(await h.gamesLeftAfter(server, 5000), []);
    assert.match(server.log(), /, the page stopped reading\n/);
  });

  describe("the game's own limits", () => {
    let timed;
    before(async () => { timed = await h.startServer(['--run-time', '2']); });
    after(async () => { await timed?.stop(); });

    it('every game carries its processor and memory limits, and past its run time says so and ends', LIMIT, async () => {
      const player = new h.Player(timed);
      await player.opened;
      const started = Date.now();
      await player.waitFor('> (y/N)');
      const [game] = h.gamesOf(timed);
      const limits = fs.readFileSync(`/proc/${game.pid}/limits`, 'latin1');
      assert.match(limits, /Max cpu time +60 +60 +seconds/);
      assert.match(limits, /Max address space +67108864 +67108864 +bytes/);
      player.keys('y3');
      await player.waitFor('0:00  ');
      await player.waitFor('Time is up: goodbye.');
      assert.equal((await player.closed).code, 1000);
      assert.ok(Date.now() - started >= 1500, 'ended before its run time');
      assert.deepEqual(await h.gamesLeftAfter(timed, 10000), []);
    });

    it('a game holds its terminal and a pipe of its own to the log, and none of the gateway\'s sockets', LIMIT, async () => {
      // A few pages at once, so that the gateway holds sockets and terminals of other players.
      const players = [new h.Player(server), new h.Player(server)];
      for (const player of players) await player.opened.then(() => player.waitFor('> (y/N)'));
      const openIn = (pid) => Object.fromEntries(fs.readdirSync(`/proc/${pid}/fd`)
        .map((fd) => [fd, fs.readlinkSync(`/proc/${pid}/fd/${fd}`)]));
      const gateway = openIn(server.pid);
      const gatewayHolds = new Set(Object.values(gateway));
      const pipes = new Set();
      for (const game of h.gamesOf(server)) {
        const { 0: input, 1: output, 2: errors, ...rest } = openIn(game.pid);
        assert.match(input, /^\/dev\/pts\/\d+$/);
        assert.equal(output, input);
        // Its standard error is a pipe the gateway reads into its log, not the log itself.
        assert.match(errors, /^pipe:\[\d+\]$/);
        assert.notEqual(errors, gateway[2]);
        assert.ok(gatewayHolds.has(errors), 'the gateway reads it');
        assert.ok(!pipes.has(errors), 'each game has a pipe of its own');
        pipes.add(errors);
        // What else it holds is its own.
        for (const target of Object.values(rest)) assert.ok(!gatewayHolds.has(target), `the game holds ${target}`);
        // It leads a session of its own, whose controlling terminal that is.
        const stat = fs.readFileSync(`/proc/${game.pid}/stat`, 'latin1');
        const [, , , session, tty] = stat.slice(stat.lastIndexOf(')') + 2).split(' ').map(Number);
        assert.equal(session, game.pid);
        assert.equal(tty, fs.statSync(input).rdev);
      }
      for (const player of players) player.ws.close();
      assert.deepEqual(await h.gamesLeftAfter(server, 10000), []);
    });
  });

  describe('games at once', () => {
    let small;
    before(async () => { small = await h.startServer(['--max-games', '3', '--max-per-address', '2']); });
    after(async () => { await small?.stop(); });

    const hold = async () => {
      const player = new h.Player(small);
      await player.opened;
      await player.waitFor('> (y/N)');
      return player;
    };
    const refusal = async () => {
      const player = new h.Player(small);
      return player.closed;
    };

    it('past the games one address may have, and past the server\'s, a clear refusal', LIMIT, async () => {
      const held = [await hold(), await hold()];
      assert.deepEqual(await refusal(), { code: 1013, reason: 'too many games from your address (2); end one first' });
      // Another address on this machine: 127.0.0.2 is loopback too.
      const other = new h.Player(small, { localAddress: '127.0.0.2' });
      await other.opened;
      await other.waitFor('> (y/N)');
      held.push(other);
      const full = new h.Player(small, { localAddress: '127.0.0.3' });
      assert.deepEqual(await full.closed, { code: 1013, reason: 'the server is full (3 games); try again later' });
      assert.equal(h.gamesOf(small).length, 3);
      for (const player of held) player.keys('N');
      for (const player of held) assert.equal((await player.closed).code, 1000);
      assert.deepEqual(await h.gamesLeftAfter(small, 10000), []);
      // A game ended, a game is free again.
      const again = await hold();
      again.keys('N');
      assert.equal((await again.closed).code, 1000);
    });
  });
});

describe('the log', () => {
  it('has one bounded line per game, with nothing of what the client sent', LIMIT, async () => {
    const marker = 'x'.repeat(2000);
    const player = new h.Player(server, { headers: { 'User-Agent': marker }, origin: `http://127.0.0.1:${server.port}` });
    await player.opened;
    await player.waitFor('> (y/N)');
    player.keys('N');
    await player.closed;
    await get(`/${marker}`);
    await h.sleep(300);
    const lines = server.log().trimEnd().split('\n');
    assert.ok(!server.log().includes('xxxxxxxxxx'));
    // A game's own lines come behind the gateway's "game PID: ", its record within 200 bytes.
    const relayed = /^trapwalk-web: game \d+: /;
    for (const line of lines) {
      assert.ok(line.replace(relayed, '').length < 200, line);
    }
    const games = lines.filter((line) => line.startsWith('trapwalk-web: game ') && !relayed.test(line));
    assert.ok(games.length > 0);
    for (const line of games) {
      assert.match(line, /^trapwalk-web: game \d+ for [0-9.]+: \S+Z to \S+Z, \d+\.\d s, (exit \d+|signal \w+), (outcome [a-z-]+|no record), [a-z0-9 ,]+$/);
    }
    // This game's record names its player, and the gateway's line for it the same outcome.
    const record = lines.find((line) => / game ended: client=127\.0\.0\.1 port=\d+ game=none outcome=declined /.test(line));
    assert.ok(record, 'the record of the game declined');
    const pid = record.match(relayed)[0].split(' ')[2].replace(':', '');
    assert.ok(games.some((line) => line.startsWith(`trapwalk-web: game ${pid} for `) && line.includes(', outcome declined, ')));
  });
});

describe('stopping the server', () => {
  it('ends every game, tells the pages, and leaves nothing running', LIMIT, async () => {
    const own = await h.startServer();
    const players = [];
    for (let k = 0; k < 3; k++) {
      const player = new h.Player(own);
      await player.opened;
      await player.waitFor('> (y/N)');
      players.push(player);
    }
    assert.equal(h.gamesOf(own).length, 3);
    const games = h.gamesOf(own).map((game) => game.pid);
    assert.equal(await own.stop(), 0);
    for (const player of players) {
      assert.deepEqual(await player.closed, { code: 1001, reason: '' });
    }
    for (const pid of games) {
      assert.throws(() => process.kill(pid, 0), /ESRCH/, `game ${pid} still runs`);
    }
    assert.match(own.log(), /trapwalk-web: stopping: ending 3 games\n[^]*trapwalk-web: stopped\n$/);
  });
});

describe('the load generator of bench/loadgen/web_load.js', () => {
  it('plays whole demo games with the arrow keys, each ending as expected', LIMIT, async () => {
    const { stdout } = await new Promise((resolve, reject) => {
      execFile('node', [path.join(h.ROOT, 'bench/loadgen/web_load.js'), '--port', String(server.port),
        '--gateway-pid', String(server.pid), '--players', '3', '--key-rate', '20', '--duration', '1',
        '--ramp', '0.5', '--idle', '4'], (err, out, errors) => (err ? reject(new Error(errors)) : resolve({ stdout: out })));
    });
    const report = JSON.parse(stdout);
    assert.ok(report.games >= 3);
    assert.deepEqual(report.failures, {});
    assert.ok(report.key_to_redraw_ms.keys >= 3 * report.steps_per_game);
    assert.ok(report.idle.kib_per_idle_page < 1024);
  });
});
