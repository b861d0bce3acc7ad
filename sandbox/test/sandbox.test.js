'use strict';
// The sandbox answers as the service does: paging, mutations, validation by
// graphql-js, the unauthorized answer and bad requests.

const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');
const { buildSchema, parse, validate } = require('graphql');
const fs = require('node:fs');
const path = require('node:path');
const { startSandbox, post, gql } = require('./helpers');

const BATCH = `query($input: BatchInput!) { machinesBatch(input: $input) { machines { id customer_id } continuation_token } }`;

let sandbox;
let url;
before(async () => {
  ({ sandbox, url } = await startSandbox({ maxBody: 64 * 1024 }));
});
after(() => sandbox.close());

describe('machinesBatch', () => {
  test('pages through all machines of a customer, 1,000 at a time, with continuation tokens', async () => {
    const ids = [];
    const tokens = [];
    let token;
    for (let page = 0; page < 10; page++) {
      const input = { customer_id: 'c-1', limit: 1000, ...(token === undefined ? {} : { continuation_token: token }) };
      const { status, json } = await gql(url, BATCH, { input });
      assert.equal(status, 200);
      assert.equal(json.errors, undefined);
      const batch = json.data.machinesBatch;
      ids.push(...batch.machines.map((m) => m.id));
      assert.ok(batch.machines.every((m) => m.customer_id === 'c-1'));
      if (batch.continuation_token === null) break;
      assert.equal(batch.machines.length, 1000);
      tokens.push(batch.continuation_token);
      token = batch.continuation_token;
    }
    assert.equal(tokens.length, 2, 'three pages: two tokens');
    assert.equal(new Set(tokens).size, 2);
    assert.equal(ids.length, 2500);
    assert.equal(new Set(ids).size, 2500, 'no machine twice');
    assert.equal(ids[0], 'm-0001');
    assert.equal(ids[2499], 'm-2500');
  });

  test('caps a page at 1,000 machines and answers a customer without machines with an empty page', async () => {
    const big = await gql(url, BATCH, { input: { customer_id: 'c-1', limit: 5000 } });
    assert.equal(big.json.data.machinesBatch.machines.length, 1000);
    const none = await gql(url, BATCH, { input: { customer_id: 'c-3', limit: 1000 } });
    assert.deepEqual(none.json.data.machinesBatch, { machines: [], continuation_token: null });
  });

  test('rejects a token that it did not give, or gave for another customer', async () => {
    const first = await gql(url, BATCH, { input: { customer_id: 'c-1', limit: 1000 } });
    const token = first.json.data.machinesBatch.continuation_token;
    for (const [customer, bad] of [['c-1', 'not-a-token'], ['c-2', token], ['c-1', '']]) {
      const { status, json } = await gql(url, BATCH, { input: { customer_id: customer, limit: 1000, continuation_token: bad } });
      assert.equal(status, 200);
      assert.equal(json.errors[0].message, 'Invalid continuation token', `token ${bad} for ${customer}`);
      assert.equal(json.data.machinesBatch, null);
    }
  });
});

describe('mutations change what later reads return', () => {
  const PLAN = `query($customer_id: String!, $id: String!) { plan(customer_id: $customer_id, id: $id) { id name window_length machines { id order } } }`;

  test('a created plan can be read, updated and deleted, and is gone afterwards', async () => {
    const created = await gql(url, `mutation($input: PlanInput!) { createPlan(input: $input) { id customer_id name } }`,
      { input: { customer_id: 'c-1', name: 'Nightly', cron_window_start: '0 1 * * *', window_length: 2, machines: [{ id: 'm-0007', order: 1 }] } });
    assert.equal(created.json.errors, undefined);
    const { id } = created.json.data.createPlan;
    assert.match(id, /^plan-/);

    let read = await gql(url, PLAN, { customer_id: 'c-1', id });
    assert.deepEqual(read.json.data.plan, { id, name: 'Nightly', window_length: 2, machines: [{ id: 'm-0007', order: 1 }] });

    await gql(url, `mutation($input: PlanUpdateInput!) { updatePlan(input: $input) { id } }`,
      { input: { customer_id: 'c-1', id, name: 'Nightly (renamed)' } });
    read = await gql(url, PLAN, { customer_id: 'c-1', id });
    assert.equal(read.json.data.plan.name, 'Nightly (renamed)');
    assert.equal(read.json.data.plan.window_length, 2, 'an update keeps what it does not name');

    const deleted = await gql(url, `mutation($customer_id: String!, $id: String!) { deletePlan(customer_id: $customer_id, id: $id) }`,
      { customer_id: 'c-1', id });
    assert.equal(deleted.json.data.deletePlan, true);
    read = await gql(url, PLAN, { customer_id: 'c-1', id });
    assert.equal(read.json.data.plan, null);
    assert.equal(read.json.errors[0].message, `Plan ${id} not found`);
    assert.equal(read.json.errors[0].errorType, 'NotFound');
  });

  test('a pipeline created without window lengths answers them as 0, as clients expect a number', async () => {
    const { json } = await gql(url, `mutation($input: PipelineInput!) { createPipeline(input: $input) {
        id steps { plans { id window_length } } } }`,
    { input: { customer_id: 'c-1', cron_window_start: '0 0 * * *', steps: [{ plans: [{ id: 'plan-1' }] }] } });
    assert.equal(json.errors, undefined);
    assert.deepEqual(json.data.createPipeline.steps, [{ plans: [{ id: 'plan-1', window_length: 0 }] }]);
  });

  test('moving a plan, scanning an event and onboarding a customer show in later reads', async () => {
    const moved = await gql(url, `mutation($input: MovePlanToPipelineInput!) { movePlanToPipeline(input: $input) {
        steps { plans { id } } plans { id stage } } }`,
    { input: { customer_id: 'c-1', plan_id: 'plan-3', pipeline_id: 'pipe-1', stage: 'canary' } });
    assert.equal(moved.json.errors, undefined);
    assert.deepEqual(moved.json.data.movePlanToPipeline.steps.at(-1), { plans: [{ id: 'plan-3' }] });
    assert.deepEqual(moved.json.data.movePlanToPipeline.plans.at(-1), { id: 'plan-3', stage: 'canary' });
    const plans = await gql(url, 'query { plans(customer_id: "c-1") { id } }');
    assert.ok(!plans.json.data.plans.some((p) => p.id === 'plan-3'), 'a moved plan is no longer stand-alone');

    const scan = await gql(url, 'mutation { eventScan(customer_id: "c-1", event_id: "ev-3") { id dry_run machines { id } } }');
    const scanEvent = scan.json.data.eventScan;
    assert.equal(scanEvent.dry_run, true);
    assert.deepEqual(scanEvent.machines, [{ id: 'm-0001' }, { id: 'm-0002' }]);
    const original = await gql(url, 'query { event(customer_id: "c-1", event_id: "ev-3") { scan_event_id } }');
    assert.equal(original.json.data.event.scan_event_id, scanEvent.id);

    const onboarded = await gql(url, `mutation($input: OnboardCustomerInput!) { onboardCustomer(input: $input) {
        customer_id status } }`, { input: { customer_name: 'Hooli' } });
    const { customer_id: newId, status } = onboarded.json.data.onboardCustomer;
    assert.equal(status, 'WAITING');
    const customers = await gql(url, 'query { customers { id name } }');
    assert.deepEqual(customers.json.data.customers.at(-1), { id: newId, name: 'Hooli' });
    const check = await gql(url, 'query($c: String!) { checkCustomerOnboarding(customer_id: $c) { customer_name status } }',
      { c: newId });
    assert.deepEqual(check.json.data.checkCustomerOnboarding, { customer_name: 'Hooli', status: 'WAITING' });
  });

  test('approving an event changes its status once; a second approval is refused', async () => {
    const approve = `mutation($customer_id: String!, $event_id: String!) { approveEvent(customer_id: $customer_id, event_id: $event_id) { id patching_status } }`;
    const first = await gql(url, approve, { customer_id: 'c-1', event_id: 'ev-2' });
    assert.deepEqual(first.json.data.approveEvent, { id: 'ev-2', patching_status: 'SCHEDULED' });
    const second = await gql(url, approve, { customer_id: 'c-1', event_id: 'ev-2' });
    assert.match(second.json.errors[0].message, /not waiting for approval/);
  });

  test('an installer key limit of 3 per customer, and a deleted key is no longer listed', async () => {
    const generate = `mutation($customer_id: String!) { generateInstallerKey(customer_id: $customer_id) { key_id secret } }`;
    const list = `query($customer_id: String!) { listInstallerKeys(customer_id: $customer_id) { key_id } }`;
    const keyIds = async () => (await gql(url, list, { customer_id: 'c-2' })).json.data.listInstallerKeys.map((k) => k.key_id);
    assert.deepEqual(await keyIds(), ['ik-3']);
    const made = [];
    for (let i = 0; i < 2; i++) {
      const { json } = await gql(url, generate, { customer_id: 'c-2' });
      assert.ok(json.data.generateInstallerKey.secret.length > 10);
      made.push(json.data.generateInstallerKey.key_id);
    }
    const refused = await gql(url, generate, { customer_id: 'c-2' });
    assert.match(refused.json.errors[0].message, /already has 3 installer keys/);
    await gql(url, `mutation($customer_id: String!, $key_id: String!) { deleteInstallerKey(customer_id: $customer_id, key_id: $key_id) }`,
      { customer_id: 'c-2', key_id: made[0] });
    assert.deepEqual(await keyIds(), ['ik-3', made[1]]);
  });

  test('a created API key is accepted by the sandbox', async () => {
    const { json } = await gql(url, `mutation($input: APIKeyInput!) { createAPIKey(input: $input) { id secret expires_at } }`,
      { input: { customer_id: 'c-1', name: 'ci' } });
    const { secret } = json.data.createAPIKey;
    const answer = await gql(url, 'query { customers { id } }', null, { key: secret });
    assert.equal(answer.status, 200);
    assert.equal(answer.json.data.customers[0].id, 'c-1');
  });
});

describe('documents are validated by graphql-js', () => {
  const schema = buildSchema(fs.readFileSync(path.join(__dirname, '..', 'schema.graphql'), 'utf8'));

  test('an invalid document is answered with the validation messages of graphql-js and nothing runs', async () => {
    const documents = [
      'query { machine(customer_id: "c-1", id: "m-0001") { id no_such_field } }',
      'query($id: String!) { plan(id: $id) { id } }',
      'mutation($customer_id: String!, $id: Int!) { deletePlan(customer_id: $customer_id, id: $id) }',
    ];
    for (const document of documents) {
      const expected = validate(schema, parse(document)).map((e) => e.message);
      assert.ok(expected.length > 0, document);
      const { status, json } = await gql(url, document, { customer_id: 'c-1', id: 'plan-1' });
      assert.equal(status, 400, document);
      assert.deepEqual(json.errors.map((e) => e.message), expected);
      assert.equal(json.data, undefined);
    }
    const plan = await gql(url, 'query { plan(customer_id: "c-1", id: "plan-1") { id } }');
    assert.equal(plan.json.data.plan.id, 'plan-1', 'the rejected deletion did not run');
  });

  test('a syntax error and a variable of the wrong shape are answered as graphql-js words them', async () => {
    const syntax = await gql(url, 'query { plans(customer_id: "c-1") { id }');
    assert.equal(syntax.status, 400);
    assert.match(syntax.json.errors[0].message, /^Syntax Error: Expected Name, found <EOF>\./);
    const shape = await gql(url, BATCH, { input: { customer_id: 'c-1', limit: 10, colour: 'blue' } });
    assert.match(shape.json.errors[0].message, /Field "colour" is not defined by type "BatchInput"\./);
  });
});

describe('bad requests', () => {
  test('a wrong or missing API key gets the unauthorized answer of the service', async () => {
    for (const key of ['wrong-key', null, '']) {
      const { status, json } = await gql(url, 'query { customers { id } }', null, { key });
      assert.equal(status, 401, `key ${key}`);
      assert.deepEqual(json, { errors: [{ message: 'Unauthorized', errorType: 'UnauthorizedException' }] });
    }
  });

  test('malformed bodies, oversized bodies and other methods get a clear status, and the sandbox goes on', async () => {
    const cases = [
      { body: '{"query": ', status: 400, message: /^Malformed JSON body: / },
      { body: '[1, 2]', status: 400, message: /must be a JSON object with a string "query"/ },
      { body: '{"query": 42}', status: 400, message: /must be a JSON object with a string "query"/ },
      { body: '{"query": "{ customers { id } }", "variables": "x"}', status: 400, message: /object "variables"/ },
      { body: `{"query": "${'x'.repeat(70 * 1024)}"}`, status: 413, message: /^Request body larger than 65536 bytes$/ },
      { body: undefined, method: 'GET', status: 405, message: /^Method GET not allowed/ },
    ];
    for (const c of cases) {
      const { status, json } = await post(url, c.body, { method: c.method });
      assert.equal(status, c.status, c.body && c.body.slice(0, 40));
      assert.match(json.errors[0].message, c.message);
    }
    const alive = await gql(url, 'query { customers { id } }');
    assert.equal(alive.status, 200);
  });

  test('a request to another path is told where the endpoint is, in words that survive the cleaning by clients', async () => {
    for (const path of ['graphql', 'api/graphql?x=1', 'v1/']) {
      const { status, json } = await gql(new URL(path, url).href, 'query { customers { id } }');
      assert.equal(status, 404, path);
      const { message } = json.errors[0];
      assert.equal(message, `No GraphQL endpoint at /${path}; the sandbox serves GraphQL at /`);
      // What the program shows: its client removes every "graphql: ".
      assert.equal(message.replaceAll('graphql: ', ''), message, path);
    }
  });

  test('wrong ids are answered with errors of the service kind', async () => {
    const cases = [
      ['query { machine(customer_id: "c-1", id: "m-9999") { id } }', 'Machine m-9999 not found'],
      ['query { event(customer_id: "c-1", event_id: "ev-9") { id } }', 'Event ev-9 not found'],
      ['query { plans(customer_id: "c-404") { id } }', 'Customer c-404 not found'],
      ['query { event(customer_id: "c-2", event_id: "ev-1") { id } }', 'Event ev-1 not found'],
    ];
    for (const [document, message] of cases) {
      const { status, json } = await gql(url, document);
      assert.equal(status, 200);
      assert.deepEqual(json.errors.map((e) => [e.message, e.errorType]), [[message, 'NotFound']]);
    }
  });
});

