#!/usr/bin/env node
'use strict';
// Checks a server's caps from outside, on loopback: a player past the games one address may hold,
// or past the games the server holds in all, gets exactly one line saying so and the connection
// ends; every player within the caps gets the game's banner, byte for byte; and a place freed by a
// game that ends is a place again. Addresses are 127.0.0.1, 127.0.0.2 and so on: each is another
// address to the server. Exit status 0 when all holds, 1 otherwise, with one line per fault on
// standard error.
//
//   node caps_check.js --port P --max-games N --max-per-address M [--game PATH] [--levels DIR]
const { clientOptions, needs } = require('./client_options');
const { transportNamed } = require('./transport');
const { Expectations } = require('./expect');
const { steppedSession, now } = require('./clients');

function options(argv) {
  const o = clientOptions('caps_check', { port: 0, 'max-games': 0, 'max-per-address': 0 }, argv);
  needs('caps_check', o.port && o['max-games'] && o['max-per-address'] && o['max-games'] <= 200 && o['max-per-address'] <= o['max-games'], '--port, --max-games (at most 200) and --max-per-address (at most that) are needed');
  return o;
}

const tcp = transportNamed('tcp');
const address = (k) => `127.0.0.${k}`;

// A player from `from` who must be served: the banner comes, exactly.
async function served(port, bye, from) {
  const s = await steppedSession(tcp, { host: '127.0.0.1', port, localAddress: from }, bye);
  return s.conn;
}

// A player from `from` who must be refused: exactly `line`, then the end of the connection, within
// a few seconds.
function refused(port, line, from) {
  return new Promise((resolve) => {
    tcp.connect({ host: '127.0.0.1', port, localAddress: from }).then((conn) => {
      let got = Buffer.alloc(0);
      const timer = setTimeout(() => {
        conn.destroy();
        resolve(`a player from ${from} past a cap was still connected after 5 s, having read ${JSON.stringify(got.toString('latin1').slice(0, 80))}`);
      }, 5000);
      conn.on('data', (buf) => (got = Buffer.concat([got, buf])));
      conn.on('close', () => {
        clearTimeout(timer);
        const text = got.toString('latin1');
        resolve(text === line ? null : `a player from ${from} past a cap read ${JSON.stringify(text.slice(0, 200))}, not the one line`);
      });
    }, (err) => resolve(`a player from ${from} could not connect: ${err.code || err.message}`));
  });
}

// A player from `from` served again once a place is free: tries for a few seconds, since the
// game that left ends a moment after its player.
async function servedAgain(port, bye, from) {
  const until = now() + 5000;
  for (;;) {
    try {
      return await served(port, bye, from);
    } catch (err) {
      if (now() > until) throw err;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

async function main() {
  const o = options(process.argv.slice(2));
  const games = o['max-games'];
  const perAddress = o['max-per-address'];
  const bye = new Expectations(o.game, o.levels).forLines(['N']);
  const line = `The server is full (${games} game${games === 1 ? '' : 's'} at most, ${perAddress} from one address); try again later.\n`;
  const faults = [];
  const held = [];
  const hold = async (from) => {
    try {
      held.push(await served(o.port, bye, from));
    } catch (err) {
      faults.push(`a player from ${from} within the caps: ${err.message}`);
    }
  };
  // One address up to its cap, then one more from it.
  for (let k = 0; k < perAddress; k++) await hold(address(1));
  const overAddress = await refused(o.port, line, address(1));
  if (overAddress) faults.push(`over the cap per address: ${overAddress}`);
  // The others up to the server's cap, then one more from an address that holds nothing.
  for (let k = perAddress; k < games; k++) await hold(address(2 + Math.floor((k - perAddress) / perAddress)));
  const fresh = address(2 + Math.ceil((games - perAddress) / perAddress));
  const overAll = await refused(o.port, line, fresh);
  if (overAll) faults.push(`over the cap in all: ${overAll}`);
  // A game that ends frees its place, for its own address and for the server.
  if (held.length) {
    held.shift().destroy();
    try {
      held.push(await servedAgain(o.port, bye, address(1)));
    } catch (err) {
      faults.push(`a place freed by a game that ended: ${err.message}`);
    }
  }
  for (const conn of held) conn.destroy();
  for (const f of faults) process.stderr.write(`caps_check: ${f}\n`);
  if (!faults.length) process.stdout.write(`caps_check: ${games} games at most, ${perAddress} from one address: each player past a cap told so in one line\n`);
  process.exit(faults.length ? 1 : 0);
}

main().catch((err) => {
  process.stderr.write(`caps_check: ${err.stack || err}\n`);
  process.exit(1);
});
