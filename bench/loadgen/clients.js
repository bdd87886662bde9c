'use strict';
// The clients: players of whole games checked byte for byte, random games checked by their shape,
// and hostile clients. Each returns a Promise of { ok, reason }.

const now = () => Number(process.hrtime.bigint()) / 1e6; // milliseconds

// The error that closed a connection, if the transport kept one.
const why = (conn) => (conn.lastError ? ` (${conn.lastError.code || conn.lastError.message})` : '');

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return n;
}

// Connects, then hands the connection to body(conn, finish), which calls finish(ok, reason) once;
// a session that outlives limitMs fails. The connection is destroyed when the session ends.
async function session(transport, target, limitMs, body) {
  let conn;
  try {
    conn = await transport.connect(target);
  } catch (err) {
    return { ok: false, reason: `connect: ${err.code || err.message}` };
  }
  return new Promise((resolve) => {
    let done = false;
    const timer = setTimeout(() => finish(false, `no end within ${limitMs} ms`), limitMs);
    function finish(ok, reason) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      conn.destroy();
      resolve({ ok, reason });
    }
    body(conn, finish);
  });
}

// Compares what conn sends with exp.transcript as it comes: reply(k) once reply k has come whole
// (k = 0: the banner; reply k answers line k - 1), wrong(reason) at the first byte that differs
// from the transcript or lies past its end, and nothing after that. Returns a function that tells
// how many bytes have come.
function checkTranscript(conn, exp, reply, wrong) {
  const want = exp.transcript;
  let got = 0;
  let replies = 0;
  let failed = false;
  conn.on('data', (buf) => {
    if (failed) return;
    if (got + buf.length > want.length || !buf.equals(want.subarray(got, got + buf.length))) {
      failed = true;
      const at = got + firstDifference(buf, want.subarray(got));
      return wrong(`transcript differs at byte ${at} of ${want.length}`);
    }
    got += buf.length;
    while (!failed && replies < exp.ends.length && got >= exp.ends[replies]) reply(replies++);
  });
  return () => got;
}

// Plays exp.lines one per reply and checks every byte against exp.transcript, which ends where
// the server ends the game (or, with exp.clientEnds, where the client does). The first
// freeLines lines (start answer, menu choice) go at once; steps go one per stepMs at most, and
// the time from sending a step to the end of its reply goes to stepTimes.
function playScripted(transport, target, exp, { stepMs, freeLines = 2, limitMs, stepTimes }) {
  return session(transport, target, limitMs, (conn, finish) => {
    const want = exp.transcript;
    let sentAt = 0;
    let lastStep = -Infinity;
    let pending = null;
    const send = (k) => {
      pending = null;
      sentAt = now();
      if (k >= freeLines) lastStep = sentAt;
      conn.write(exp.lines[k] + '\n');
    };
    // Reply k answers line k - 1; line k goes next.
    const reply = (k) => {
      if (k >= 1 && k - 1 >= freeLines) stepTimes.push(now() - sentAt);
      if (k >= exp.lines.length) {
        if (exp.clientEnds) finish(true); // a server that never ends a game on its own
        return;
      }
      if (k < freeLines) send(k);
      else pending = setTimeout(send, Math.max(0, lastStep + stepMs - now()), k);
    };
    const received = checkTranscript(conn, exp, reply, (reason) => finish(false, reason));
    conn.on('close', () => {
      if (pending) clearTimeout(pending);
      if (received() === want.length) finish(true);
      else finish(false, `closed at byte ${received()} of ${want.length}${why(conn)}`);
    });
  });
}

// A session its caller drives line by line, every byte checked against exp.transcript: resolves,
// once the banner has come, to { conn, send(k), received() }, where send(k) sends exp.lines[k] and
// resolves once its reply has come whole, and received() tells how many bytes have come. A wrong byte, or a close before the transcript's end, rejects
// every reply still awaited, and those asked for later.
async function steppedSession(transport, target, exp) {
  const conn = await transport.connect(target);
  const awaited = new Map();
  let done = -1;
  let failure = null;
  const settle = () => {
    for (const [k, w] of awaited) {
      if (k <= done) w.resolve();
      else if (failure) w.reject(failure);
      else continue;
      awaited.delete(k);
    }
  };
  const received = checkTranscript(conn, exp, (k) => {
    done = k;
    settle();
  }, (reason) => {
    failure = new Error(reason);
    conn.destroy();
    settle();
  });
  conn.on('close', () => {
    failure = failure || new Error(`the server closed a session at byte ${received()} of ${exp.transcript.length}${why(conn)}`);
    settle();
  });
  const replyTo = (k) => new Promise((resolve, reject) => {
    awaited.set(k, { resolve, reject });
    settle();
  });
  await replyTo(0);
  return {
    conn,
    received,
    send(k) {
      conn.write(exp.lines[k] + '\n');
      return replyTo(k + 1);
    },
  };
}

const STEP_REPLY = new RegExp(
  '^(You went [wasd]\\. (you found a flag)?|Sorry, can\'t move (upper|down|left|right)\\. )\\n' +
    '([-+| Yx]+\\n)+\\nCurrent flags count: \\d+/\\d+\\nEnter where to go \\(w, a, s, d\\): $',
);
const FIRST_REPLY = /^([-+| Yx]+\n)+\nCurrent flags count: 0\/\d+\nEnter where to go \(w, a, s, d\): $/;
const GAME_OVER =
  /^The Game is over: (boom \. You have found a bomb|Flag!  You have successfully collected all the flags\. Your fake flag is fakeflag\{[0-9a-f]{32}\})\n$/;

// A random maze from the menu (choice "1" or "2"): its bytes cannot be known, so the start
// screens are checked exactly and every reply by its shape. Random steps until the game is over
// or maxSteps, then the client ends its side and expects the game's closing line end.
function playRandom(transport, target, startExp, { choice, stepMs, maxSteps, limitMs, stepTimes }) {
  return session(transport, target, limitMs, (conn, finish) => {
    const head = startExp.transcript.subarray(0, startExp.ends[1]); // banner and menu
    let text = '';
    let headGot = 0;
    let steps = 0;
    let sentAt = 0;
    let over = false;
    let ending = false;
    const step = () => {
      sentAt = now();
      steps++;
      conn.write('wasd'[Math.floor(Math.random() * 4)] + '\n');
    };
    const onReply = (reply, first) => {
      if (!first) stepTimes.push(now() - sentAt);
      if (GAME_OVER.test(reply)) return (over = true);
      if (!(first ? FIRST_REPLY : STEP_REPLY).test(reply))
        return finish(false, `random game reply out of shape: ${JSON.stringify(reply.slice(0, 80))}`);
      if (steps >= maxSteps) {
        ending = true;
        return conn.end();
      }
      setTimeout(step, stepMs);
    };
    let first = true;
    conn.on('data', (buf) => {
      if (headGot < head.length) {
        const part = buf.subarray(0, head.length - headGot);
        if (!part.equals(head.subarray(headGot, headGot + part.length)))
          return finish(false, 'start screens differ');
        const before = headGot;
        headGot += part.length;
        if (before < startExp.ends[0] && headGot >= startExp.ends[0]) conn.write('y\n');
        if (headGot === head.length) conn.write(choice + '\n');
        buf = buf.subarray(part.length);
      }
      text += buf.toString('latin1');
      if (ending || over) return;
      const promptEnd = text.endsWith('Enter where to go (w, a, s, d): ');
      if (promptEnd || text.endsWith('\n') && text.startsWith('The Game is over')) {
        const reply = text;
        text = '';
        onReply(reply, first);
        first = false;
      }
    });
    conn.on('close', () => {
      if (over && text === '') return finish(true);
      if (ending && text === '\n') return finish(true);
      finish(false, `random game closed with ${JSON.stringify(text.slice(0, 80))}`);
    });
  });
}

// Hostile: connects and closes at once.
async function connectAndClose(transport, target) {
  try {
    const conn = await transport.connect(target);
    conn.destroy();
    return { ok: true };
  } catch (err) {
    return { ok: false, reason: `connect: ${err.code || err.message}` };
  }
}

// Hostile: starts the demo level, then vanishes in the middle of a step's line.
function vanishMidLine(transport, target, exp, limitMs) {
  return session(transport, target, limitMs, (conn, finish) => {
    let got = 0;
    let sent = 0;
    conn.on('data', (buf) => {
      got += buf.length;
      while (sent < 2 && got >= exp.ends[sent]) conn.write(exp.lines[sent++] + '\n');
      if (sent === 2 && got >= exp.ends[2]) {
        conn.write('dd');
        setTimeout(() => finish(true), 20);
      }
    });
    conn.on('close', () => finish(false, 'closed before it could vanish'));
  });
}

// Hostile: a line of lineBytes at the start question, sent as fast as the server takes it. The
// game must read it to its end in bounded memory and answer it as an invalid answer: the bytes
// that follow are those of a local game answered "x" and then "N" (exp).
function hugeLine(transport, target, exp, lineBytes, limitMs) {
  return session(transport, target, limitMs, (conn, finish) => {
    const want = exp.transcript;
    let got = 0;
    let started = false;
    const block = Buffer.alloc(64 << 10, 'w');
    const pour = async () => {
      let left = lineBytes;
      while (left > 0) {
        const piece = left >= block.length ? block : block.subarray(0, left);
        left -= piece.length;
        if (!conn.write(piece)) await new Promise((r) => conn.once('drain', r));
      }
      conn.write('\n');
    };
    conn.on('data', (buf) => {
      if (got + buf.length > want.length || !buf.equals(want.subarray(got, got + buf.length)))
        return finish(false, `reply to the long line differs at byte ${got + firstDifference(buf, want.subarray(got))}`);
      got += buf.length;
      if (!started && got >= exp.ends[0]) {
        started = true;
        pour().catch(() => {});
      }
      if (got >= exp.ends[1] && got - buf.length < exp.ends[1]) conn.write('N\n');
    });
    conn.on('close', () =>
      got === want.length ? finish(true) : finish(false, `closed at byte ${got} of ${want.length}`),
    );
  });
}

// Hostile: takes the banner and says nothing. The game must end on its own within its idle
// timeout (and not long before): the prompt's line ended, and one line saying why.
function silent(transport, target, exp, idleMs, limitMs) {
  return session(transport, target, limitMs, (conn, finish) => {
    const banner = exp.transcript.subarray(0, exp.ends[0]);
    let bytes = Buffer.alloc(0);
    const start = now();
    conn.on('data', (buf) => (bytes = Buffer.concat([bytes, buf])));
    conn.on('close', () => {
      const after = now() - start;
      const rest = bytes.subarray(banner.length).toString('latin1');
      if (!bytes.subarray(0, banner.length).equals(banner)) return finish(false, 'banner differs');
      if (!/^\nNo input for \d+ seconds?: goodbye\.\n$/.test(rest))
        return finish(false, `not the idle line after the banner: ${JSON.stringify(rest)}`);
      if (after < idleMs - 250) return finish(false, `ended after ${after.toFixed(0)} ms, before the idle timeout`);
      if (after > idleMs + 3000) return finish(false, `ended ${after.toFixed(0)} ms after connecting`);
      finish(true);
    });
  });
}

// Hostile: chooses the flag level, sends 20,000 steps at once (some 50 MB of replies) and never
// reads a byte. Once the buffers between the two are full the game cannot write; it must end
// within its idle timeout of that, and not hold its place until the run-time limit. Not reading,
// the client learns of the end by writing: a blank line every tenth of a second, until the game's
// side, gone, resets the connection and a write fails.
function neverReads(transport, target, idleMs, limitMs) {
  return session(transport, target, limitMs, (conn, finish) => {
    if (typeof conn.pause !== 'function') return finish(false, 'the transport cannot stop reading');
    conn.pause();
    const start = now();
    conn.write('y\n4\n' + 'w\n'.repeat(20000));
    const probe = setInterval(() => conn.write('\n'), 100);
    conn.on('close', () => {
      clearInterval(probe);
      const after = now() - start;
      if (after < idleMs - 250) return finish(false, `ended after ${after.toFixed(0)} ms, before the idle timeout`);
      if (after > idleMs + 3000) return finish(false, `ended ${after.toFixed(0)} ms after connecting`);
      finish(true);
    });
  });
}

module.exports = { now, session, checkTranscript, playScripted, steppedSession, playRandom, connectAndClose, vanishMidLine, hugeLine, silent, neverReads };
