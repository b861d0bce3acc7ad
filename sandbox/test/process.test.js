'use strict';
// main.js as scripts/sandbox and scripts/try run it: the settings lines
// first, then requests, and a stop that leaves no process behind.

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { gql } = require('./helpers');

const MAIN = path.join(__dirname, '..', 'main.js');

// Starts main.js in a process group of its own and resolves once it has
// printed its three settings lines.
function startMain(args) {
  const child = spawn(process.execPath, [MAIN, ...args], { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  let settingsText = '';
  child.stderr.on('data', (d) => { err += d; });
  const ready = new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const lines = out.split('\n').filter((l) => l.startsWith('export '));
      if (lines.length === 3) resolve(Object.fromEntries(lines.map((l) => l.slice(7).split('='))));
      if (lines.length === 3) settingsText = lines.join('\n');
    });
    child.on('exit', (code) => reject(new Error(`sandbox exited with ${code}: ${err}`)));
  });
  ready.catch(() => {}); // a test that expects the exit awaits `exited` instead
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, ready, exited, settings: () => settingsText };
}

function groupAlive(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch (err) {
    assert.equal(err.code, 'ESRCH');
    return false;
  }
}

// Kills what is left of the group, should a test end early.
function killGroup(pid) {
  if (groupAlive(pid)) process.kill(-pid, 'SIGKILL');
}

test('prints the settings a shell can paste, answers with that key, and stops on SIGTERM', async (t) => {
  const { child, ready, exited } = startMain(['--api-key', 'k-123', '--customer-id', 'c-2']);
  t.after(() => killGroup(child.pid));
  const settings = await ready;
  assert.match(settings.MD_API_HOST, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  assert.equal(settings.MD_API_KEY, 'k-123');
  assert.equal(settings.MD_CUSTOMER_ID, 'c-2');
  const answer = await gql(settings.MD_API_HOST, 'query { customers { id name } }', null, { key: 'k-123' });
  assert.deepEqual(answer.json.data.customers.map((c) => c.id), ['c-1', 'c-2', 'c-3']);

  process.kill(child.pid, 'SIGTERM');
  assert.deepEqual(await exited, { code: 0, signal: null });
  assert.equal(groupAlive(child.pid), false);
});

test('without --api-key it makes up a key of its own and refuses others', async (t) => {
  const { child, ready, exited } = startMain([]);
  t.after(() => killGroup(child.pid));
  const settings = await ready;
  assert.match(settings.MD_API_KEY, /^sbx-[0-9a-f]{32}$/);
  const refused = await gql(settings.MD_API_HOST, 'query { customers { id } }', null, { key: 'guess' });
  assert.equal(refused.status, 401);
  process.kill(child.pid, 'SIGINT');
  assert.equal((await exited).code, 0);
});

test('stops by itself once the process it watches has ended', async (t) => {
  const watched = spawn('sleep', ['30'], { detached: true, stdio: 'ignore' });
  t.after(() => killGroup(watched.pid));
  const { child, ready, exited } = startMain(['--watch-pid', String(watched.pid)]);
  t.after(() => killGroup(child.pid));
  await ready;
  process.kill(watched.pid, 'SIGKILL');
  assert.deepEqual(await exited, { code: 0, signal: null });
  assert.equal(groupAlive(child.pid), false);
});

test('refuses bad options with a usage text and status 2', async () => {
  for (const args of [['--port', 'eighty'], ['--max-body', '0'], ['--no-such-option']]) {
    const { child, exited } = startMain(args);
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    assert.equal((await exited).code, 2, args.join(' '));
    assert.match(err, /^sandbox: .*\n\nUsage: node sandbox\/main\.js /);
  }
});

test('the settings lines, eval\'d by a shell, give back the values exactly', async (t) => {
  const apiKey = `k y'"$HOME;\`id\`\\`;
  const customerId = 'c 2\t$x';
  const { child, ready, settings } = startMain(['--api-key', apiKey, '--customer-id', customerId]);
  t.after(() => killGroup(child.pid));
  await ready;
  const shell = spawnSync('bash', ['-c', 'eval "$1" && printf "%s\\0" "$MD_API_KEY" "$MD_CUSTOMER_ID" "$MD_API_HOST"', 'bash',
    settings()], { encoding: 'utf8' });
  assert.equal(shell.status, 0, shell.stderr);
  const [key, customer, host] = shell.stdout.split('\0');
  assert.equal(key, apiKey);
  assert.equal(customer, customerId);
  assert.match(host, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  // Plain values stay bare, as before.
  assert.match(settings(), /^export MD_API_HOST=http:\/\/127\.0\.0\.1:\d+\/$/m);
});

test('scripts/sandbox --help names the script and says what the sandbox does', () => {
  const script = path.join(__dirname, '..', '..', 'scripts', 'sandbox');
  const run = spawnSync(script, ['--help'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /^Usage: scripts\/sandbox \[--port N\]/);
  assert.match(run.stdout, /export MD_API_HOST=http:\/\/127\.0\.0\.1:PORT\//);
  assert.match(run.stdout, /--help +print this text/);
});
