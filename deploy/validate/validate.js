#!/usr/bin/env node
'use strict';
// Validates every document of a Kubernetes manifest against the schemas of the Kubernetes API
// (kubernetes-models 4.5.1: the OpenAPI schemas of Kubernetes 1.27, compiled, offline): kinds and
// versions the API has, required fields, types, formats and enumerations. The schemas leave
// objects open, so a field name they do not know passes here (a cluster's strict field
// validation, kubectl's default, refuses it). Every key must also be written plain, as the API
// names it: a quoted or escaped key reads the same to the cluster but not to an operator's eye or
// grep.
//   node validate.js FILE.yaml
// Exit status 0 when every document is valid; otherwise one line per fault on standard error.
const fs = require('fs');
const YAML = require('yaml');

// The model of a document: kubernetes-models/<group>/<version>, or kubernetes-models/<version>
// for the core group.
function modelOf(doc) {
  const { apiVersion, kind } = doc;
  if (typeof apiVersion !== 'string' || typeof kind !== 'string') return null;
  try {
    return require(`kubernetes-models/${apiVersion}`)[kind] || null;
  } catch {
    return null;
  }
}

function check(doc, where) {
  const Model = modelOf(doc);
  if (!Model) return [`${where}: no schema for ${doc.apiVersion} ${doc.kind}`];
  try {
    new Model(doc).validate();
    return [];
  } catch (err) {
    return [`${where} (${doc.kind}): ${err.message}`];
  }
}

// The keys of a document written other than plain (quoted, escaped), each with its line.
function unplainKeys(d, text, where) {
  const faults = [];
  YAML.visit(d, {
    Pair(_, pair) {
      if (YAML.isScalar(pair.key) && pair.key.type !== 'PLAIN') {
        const line = text.slice(0, pair.key.range[0]).split('\n').length;
        faults.push(`${where}, line ${line}: the key '${pair.key.value}' is not written plain`);
      }
    },
  });
  return faults;
}

function main() {
  const file = process.argv[2];
  if (!file) {
    process.stderr.write('usage: validate.js FILE.yaml\n');
    process.exit(64);
  }
  const text = fs.readFileSync(file, 'utf8');
  const docs = YAML.parseAllDocuments(text);
  const faults = [];
  docs.forEach((d, i) => {
    const where = `${file}, document ${i + 1}`;
    if (d.errors.length) return faults.push(`${where}: ${d.errors[0].message}`);
    faults.push(...unplainKeys(d, text, where));
    const doc = d.toJS();
    if (doc) faults.push(...check(doc, where));
  });
  for (const f of faults) process.stderr.write(`${f}\n`);
  if (!faults.length) process.stdout.write(`${file}: ${docs.length} documents valid\n`);
  process.exit(faults.length ? 1 : 0);
}

main();
