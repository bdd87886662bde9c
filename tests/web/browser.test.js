'use strict';
// The page in headless Chromium, played with the keyboard as a player plays it: one click, then
// keys, exactly as in a terminal.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, afterEach, before, describe, it } = require('node:test');
const { chromium } = require('playwright-core');
const h = require('./harness');

// A test that waits longer than this has met a hang, not a slow machine.
const LIMIT = { timeout: 120000 };

const ARROWS = { w: 'ArrowUp', a: 'ArrowLeft', s: 'ArrowDown', d: 'ArrowRight' };
// Where the test leaves its picture of a game in progress (docs/browser-play.png is a copy).
const SCREENSHOT = path.join(h.BUILD, 'web-test', 'browser-play.png');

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

// A fresh page on the server, with every address it asked for and every console complaint.
async function openPage(on = server, viewport = { width: 1000, height: 800 }) {
  const page = await browser.newPage({ viewport });
  pages.push(page);
  const requests = [];
  const complaints = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => { if (message.type() === 'error') complaints.push(message.text()); });
  await page.goto(on.url);
  return { page, requests, complaints };
}

// The terminal's visible rows as the page shows them, without trailing blanks.
function screen(page) {
  return page.$$eval('.xterm-rows > div', (rows) =>
    rows.map((row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()));
}

// Waits until the rows satisfy the check; gives them back.
async function waitForScreen(page, check, ms = 30000) {
  const deadline = Date.now() + ms;
  let rows = [];
  while (Date.now() < deadline) {
    rows = await screen(page);
    if (check(rows)) return rows;
    await h.sleep(50);
  }
  assert.fail(`the page never showed what was awaited; it shows:\n${rows.join('\n')}`);
}

const showing = (text) => (rows) => rows.some((row) => row.includes(text));
// The status line's flag count of the flag level, in its long words or its short ones.
const counting = (flags) => (rows) => rows.some((row) => new RegExp(`\\b(Flags|F) ${flags}/7\\b`).test(row));
// The rows as one text without blanks: a long line is broken between words on the game's screen,
// where the blank at the break is not drawn, and anywhere on the normal screen.
const unbroken = (rows) => rows.join('').replace(/\s+/g, '');
const statusOf = (page) => page.textContent('#status');

// One click on Play, then the start question.
async function play(page) {
  await page.click('#play');
  await waitForScreen(page, showing('> (y/N)'));
}

async function startFlagLevel(page) {
  await play(page);
  await page.keyboard.press('y');
  await waitForScreen(page, showing('4) Flag level'));
  await page.keyboard.press('4');
  await waitForScreen(page, counting(0));
}

// How many steps of the walk it takes to collect the n-th flag: read from the line dialogue's
// transcript of the same walk, run locally, where each step's answer follows a step prompt.
function stepsToFlag(walk, n) {
  const transcript = execFileSync('./trapwalk', {
    cwd: h.BUILD, input: ['y', '4', ...walk].map((line) => `${line}\n`).join(''), encoding: 'latin1',
  });
  let found = 0;
  const answers = transcript.split('Enter where to go (w, a, s, d): ').slice(1);
  return answers.findIndex((answer) => answer.includes('you found a flag') && ++found === n) + 1;
}

describe('the page in a browser', () => {
  it('wins the flag level with the arrow keys and shows the real flag, asking only its server', LIMIT, async () => {
    const walk = h.solverWalk('level2.lvl');
    const third = stepsToFlag(walk, 3);
    assert.ok(third > 0);
    const { page, requests, complaints } = await openPage();
    await startFlagLevel(page);
    // Up to the third flag, then a picture of the game in progress.
    for (const step of walk.slice(0, third)) await page.keyboard.press(ARROWS[step]);
    await waitForScreen(page, counting(3));
    fs.mkdirSync(path.dirname(SCREENSHOT), { recursive: true });
    await page.screenshot({ path: SCREENSHOT });
    for (const step of walk.slice(third)) await page.keyboard.press(ARROWS[step]);
    const flag = unbroken([h.realFlag()]);
    const pressAKey = unbroken(['any other key leaves)']);
    await waitForScreen(page, (rows) => unbroken(rows).includes(flag) && unbroken(rows).includes(pressAKey));
    // A key leaves the outcome; the terminal is given back, and the outcome stays on it.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('play').hidden);
    assert.match(await statusOf(page), /^The game is over\./);
    // xterm.js draws what came last on its next frame, which may follow the socket's closing.
    await waitForScreen(page, (rows) => unbroken(rows).includes(flag) && !unbroken(rows).includes(pressAKey));
    for (const url of requests) assert.ok(url.startsWith(server.url), `a request to ${url}`);
    assert.deepEqual(complaints, []);
  });

  it('a resize of the page changes the game\'s viewport', LIMIT, async () => {
    // Too narrow for the flag level's 69 columns at first: the game shows a part of the maze.
    const { page } = await openPage(server, { width: 420, height: 500 });
    await startFlagLevel(page);
    // The top border whole, in line drawing: a corner, then walls and junctions to the far corner.
    const fullBorder = /^\u250c[\u2500\u252c]{67}\u2510$/;
    const whole = (rows) => rows.some((row) => fullBorder.test(row));
    const narrow = await screen(page);
    assert.ok(!whole(narrow), narrow.join('\n'));
    await page.setViewportSize({ width: 1000, height: 800 });
    const wide = await waitForScreen(page, whole);
    assert.ok(wide.length > narrow.length, 'more rows too');
    await page.setViewportSize({ width: 420, height: 500 });
    await waitForScreen(page, (rows) => !whole(rows) && counting(0)(rows));
  });

  it('on a phone\'s screen arrow buttons step, and the flag is never broken', LIMIT, async () => {
    const walk = h.solverWalk('level2.lvl');
    const { page, complaints } = await openPage(server, { width: 390, height: 844 });
    assert.equal(await page.$eval('#arrows', (nav) => getComputedStyle(nav).display), 'grid');
    await startFlagLevel(page);
    const BUTTONS = { w: 'up', a: 'left', s: 'down', d: 'right' };
    // The first steps with the buttons, by mouse and by touch alike (pointer events).
    for (const step of walk.slice(0, 6)) await page.click(`#arrows [data-key="${BUTTONS[step]}"]`);
    await waitForScreen(page, (rows) => rows.some((row) => /\b(Steps|S) 6\b/.test(row)));
    fs.mkdirSync(path.dirname(SCREENSHOT), { recursive: true });
    await page.screenshot({ path: path.join(path.dirname(SCREENSHOT), 'phone-play.png') });
    for (const step of walk.slice(6)) await page.keyboard.press(ARROWS[step]);
    const flag = h.realFlag();
    const token = flag.slice(flag.indexOf('qarn{'));
    const rows = await waitForScreen(page, (r) => unbroken(r).includes(unbroken([flag])));
    assert.ok(rows.some((row) => row.includes(token)), `the flag broken on the game's screen:\n${rows.join('\n')}`);
    await page.screenshot({ path: path.join(path.dirname(SCREENSHOT), 'phone-won.png') });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('play').hidden);
    // xterm.js draws the last bytes on its next frame, which may come after the socket's closing.
    const after = await waitForScreen(page, (r) => unbroken(r).includes(unbroken([flag])));
    assert.ok(after.some((row) => row.includes(token)), `the flag broken after the game:\n${after.join('\n')}`);
    assert.deepEqual(complaints, []);
  });

  it('a wide page has no arrow buttons', LIMIT, async () => {
    const { page } = await openPage(server, { width: 1000, height: 900 });
    assert.equal(await page.$eval('#arrows', (nav) => getComputedStyle(nav).display), 'none');
    await startFlagLevel(page);
    await page.screenshot({ path: path.join(path.dirname(SCREENSHOT), 'wide-play.png') });
  });

  it('after a game, the page says so, and a new game starts from the button or from Enter', LIMIT, async () => {
    const { page } = await openPage();
    await play(page);
    await page.keyboard.press('N');
    await page.waitForFunction(() => !document.getElementById('play').hidden);
    assert.match(await statusOf(page), /^The game is over\. Press New game/);
    await page.click('#play');
    await waitForScreen(page, (rows) => showing('> (y/N)')(rows) && !showing('Bye!')(rows));
    await page.keyboard.press('N');
    await page.waitForFunction(() => !document.getElementById('play').hidden);
    await page.keyboard.press('Enter');
    await waitForScreen(page, (rows) => showing('> (y/N)')(rows) && !showing('Bye!')(rows));
  });

  it('closing the page ends its game process', LIMIT, async () => {
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), [], 'games of earlier tests still run');
    const { page } = await openPage();
    await startFlagLevel(page);
    assert.equal(h.gamesOf(server).length, 1);
    await page.close();
    assert.deepEqual(await h.gamesLeftAfter(server, 10000), []);
  });

  it('served over https, the page opens its socket with wss, on the host and port it came from', LIMIT, async () => {
    for (const origin of ['https://games.example:8443', 'https://games.example']) {
      const page = await browser.newPage();
      pages.push(page);
      // The page's files as the server has them, under an https address that no network reaches.
      await page.route(`${origin}/**`, async (route) => {
        const { pathname } = new URL(route.request().url());
        await route.fulfill({ response: await route.fetch({ url: new URL(pathname, server.url).href }) });
      });
      // The socket is taken here too, and closed at once, so that no name is looked up.
      const sockets = [];
      await page.routeWebSocket(() => true, (ws) => {
        sockets.push(ws.url());
        ws.close();
      });
      await page.goto(`${origin}/`);
      await page.click('#play');
      await page.waitForFunction(() => !document.getElementById('play').hidden);
      assert.deepEqual(sockets, [`${origin.replace('https:', 'wss:')}/game`]);
    }
  });

  it('a lost server is told apart from a game that ended, and a full one says why', LIMIT, async () => {
    const own = await h.startServer(['--max-games', '1']);
    const { page } = await openPage(own);
    await play(page);
    const { page: second } = await openPage(own);
    await second.click('#play');
    await second.waitForFunction(() => !document.getElementById('play').hidden);
    assert.equal(await statusOf(second),
      'No game: the server is full (1 games); try again later. Press New game (or Enter) to play again.');
    await own.stop();
    await page.waitForFunction(() => !document.getElementById('play').hidden);
    assert.match(await statusOf(page), /^The server has stopped, and the game with it\./);
  });
});
