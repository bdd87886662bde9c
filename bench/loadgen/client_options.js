'use strict';
// The command line of the small checking clients: --name value pairs, every value a number above
// zero but --game (the game run here to know each transcript, ../../build/trapwalk) and --levels
// (where it finds its level files, the game's folder). A wrong one ends the run with status 64.
const path = require('path');
const fs = require('fs');

// tool: the client's name, for its messages; defaults: every option it takes, with its default.
function clientOptions(tool, defaults, argv) {
  const o = { ...defaults, game: path.resolve(__dirname, '../../build/trapwalk'), levels: null };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    const value = argv[i + 1];
    const text = name === 'game' || name === 'levels';
    if (!(name in o) || value === undefined || (!text && !(Number(value) > 0))) {
      process.stderr.write(`${tool}: wrong argument '${argv[i]} ${value ?? ''}'\n`);
      process.exit(64);
    }
    o[name] = text ? value : Number(value);
  }
  o.game = fs.realpathSync(o.game);
  o.levels = o.levels || path.dirname(o.game);
  return o;
}

// Ends the run with status 64 and why, unless ok.
function needs(tool, ok, why) {
  if (ok) return;
  process.stderr.write(`${tool}: ${why}\n`);
  process.exit(64);
}

module.exports = { clientOptions, needs };
