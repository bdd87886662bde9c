'use strict';
// The game runs on the server, one process per WebSocket: its output comes as raw bytes and is
// shown as a terminal would show it, and what the player types goes to it as lines. The game does
// not echo, so the page echoes a line being typed; in a game, each step key sends its step at once.
(() => {
  // The game asks for a step with this prompt only; from its first one on, the game is in play
  // until the process ends (one game per process).
  const STEP_PROMPT = 'Enter where to go (w, a, s, d): ';
  // The last words of a game: a bomb or the last flag, "N" at the start, or the server's idle
  // timeout.
  const GAME_OVER = ['The Game is over: ', 'Bye!', 'No input for '];
  // Arrow keys as the terminal reports them in normal and in application cursor mode.
  const STEP_KEYS = {
    '\x1b[A': 'w', '\x1bOA': 'w', w: 'w',
    '\x1b[D': 'a', '\x1bOD': 'a', a: 'a',
    '\x1b[B': 's', '\x1bOB': 's', s: 's',
    '\x1b[C': 'd', '\x1bOC': 'd', d: 'd',
  };
  const ENTER = '\r';
  const BACKSPACES = new Set(['\x7f', '\b']);

  const term = new Terminal({
    convertEol: true, // the game ends its lines with a line feed alone
    cols: 80,
    rows: 40, // the flag level's whole drawing with the lines around it
    cursorBlink: true,
    fontFamily: 'monospace',
  });
  term.open(document.getElementById('terminal'));
  const status = document.getElementById('status');
  const newGameButton = document.getElementById('new-game');
  const encoder = new TextEncoder();

  let socket = null;
  let mode = 'closed'; // 'line': typing an answer, 'steps': in a game, 'closed': no game running
  let typed = []; // the line being typed, one entry per character
  let decoder = null;
  // The end of the output: a prompt may come split over two messages, and the game's last line
  // (a flag message is about 130 characters) tells how it ended.
  let recent = '';

  function connect() {
    term.reset();
    mode = 'line';
    typed = [];
    decoder = new TextDecoder();
    recent = '';
    say('Connecting ...');
    newGameButton.hidden = true;
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const ws = new WebSocket(`${scheme}//${location.host}/`);
    ws.binaryType = 'arraybuffer';
    let opened = false;
    ws.onopen = () => {
      opened = true;
      say('Type your answer and press Enter.');
    };
    ws.onmessage = (event) => show(new Uint8Array(event.data));
    // A socket of an earlier game may still close after a new one has started.
    ws.onclose = () => {
      if (ws === socket) ended(opened);
    };
    socket = ws;
    term.focus();
  }

  function show(bytes) {
    term.write(bytes);
    const text = recent + decoder.decode(bytes, { stream: true });
    recent = text.slice(-256);
    if (mode === 'line' && text.includes(STEP_PROMPT)) {
      mode = 'steps';
      say('Arrow keys or w, a, s, d: one step each.');
    }
  }

  // The server closes the socket the same way whether the game ended or was cut off, so the last
  // words of the game tell the two apart.
  function ended(opened) {
    mode = 'closed';
    if (!opened) say('The game server cannot be reached.');
    else if (GAME_OVER.some((words) => recent.includes(words))) say('The game is over.');
    else say('The connection was closed before the game was over.');
    status.textContent += ' Press Enter or the button for a new game.';
    newGameButton.hidden = false;
  }

  function say(text) {
    status.textContent = text;
  }

  function send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(text));
  }

  // A line with local echo: Enter sends it, Backspace takes back one character.
  function typeLine(data) {
    if (data.startsWith('\x1b')) return; // arrow and function keys edit nothing here
    for (const ch of data) {
      if (ch === ENTER) {
        send(typed.join('') + '\n');
        typed = [];
        term.write('\r\n');
      } else if (BACKSPACES.has(ch)) {
        if (typed.length === 0) continue;
        typed.pop();
        term.write('\b \b');
      } else if (ch >= ' ') {
        typed.push(ch);
        term.write(ch);
      }
    }
  }

  term.onData((data) => {
    if (mode === 'line') typeLine(data);
    else if (mode === 'steps' && STEP_KEYS[data]) send(STEP_KEYS[data] + '\n');
    else if (mode === 'closed' && data === ENTER) connect();
  });
  newGameButton.addEventListener('click', connect);
  connect();
})();
