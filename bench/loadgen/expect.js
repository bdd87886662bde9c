'use strict';
// What a served game must send: the game run here, once per distinct input, gives the exact
// transcript a client compares its bytes with.
const { spawnSync } = require('child_process');

// The ends of the prompts: the start question, the menu, a step. Each reply of the game ends at
// one of them, or at the end of the transcript when the game is over.
const PROMPT_END = /\(y\/N\) |\n> (?!\(y)|Enter where to go \(w, a, s, d\): /g;

class Expectations {
  constructor(game, levelsDir) {
    this.game = game;
    this.levelsDir = levelsDir;
    this.cache = new Map();
  }

  // The transcript of a local run with these input lines, and the offsets where the reply to
  // each line ends (ends[0]: the banner before any line). Cached by input. With openEnded, the
  // lines leave the game still playing, as a client that keeps its connection open does: the
  // line end the game writes when its input ends is not part of the transcript.
  forLines(lines, { openEnded = false } = {}) {
    const input = lines.map((l) => l + '\n').join('');
    const key = `${openEnded}:${input}`;
    let known = this.cache.get(key);
    if (known) return known;
    const run = spawnSync(this.game, [], {
      cwd: this.levelsDir,
      input,
      maxBuffer: 64 << 20,
      stdio: ['pipe', 'pipe', 'ignore'],
    });
    if (run.error) throw run.error;
    if (run.status !== 0) throw new Error(`${this.game} ended with status ${run.status}`);
    let transcript = run.stdout;
    if (openEnded) {
      if (transcript[transcript.length - 1] !== 0x0a) throw new Error('the game ended before its input did');
      transcript = transcript.subarray(0, transcript.length - 1);
    }
    known = { input, lines, transcript, ends: replyEnds(transcript, lines.length) };
    this.cache.set(key, known);
    return known;
  }
}

// Offsets where each reply ends: after each prompt, and the end of the transcript when the last
// reply (a game over) carries none.
function replyEnds(transcript, lineCount) {
  const text = transcript.toString('latin1');
  const ends = [];
  for (const m of text.matchAll(PROMPT_END)) ends.push(m.index + m[0].length);
  if (ends[ends.length - 1] !== text.length) ends.push(text.length);
  if (ends.length !== lineCount + 1)
    throw new Error(`expected ${lineCount + 1} replies in the local transcript, found ${ends.length}`);
  return ends;
}

// The size of the game's reply to the first step of exp: what a floor answers in its place.
function stepReplySize(exp) {
  return exp.ends[3] - exp.ends[2];
}

// What floor_responder.c sends for the same game: the start question, a menu after the first
// line and a reply of `size` bytes after every other (by default the size of the game's own
// reply to a step of that game). The menu choice is the size itself, which the floor answers
// with. It never ends a game, so the client does.
function floorShape(exp, size = stepReplySize(exp)) {
  const reply = Buffer.alloc(size, 'x');
  reply.write(': ', size - 2, 'latin1');
  const lines = [exp.lines[0], String(size), ...exp.lines.slice(2)];
  const parts = [Buffer.from('(y/N) '), Buffer.from('menu\n> ')];
  while (parts.length < lines.length + 1) parts.push(reply);
  let end = 0;
  const ends = parts.map((part) => (end += part.length));
  return { lines, transcript: Buffer.concat(parts), ends, clientEnds: true };
}

module.exports = { Expectations, PROMPT_END, floorShape, stepReplySize };
