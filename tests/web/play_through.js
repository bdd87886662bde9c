#!/usr/bin/env node
'use strict';
// Plays the flag level through a gateway that something else started (a container, an unpacked
// package) on 127.0.0.1:PORT, which must allow the page's origin http://127.0.0.1:PORT: once
// through a plain WebSocket, and with --browser once more in headless Chromium, with the arrow
// keys after a click on Play, leaving a picture of the game in progress. Each must end with the
// real flag as the toolkit of build/ computes it: the shipped flag level's, or with --level and
// --digest that of a contest's flag level the server plays in its place. With --until-stopped
// instead, it opens a game, says "holding a game" and waits until the socket closes, which must be
// with 1001, the server stopping. Exit status 0 when all went so; otherwise one line saying what
// went wrong, on standard error.
//   node play_through.js --port PORT [--level LEVEL.lvl --digest FILE]
//                        [--browser PICTURE.png | --until-stopped]
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const h = require('./harness');

const ARROWS = { w: 'ArrowUp', a: 'ArrowLeft', s: 'ArrowDown', d: 'ArrowRight' };
const WAIT = 30000;

async function throughSocket(server, walk, flag) {
  const player = new h.Player(server);
  const at = await player.startFlagLevel();
  for (const step of walk) player.keys(h.ARROW_BYTES[step]);
  // The outcome's own words differ with the level and the terminal's width; its flag is one word.
  await player.waitFor(flag.slice(flag.indexOf('qarn{')), at);
  player.keys(' ');
  const { code } = await player.closed;
  const farewell = player.text.slice(player.text.lastIndexOf('\x1b[?1049l'));
  // The last words are broken between words to the terminal's width.
  if (code !== 1000 || !farewell.replace(/\s+/g, ' ').includes(`${flag} `))
    throw new Error(`the socket closed with ${code}, its last words ${JSON.stringify(farewell)}`);
}

// The terminal's rows as one text without blanks: the game breaks long lines between words.
async function shown(page) {
  const rows = await page.$$eval('.xterm-rows > div', (divs) => divs.map((d) => d.textContent));
  return rows.join('').replace(/[\s\u00a0]+/g, '');
}

async function waitForText(page, text) {
  const wanted = text.replace(/\s+/g, '');
  const deadline = Date.now() + WAIT;
  while (!(await shown(page)).includes(wanted)) {
    if (Date.now() > deadline) throw new Error(`the page never showed ${JSON.stringify(text)}; it shows ${await shown(page)}`);
    await h.sleep(50);
  }
}

async function inBrowser(server, walk, flag, picture) {
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
    const foreign = [];
    const complaints = [];
    page.on('request', (r) => { if (!r.url().startsWith(server.url)) foreign.push(r.url()); });
    page.on('console', (m) => { if (m.type() === 'error') complaints.push(m.text()); });
    await page.goto(server.url);
    await page.click('#play');
    await waitForText(page, '> (y/N)');
    await page.keyboard.press('y');
    await waitForText(page, '4) Flag level');
    await page.keyboard.press('4');
    await waitForText(page, '? shows the keys, q leaves');
    const half = Math.floor(walk.length / 2);
    for (const step of walk.slice(0, half)) await page.keyboard.press(ARROWS[step]);
    await h.sleep(500);
    fs.mkdirSync(path.dirname(picture), { recursive: true });
    await page.screenshot({ path: picture });
    for (const step of walk.slice(half)) await page.keyboard.press(ARROWS[step]);
    await waitForText(page, flag);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('play').hidden, null, { timeout: WAIT });
    const status = await page.textContent('#status');
    if (!status.startsWith('The game is over.')) throw new Error(`the page says '${status}' after the game`);
    if (foreign.length) throw new Error(`the page asked other addresses: ${foreign.join(' ')}`);
    if (complaints.length) throw new Error(`the page complained: ${complaints.join(' | ')}`);
  } finally {
    await browser.close();
  }
}

// The line a win of a contest's flag level ends with, under the contest's digest.
function contestFlag(level, digest) {
  const out = execFileSync(path.join(h.BUILD, 'trapwalk-level'), ['flag', level, '--flag-digest-file', digest],
    { encoding: 'utf8' });
  return out.match(/Your flag is qarn\{[0-9a-f]{32}\}/)[0];
}

async function heldThroughStop(server) {
  const player = new h.Player(server);
  await player.opened;
  await player.waitFor('> (y/N)');
  console.log('holding a game');
  const { code } = await player.closed;
  if (code !== 1001) throw new Error(`the game's socket closed with ${code} at the stop, not 1001`);
  console.log(`127.0.0.1:${server.port}: the game's socket closed with 1001 at the stop`);
}

async function main() {
  const { values } = parseArgs({
    options: {
      port: { type: 'string' }, browser: { type: 'string' }, 'until-stopped': { type: 'boolean' },
      level: { type: 'string' }, digest: { type: 'string' },
    },
  });
  const port = Number(values.port);
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new Error('--port PORT is needed');
  const server = { port, url: `http://127.0.0.1:${port}/` };
  if (values['until-stopped']) return heldThroughStop(server);
  const walk = h.solverWalk(values.level ?? 'level2.lvl');
  const flag = values.level ? contestFlag(values.level, values.digest) : h.realFlag();
  await throughSocket(server, walk, flag);
  console.log(`127.0.0.1:${port}: the flag level won through a WebSocket`);
  if (!values.browser) return;
  await inBrowser(server, walk, flag, values.browser);
  console.log(`127.0.0.1:${port}: the flag level won in Chromium (a picture in ${values.browser})`);
}

main().catch((err) => {
  process.stderr.write(`play_through: ${err.message}\n`);
  process.exit(1);
});
