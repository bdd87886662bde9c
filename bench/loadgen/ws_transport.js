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
    ws.on('message', (data) => this.emit('data', data));
    ws.on('error', (err) => {
      if (this.listenerCount('error') > 0) this.emit('error', err);
    });
    ws.on('close', () => this.emit('close', false));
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
