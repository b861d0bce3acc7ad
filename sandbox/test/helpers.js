'use strict';
// Starting a sandbox in the test process and talking to it over HTTP.

const http = require('node:http');
const { createSandbox } = require('../src/server');

const KEY = 'test-key';

async function startSandbox(options = {}) {
  const sandbox = createSandbox({ apiKey: KEY, ...options });
  const url = await sandbox.listen(0);
  return { sandbox, url };
}

// Posts `body` (a text, sent as it is) and resolves to { status, json, text }.
function post(url, body, { key = KEY, method = 'POST', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, {
      method,
      headers: { 'Content-Type': 'application/json', ...(key === null ? {} : { 'x-api-key': key }), ...headers },
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json = null;
        try {
          json = JSON.parse(text);
        } catch {
          // not JSON: the caller looks at text
        }
        resolve({ status: res.statusCode, json, text });
      });
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

function gql(url, query, variables, options) {
  return post(url, JSON.stringify({ query, variables: variables ?? null }), options);
}

module.exports = { KEY, startSandbox, post, gql };
