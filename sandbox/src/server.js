'use strict';
// The sandbox's HTTP side: one GraphQL endpoint, POST / with a JSON body,
// answered as the service answers. Every document is parsed, validated and
// executed by graphql-js against schema.graphql.

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { buildSchema, execute, getOperationAST, parse, validate, GraphQLError } = require('graphql');
const { ServiceError } = require('./errors');
const { resolvers } = require('./resolvers');
const { State } = require('./state');

const DEFAULT_MAX_BODY = 1024 * 1024;
const SCHEMA_FILE = path.join(__dirname, '..', 'schema.graphql');
const FIXTURE_FILE = path.join(__dirname, '..', 'fixture.json');

// What the service answers a caller whose credential it does not accept; the
// client renews its credential once on this answer and then gives up.
const UNAUTHORIZED = { message: 'Unauthorized', errorType: 'UnauthorizedException' };

function loadSchema() {
  return buildSchema(fs.readFileSync(SCHEMA_FILE, 'utf8'));
}

function loadFixture(file = FIXTURE_FILE) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

function formatError(error, log) {
  const out = { message: error.message };
  if (error.locations) out.locations = error.locations;
  if (error.path) out.path = error.path;
  const cause = error.originalError;
  if (cause instanceof ServiceError) {
    out.errorType = cause.errorType;
  } else if (cause && !(cause instanceof GraphQLError)) {
    // A fault of the sandbox itself: answered as the service answers its own
    // faults, with the details on the sandbox's standard error.
    log(`internal error: ${cause.stack || cause}`);
    out.message = `Unexpected exception: ${cause.message}`;
    out.errorType = 'InternalFailure';
  }
  return out;
}

function send(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    ...headers,
  });
  res.end(text);
}

function rootFields(document, operationName) {
  const op = getOperationAST(document, operationName);
  if (!op) return [];
  return op.selectionSet.selections.map((s) => (s.name ? s.name.value : '?'));
}

// Reads the whole body, up to `limit` bytes. Resolves to the text, or to
// null when the body is larger (the rest is drained, not kept).
function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length']);
    if (Number.isFinite(declared) && declared > limit) {
      req.resume();
      resolve(null);
      return;
    }
    const chunks = [];
    let size = 0;
    let tooLarge = false;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) tooLarge = true;
      if (!tooLarge) chunks.push(chunk);
    });
    req.on('end', () => resolve(tooLarge ? null : Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function createSandbox({ apiKey, fixture = loadFixture(), maxBody = DEFAULT_MAX_BODY, requestLog = null,
  log = () => {} } = {}) {
  if (!apiKey) throw new Error('the sandbox needs an API key');
  const schema = loadSchema();
  const state = new State(fixture);
  const { query, mutation } = resolvers(state);
  const rootValue = { ...query, ...mutation };

  const record = (entry) => {
    if (requestLog) fs.appendFileSync(requestLog, `${JSON.stringify(entry)}\n`);
  };

  // Logs the request, then answers it: a test that reads the log once the
  // client has its answer finds the entry there.
  function reply(res, status, body, entry = {}, headers = {}) {
    record({ status, ...entry });
    send(res, status, body, headers);
  }

  async function answer(req, res) {
    if (req.method !== 'POST') {
      req.resume();
      reply(res, 405, { errors: [{ message: `Method ${req.method} not allowed: POST a GraphQL request` }] }, {},
        { Allow: 'POST' });
      return;
    }
    if (new URL(req.url, 'http://sandbox').pathname !== '/') {
      req.resume();
      // The path is not followed by a colon: clients strip "graphql: " from
      // messages, which would eat the end of a path such as /graphql.
      reply(res, 404, { errors: [{ message: `No GraphQL endpoint at ${req.url}; the sandbox serves GraphQL at /` }] });
      return;
    }
    const key = req.headers['x-api-key'];
    if (key !== apiKey && !state.acceptsKey(key)) {
      req.resume();
      reply(res, 401, { errors: [UNAUTHORIZED] });
      return;
    }
    const text = await readBody(req, maxBody);
    if (text === null) {
      reply(res, 413, { errors: [{ message: `Request body larger than ${maxBody} bytes` }] }, {}, { Connection: 'close' });
      return;
    }
    let body;
    try {
      body = JSON.parse(text);
    } catch (err) {
      reply(res, 400, { errors: [{ message: `Malformed JSON body: ${err.message}` }] });
      return;
    }
    if (body === null || typeof body !== 'object' || Array.isArray(body) || typeof body.query !== 'string' ||
        (body.variables != null && (typeof body.variables !== 'object' || Array.isArray(body.variables)))) {
      reply(res, 400, { errors: [{ message: 'The body must be a JSON object with a string "query" and an object "variables"' }] });
      return;
    }
    let document;
    try {
      document = parse(body.query);
    } catch (err) {
      reply(res, 400, { errors: [formatError(err, log)] }, { errors: [err.message] });
      return;
    }
    const operations = rootFields(document, body.operationName);
    const invalid = validate(schema, document);
    if (invalid.length) {
      reply(res, 400, { errors: invalid.map((e) => formatError(e, log)) },
        { operations, errors: invalid.map((e) => e.message) });
      return;
    }
    const result = await execute({
      schema, document, rootValue, variableValues: body.variables || {}, operationName: body.operationName,
    });
    const out = {};
    if (result.errors) out.errors = result.errors.map((e) => formatError(e, log));
    if ('data' in result) out.data = result.data;
    reply(res, 200, out, { operations, errors: (result.errors || []).map((e) => e.message) });
  }

  const server = http.createServer((req, res) => {
    answer(req, res).catch((err) => {
      log(`request failed: ${err.stack || err}`);
      if (!res.headersSent) send(res, 500, { errors: [{ message: 'Unexpected exception: the sandbox failed' }] });
      else res.destroy();
    });
  });
  // A request that is not HTTP at all gets a plain 400, and the sandbox goes on.
  server.on('clientError', (err, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });

  return {
    server,
    state,
    listen(port = 0, host = '127.0.0.1') {
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
          server.off('error', reject);
          resolve(`http://${host}:${server.address().port}/`);
        });
      });
    },
    close() {
      return new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}

module.exports = { createSandbox, loadFixture, loadSchema, DEFAULT_MAX_BODY };
