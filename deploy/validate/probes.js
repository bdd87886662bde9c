#!/usr/bin/env node
'use strict';
// Checks the probes of every container in the manifest's Deployments: liveness must not depend on
// free capacity, since the kubelet restarts a container whose liveness fails and that ends every
// game in it. So no liveness probe may reach the game through its port (tcpSocket, httpGet, grpc):
// a pod full of games, with its listen queue full too, fails such a probe. Readiness, which only
// takes a pod out of the Service, must be there.
//   node probes.js FILE.yaml
// Exit status 0 when the probes are so; otherwise one line per fault on standard error.
const fs = require('fs');
const YAML = require('yaml');

function faultsOf(doc, where) {
  if (!doc || doc.kind !== 'Deployment') return [];
  const containers = doc.spec?.template?.spec?.containers ?? [];
  const faults = [];
  for (const c of containers) {
    const live = c.livenessProbe;
    const through = live && ['tcpSocket', 'httpGet', 'grpc'].find((kind) => kind in live);
    if (through) faults.push(`${where}, container ${c.name}: a ${through} liveness probe depends on free capacity`);
    if (!c.readinessProbe) faults.push(`${where}, container ${c.name}: no readiness probe`);
  }
  return faults;
}

function main() {
  const file = process.argv[2];
  if (!file) {
    process.stderr.write('usage: probes.js FILE.yaml\n');
    process.exit(64);
  }
  const docs = YAML.parseAllDocuments(fs.readFileSync(file, 'utf8'));
  const faults = docs.flatMap((d, i) => faultsOf(d.toJS(), `${file}, document ${i + 1}`));
  for (const f of faults) process.stderr.write(`${f}\n`);
  if (!faults.length) process.stdout.write(`${file}: no liveness probe depends on free capacity\n`);
  process.exit(faults.length ? 1 : 0);
}

main();
