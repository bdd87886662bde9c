'use strict';
// The client side's one seam to the network. A transport offers
//   connect({host, port, ...}) -> Promise<conn>
// where conn has write(buf), end(), destroy(), and emits 'data' (Buffer) and 'close': the subset
// of net.Socket the clients use, so that the same games can be played over TCP or WebSocket.
// Over TCP, localAddress (a loopback address, 127.0.0.2 say) makes the connection come from
// another address, as another player's would.
const net = require('net');

const tcp = {
  connect({ host, port, localAddress }) {
    return new Promise((resolve, reject) => {
      const socket = net.connect({ host, port, localAddress });
      socket.setNoDelay(true);
      const failed = (err) => reject(err);
      socket.once('error', failed);
      socket.once('connect', () => {
        socket.off('error', failed);
        // Errors after connecting end in 'close', which is what the clients watch; the error
        // stays for their reports.
        socket.on('error', (err) => (socket.lastError = err));
        resolve(socket);
      });
    });
  },
};

// 'tcp', the only one: a browser reaches key play through the gateway instead, whose load
// generator is ./web_load.js.
function transportNamed(name) {
  if (name === 'tcp') return tcp;
  throw new Error(`unknown transport '${name}' (tcp)`);
}

module.exports = { transportNamed };
