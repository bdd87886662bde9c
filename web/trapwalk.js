'use strict';
// The page: a terminal (xterm.js) joined to a game of key play on the server by one WebSocket.
// The server's bytes go to the terminal as they are, the terminal's keys to the game as they are;
// the terminal's size goes first and again after every resize, as a text message. How the socket
// closes tells how the game ended.
(() => {
  const statusLine = document.getElementById('status');
  const playButton = document.getElementById('play');
  const box = document.getElementById('terminal');
  // A phone's screen holds some 45 columns at this size: room for a flag, one word of 42
  // characters, on a line of its own.
  const narrow = window.matchMedia('(max-width: 700px)');
  const term = new Terminal({ fontSize: narrow.matches ? 13 : 15, scrollback: 1000 });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(box);
  fit.fit();

  const encoder = new TextEncoder();
  let socket = null;

  const say = (text) => { statusLine.textContent = text; };
  const open = () => socket !== null && socket.readyState === WebSocket.OPEN;
  const sendSize = () => socket.send(JSON.stringify({ cols: term.cols, rows: term.rows }));

  // What the closing code and reason of the game's socket mean for the player.
  function ending(event) {
    switch (event.code) {
      case 1000: return 'The game is over.';
      case 1001: return 'The server has stopped, and the game with it.';
      case 1008: return `The game was ended: ${event.reason}.`;
      case 1009: return 'The server closed the connection: a message was too large.';
      case 1013: return `No game: ${event.reason}.`;
      default: return 'The connection was lost, and the game with it.';
    }
  }

  function play() {
    if (socket !== null) return;
    playButton.hidden = true;
    term.reset();
    say('Connecting ...');
    const ws = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/game`);
    ws.binaryType = 'arraybuffer';
    socket = ws;
    ws.onopen = () => {
      sendSize();
      say(narrow.matches ? 'Playing: the buttons below step; q leaves.' : 'Playing: the arrow keys, w a s d or h j k l step; ? shows the keys; q leaves.');
      term.focus();
    };
    ws.onmessage = (event) => term.write(new Uint8Array(event.data));
    ws.onclose = (event) => {
      socket = null;
      say(`${ending(event)} Press New game (or Enter) to play again.`);
      playButton.textContent = 'New game';
      playButton.hidden = false;
      playButton.focus();
    };
  }

  term.onData((keys) => { if (open()) socket.send(encoder.encode(keys)); });
  // The arrow buttons send what the arrow keys send in the terminal's keypad mode. A press is
  // taken as it begins (touch or mouse alike), and leaves the focus on the terminal.
  const ARROWS = { up: '\x1bOA', down: '\x1bOB', right: '\x1bOC', left: '\x1bOD' };
  for (const button of document.querySelectorAll('#arrows button')) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (open()) socket.send(encoder.encode(ARROWS[button.dataset.key]));
    });
  }
  term.onResize(() => { if (open()) sendSize(); });
  new ResizeObserver(() => fit.fit()).observe(box);
  playButton.addEventListener('click', play);
  box.addEventListener('click', play);
  playButton.focus();
})();
