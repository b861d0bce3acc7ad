#!/usr/bin/env node
'use strict';
// Starts the sandbox on 127.0.0.1 and prints, once it listens, the settings
// that point vl-mendora-cli at it, as lines a shell can paste or eval.

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { createSandbox, DEFAULT_MAX_BODY } = require('./src/server');

// Named as it was started: scripts/sandbox says so, node alone is the default.
const PROGRAM = process.env.SANDBOX_PROGRAM || 'node sandbox/main.js';

const USAGE = `Usage: ${PROGRAM} [--port N] [--api-key KEY] [--customer-id ID] [--request-log FILE]
       [--max-body BYTES] [--watch-pid PID] [--state-file FILE] [--verbose]

Serves a local stand-in of the Mendora service on 127.0.0.1 until Ctrl-C.
It first prints the settings that point vl-mendora-cli at it, as lines to
paste into a shell or eval:

  export MD_API_HOST=http://127.0.0.1:PORT/
  export MD_API_KEY=KEY
  export MD_CUSTOMER_ID=ID

The state is seeded from sandbox/fixture.json and kept while it runs, so
what one command creates the next can read.

Options:
  --port         port on 127.0.0.1 (default: a free one)
  --api-key      the key requests must carry in x-api-key (default: a random one)
  --customer-id  the customer named in the printed settings (default: c-1)
  --request-log  append one JSON line per request (operation, status, errors)
  --max-body     largest request body accepted, in bytes (default: ${DEFAULT_MAX_BODY})
  --watch-pid    stop when that process has ended
  --state-file   while it runs, keep the settings in FILE (owner-only), where
                 scripts/try finds them and uses this sandbox; removed on stop
  --verbose      log each request on standard error
  --help         print this text
`;

function fail(message) {
  process.stderr.write(`sandbox: ${message}\n\n${USAGE}`);
  process.exit(2);
}

function options() {
  let parsed;
  try {
    parsed = parseArgs({
      options: {
        port: { type: 'string', default: '0' },
        'api-key': { type: 'string' },
        'customer-id': { type: 'string', default: 'c-1' },
        'request-log': { type: 'string' },
        'max-body': { type: 'string', default: String(DEFAULT_MAX_BODY) },
        'watch-pid': { type: 'string' },
        'state-file': { type: 'string' },
        verbose: { type: 'boolean', default: false },
        help: { type: 'boolean', default: false },
      },
    }).values;
  } catch (err) {
    fail(err.message);
  }
  if (parsed.help) {
    process.stdout.write(USAGE);
    process.exit(0);
  }
  const port = Number(parsed.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) fail(`invalid port "${parsed.port}"`);
  const maxBody = Number(parsed['max-body']);
  if (!Number.isInteger(maxBody) || maxBody < 1) fail(`invalid body limit "${parsed['max-body']}"`);
  const watchPid = parsed['watch-pid'] === undefined ? null : Number(parsed['watch-pid']);
  if (watchPid !== null && (!Number.isInteger(watchPid) || watchPid < 1)) fail(`invalid pid "${parsed['watch-pid']}"`);
  return {
    port,
    maxBody,
    watchPid,
    apiKey: parsed['api-key'] || `sbx-${crypto.randomBytes(16).toString('hex')}`,
    customerId: parsed['customer-id'],
    requestLog: parsed['request-log'] || null,
    stateFile: parsed['state-file'] || null,
    verbose: parsed.verbose,
  };
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return err.code === 'EPERM';
  }
}

// `value` as a POSIX shell reads it back: bare when it holds only characters
// that need no quoting, else in single quotes, a single quote written '\''.
function shellQuote(value) {
  if (/^[A-Za-z0-9_@%+=:,./-]+$/.test(value)) return value;
  return `'${value.replace(/'/g, "'\\''")}'`;
}

// Leaves the settings in `file` for scripts/try while the sandbox runs: the
// directory owner-only, the file written whole and then renamed into place,
// so a reader finds the old settings or the new, never a part. Returns a
// function that removes the file again unless a later sandbox has replaced
// it, or null when the file was not written (the sandbox runs on without it).
function keepSettings(file, settings, log) {
  const dir = path.dirname(file);
  try {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    const st = fs.statSync(dir);
    if (st.uid !== process.getuid() || (st.mode & 0o077) !== 0) {
      log(`not writing ${file}: ${dir} must be the user's own, mode 0700`);
      return null;
    }
    const partial = `${file}.${process.pid}`;
    fs.writeFileSync(partial, settings, { mode: 0o600 });
    fs.renameSync(partial, file);
  } catch (err) {
    log(`cannot write ${file}: ${err.message}`);
    return null;
  }
  return () => {
    try {
      if (fs.readFileSync(file, 'utf8') === settings) fs.unlinkSync(file);
    } catch {
      // Already gone.
    }
  };
}

async function main() {
  const opts = options();
  const log = (line) => process.stderr.write(`sandbox: ${line}\n`);
  const sandbox = createSandbox({
    apiKey: opts.apiKey, maxBody: opts.maxBody, requestLog: opts.requestLog, log,
  });
  if (opts.verbose) {
    sandbox.server.on('request', (req) => log(`${req.method} ${req.url}`));
  }
  // Stopping is set up before the settings are printed, so whoever reads
  // them may stop the sandbox at once.
  const stop = () => sandbox.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  process.on('SIGHUP', stop);
  let url;
  try {
    url = await sandbox.listen(opts.port);
  } catch (err) {
    log(`cannot listen on 127.0.0.1:${opts.port}: ${err.message}`);
    process.exit(1);
  }
  process.stdout.write(`export MD_API_HOST=${shellQuote(url)}\nexport MD_API_KEY=${shellQuote(opts.apiKey)}\n` +
    `export MD_CUSTOMER_ID=${shellQuote(opts.customerId)}\n`);
  if (opts.stateFile) {
    // Raw values, one NAME=value a line; a value with a line break cannot be
    // written so, and such a sandbox is simply not shared.
    const values = { MD_API_HOST: url, MD_API_KEY: opts.apiKey, MD_CUSTOMER_ID: opts.customerId };
    if (Object.values(values).some((v) => /[\r\n]/.test(v))) {
      log(`not writing ${opts.stateFile}: a setting holds a line break`);
    } else {
      const text = Object.entries(values).map(([k, v]) => `${k}=${v}\n`).join('');
      const forget = keepSettings(opts.stateFile, text, log);
      if (forget) process.on('exit', forget);
    }
  }
  const customers = sandbox.state.listCustomers().map((c) => `${c.id} ${c.name}`).join(', ');
  log(`listening on ${url} (customers: ${customers}); Ctrl-C stops it`);

  if (opts.watchPid !== null) {
    setInterval(() => {
      if (!alive(opts.watchPid)) stop();
    }, 500).unref();
  }
}

main();
