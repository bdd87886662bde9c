'use strict';
// The page in headless Chromium, played with the keyboard as a player plays it.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, afterEach, before, describe, it } = require('node:test');
const { chromium } = require('playwright-core');
const h = require('./harness');

// A test that waits longer than this has met a hang, not a slow machine.
const LIMIT = { timeout: 120000 };

const ARROWS = { w: 'ArrowUp', a: 'ArrowLeft', s: 'ArrowDown', d: 'ArrowRight' };
// Where the test leaves its picture of a game in progress (the README shows a copy of it).
const SCREENSHOT = path.join(h.BUILD, 'web-test', 'mid-game.png');

let server;
let browser;
before(async () => {
  server = await h.startServer();
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox'], // the tests may run as root
  });
});
// Pages a failed test left open would keep their games running.
const pages = [];
afterEach(async () => {
  for (const page of pages.splice(0)) await page.close();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// A fresh page on the served game, with every address it asked for.
async function openGame() {
  const page = await browser.newPage({ viewport: { width: 900, height: 860 } });
  pages.push(page);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(server.url);
  await waitForScreen(page, (rows) => rows.at(-1) === '> (y/N)');
  return { page, requests };
}

// The terminal's visible rows as the page shows them, without trailing blanks.
function screen(page) {
  return page.$$eval('.xterm-rows > div', (rows) =>
    rows.map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()));
}

// Waits until the rows down to the last one that is not empty satisfy the check.
async function waitForScreen(page, check, ms = 30000) {
  const deadline = Date.now() + ms;
  let rows = [];
  while (Date.now() < deadline) {
    rows = await screen(page);
    while (rows.length > 0 && rows.at(-1) === '') rows.pop();
    if (check(rows)) return rows;
    await h.sleep(50);
  }
  assert.fail(`the page never showed what was awaited; it shows:\n${rows.join('\n')}`);
}

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function startLevel(page, choice) {
  await typeLine(page, 'y');
  await waitForScreen(page, (rows) => rows.at(-1) === '>');
  await typeLine(page, choice);
  await waitForScreen(page, (rows) => rows.at(-1) === h.STEP_PROMPT.trimEnd());
}

const statusOf = (page) => page.textContent('#status');

// The flag message the game prints locally at the end of this walk.
function localFlag(choice, walk) {
  const text = h.localGame(['y', choice, ...walk]).toString();
  return text.match(/Your (fake )?flag is \S+/)[0];
}

// How many steps of a local transcript it takes to collect the n-th flag: the output of each step
// follows a step prompt.
function stepsToFlag(transcript, n) {
  let found = 0;
  const turns = transcript.split(h.STEP_PROMPT).slice(1);
  return turns.findIndex((turn) => turn.includes('you found a flag') && ++found === n) + 1;
}

function assertOnlyFromServer(requests) {
  assert.ok(requests.length > 0);
  for (const url of requests) assert.ok(url.startsWith(server.url), `a request to ${url}`);
}

describe('the page in a browser', () => {
  it('wins the demo level with the arrow keys and shows its fake flag', LIMIT, async () => {
    const walk = h.solverWalk('level1.lvl');
    const { page, requests } = await openGame();
    await startLevel(page, '3');
    for (const step of walk) await page.keyboard.press(ARROWS[step]);
    const flag = localFlag('3', walk);
    assert.match(flag, /^Your fake flag is fakeflag\{[0-9a-f]{32}\}$/);
    await waitForScreen(page, (rows) => rows.join('').includes(flag));
    await page.waitForFunction(() => !document.getElementById('new-game').hidden);
    assert.match(await statusOf(page), /^The game is over\./);
    assertOnlyFromServer(requests);
  });

  it('wins the flag level with w, a, s, d and shows the real flag', LIMIT, async () => {
    const walk = h.solverWalk('level2.lvl');
    const { page } = await openGame();
    await startLevel(page, '4');
    // Up to the third flag, then a picture of the game in progress.
    const steps = stepsToFlag(h.localGame(['y', '4', ...walk]).toString(), 3);
    for (const step of walk.slice(0, steps)) await page.keyboard.press(step);
    await waitForScreen(page, (rows) => rows.at(-2) === 'Current flags count: 3/7' &&
      rows.at(-1) === h.STEP_PROMPT.trimEnd());
    fs.mkdirSync(path.dirname(SCREENSHOT), { recursive: true });
    await page.screenshot({ path: SCREENSHOT });
    for (const step of walk.slice(steps)) await page.keyboard.press(step);
    const flag = localFlag('4', walk);
    assert.match(flag, /^Your flag is qarn\{[0-9a-f]{32}\}$/);
    await waitForScreen(page, (rows) => rows.join('').includes(flag));
  });

  it('a typed line is echoed, Backspace takes back a character, and the game gets the line', LIMIT, async () => {
    const { page } = await openGame();
    await page.keyboard.type('yes');
    await waitForScreen(page, (rows) => rows.at(-1) === '> (y/N) yes');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await waitForScreen(page, (rows) => rows.at(-1) === '> (y/N) y');
    await page.keyboard.press('Enter');
    await waitForScreen(page, (rows) => rows.at(-1) === '>' && rows.includes('4) Flag level'));
    // A step key at the menu is only a letter of the answer.
    await page.keyboard.press('ArrowUp');
    await typeLine(page, 'w');
    await waitForScreen(page, (rows) => rows.at(-1) === '>' &&
      rows[rows.indexOf('> w') + 1] === 'Invalid answer');
  });

  it('after the game, a new game starts from the button or from Enter', LIMIT, async () => {
    const { page } = await openGame();
    await typeLine(page, 'N');
    await page.waitForFunction(() => !document.getElementById('new-game').hidden);
    assert.match(await statusOf(page), /^The game is over\./);
    await page.click('#new-game');
    await waitForScreen(page, (rows) => rows.at(-1) === '> (y/N)' && !rows.includes('Bye!'));
    await typeLine(page, 'N');
    await page.waitForFunction(() => !document.getElementById('new-game').hidden);
    await page.keyboard.press('Enter');
    await waitForScreen(page, (rows) => rows.at(-1) === '> (y/N)' && !rows.includes('Bye!'));
  });

  it('closing the page ends its game process', LIMIT, async () => {
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), [], 'games of earlier tests still run');
    const { page } = await openGame();
    await startLevel(page, '4');
    assert.equal(h.gamesOf(server).length, 1);
    await page.close();
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), []);
  });
});
