'use strict';
// The game through a plain WebSocket client: the same bytes as the game run locally, and no game
// for a page of another origin.
const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const WebSocket = require('ws');
const h = require('./harness');

// A test that waits longer than this has met a hang, not a slow machine.
const LIMIT = { timeout: 120000 };

let server;
before(async () => { server = await h.startServer(); });
after(async () => { await server.stop(); });

function open(origin, on = server) {
  return new WebSocket(`ws://127.0.0.1:${on.port}/`, { origin });
}

// Plays the lines as a player would, each once the game has asked for it, and gives back every
// byte received once the game has ended and the server has closed the socket.
function play(lines, on = server) {
  return new Promise((resolve, reject) => {
    const ws = open(on.url.replace(/\/$/, ''), on);
    const received = [];
    let next = 0;
    let text = '';
    ws.on('message', (data, isBinary) => {
      if (!isBinary) reject(new Error('a text frame: the game speaks raw bytes'));
      received.push(data);
      text = (text + data.toString('latin1')).slice(-64);
      const asked = h.PROMPTS.some((prompt) => text.endsWith(prompt));
      if (asked && next < lines.length) ws.send(Buffer.from(lines[next++] + '\n'));
    });
    ws.on('error', reject);
    ws.on('close', () => resolve({ bytes: Buffer.concat(received), sent: next }));
  });
}

describe('a whole game through the socket', () => {
  const demo = h.solverWalk('level1.lvl');
  const games = [
    { name: 'quitting at the start', lines: ['N'] },
    { name: 'invalid answers, then the demo level won', lines: ['n', '', 'y', '7', '3', ...demo] },
    {
      name: 'the demo level with refused and unknown steps',
      lines: ['y', '3', 'w', 'a', 'x', ' ', 'dd', 'D', ...demo],
    },
    { name: 'the flag level won by the solver\'s walk', lines: ['y', '4', ...h.solverWalk('level2.lvl')] },
  ];
  for (const game of games) {
    it(`${game.name}: the bytes of the game run locally`, LIMIT, async () => {
      const { bytes, sent } = await play(game.lines);
      assert.equal(sent, game.lines.length);
      const expected = h.localGame(game.lines);
      assert.equal(bytes.toString('latin1'), expected.toString('latin1'));
      assert.ok(bytes.equals(expected));
    });
  }

  it('the flag level\'s transcript ends with the real flag', LIMIT, async () => {
    const { bytes } = await play(['y', '4', ...h.solverWalk('level2.lvl')]);
    assert.match(bytes.toString(), /Your flag is qarn\{[0-9a-f]{32}\}\n$/);
  });
});

describe('a silent player', () => {
  // A server of its own with a short idle time, so that a silent player's game ends within a test.
  const IDLE_SECONDS = 2;
  let quick;
  before(async () => { quick = await h.startServer(['--idle-timeout', String(IDLE_SECONDS)]); });
  after(async () => { await quick.stop(); });

  it('is told so and let go after the idle time, and the game ends', LIMIT, async () => {
    const started = Date.now();
    const { bytes } = await play([], quick);
    const seconds = (Date.now() - started) / 1000;
    const banner = h.localGame(['N']).subarray(0, 268);
    assert.equal(bytes.toString(), `${banner}\nNo input for ${IDLE_SECONDS} seconds: goodbye.\n`);
    assert.ok(seconds >= IDLE_SECONDS, `ended after ${seconds} s`);
    assert.deepEqual(await h.gamesLeftAfter(quick, 10000), []);
  });
});

describe('the origin check', () => {
  const refusal = (origin) => new Promise((resolve) => {
    const ws = open(origin);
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

  for (const origin of ['http://evil.example', 'http://127.0.0.2:PORT', 'http://127.0.0.1:1']) {
    it(`a socket opened from ${origin} is refused and starts no game`, LIMIT, async () => {
      const before = h.gamesOf(server).length;
      assert.equal(await refusal(origin.replace('PORT', server.port)), 403);
      assert.equal(h.gamesOf(server).length, before);
    });
  }

  it('a socket opened from the page\'s own origin gets a game', LIMIT, async () => {
    assert.equal(await refusal(`http://127.0.0.1:${server.port}`), 'opened');
  });
});

describe('the load generator\'s WebSocket transport', () => {
  const { connect } = require('../../bench/loadgen/ws_transport');

  it('plays a whole game with the bytes of the game run locally', LIMIT, async () => {
    const lines = ['y', '3', ...h.solverWalk('level1.lvl')];
    const conn = await connect({ host: '127.0.0.1', port: server.port });
    const received = [];
    conn.on('data', (data) => received.push(data));
    conn.write(Buffer.from(lines.map((line) => line + '\n').join('')));
    await new Promise((resolve) => conn.on('close', resolve));
    assert.ok(Buffer.concat(received).equals(h.localGame(lines)));
  });

  it('is refused for a foreign origin', LIMIT, async () => {
    await assert.rejects(connect({ host: '127.0.0.1', port: server.port, origin: 'http://evil.example' }),
      /HTTP 403/);
  });
});
