'use strict';
// The load generator's WebSocket transport (--transport ws): a player of the game as a browser
// reaches it through scripts/serve-web, offered as the small part of net.Socket that the TCP
// transport offers: write(buf), end(), destroy(), and the events 'data' (a Buffer), 'close' and
// 'error'. The game speaks raw bytes, so every frame is binary both ways.
const { EventEmitter } = require('node:events');
const WebSocket = require('ws');

class Connection extends EventEmitter {
  constructor(ws) {
    super();
    this.ws = ws;
    // The server sends the game's first bytes right behind its handshake, and ws hands them over
    // in the same turn as 'open', before whoever awaited connect() can listen: they wait here
    // until the first 'data' listener, and a close that came meanwhile waits behind them.
    this.early = [];
    this.closedEarly = false;
    ws.on('message', (data) => (this.early ? this.early.push(data) : this.emit('data', data)));
    ws.on('error', (err) => {
      if (this.listenerCount('error') > 0) this.emit('error', err);
    });
    ws.on('close', () => {
      if (this.early) this.closedEarly = true;
      else this.emit('close', false);
    });
    this.on('newListener', (event) => {
      if (event === 'data' && this.early) setImmediate(() => this.handOverEarly());
    });
  }

  handOverEarly() {
    if (!this.early) return;
    const early = this.early;
    this.early = null;
    for (const data of early) this.emit('data', data);
    if (this.closedEarly) this.emit('close', false);
  }

  write(buf, callback) {
    this.ws.send(buf, { binary: true }, callback);
    return true;
  }

  // Closes the socket as a browser closes a page; the server then ends the game.
  end() {
    this.ws.close(1000);
  }

  // Drops the connection without a closing handshake, as a vanishing client does.
  destroy() {
    this.ws.terminate();
  }
}

// connect({host, port, origin, path}) resolves to an open connection. The server lets only a page
// it served open a game, so the Origin header names the server itself unless origin says otherwise
// (a foreign one is refused: the promise rejects, as it does for any socket that does not open).
function connect({ host = '127.0.0.1', port, origin, path = '/' }) {
  const address = `${host.includes(':') ? `[${host}]` : host}:${port}`;
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://${address}${path}`, {
      origin: origin || `http://${address}`,
      perMessageDeflate: false, // websocketd does not compress; the game's bytes travel as they are
      handshakeTimeout: 30000,
    });
    const fail = (err) => reject(err);
    ws.once('error', fail);
    ws.once('unexpected-response', (request, response) => {
      request.destroy();
      reject(new Error(`the server refused the socket with HTTP ${response.statusCode}`));
    });
    ws.once('open', () => {
      ws.off('error', fail);
      resolve(new Connection(ws));
    });
  });
}

module.exports = { connect };
