'use strict';
// The sandbox's in-memory state: seeded from the fixture, changed by the
// mutations, and lost when the process ends.

const crypto = require('node:crypto');
const { ServiceError, notFound } = require('./errors');

const PAGE_LIMIT = 1000;
const INSTALLER_KEY_LIMIT = 3;

function clone(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

function nowText() {
  return new Date().toISOString().replace(/\.\d{3}Z$/, 'Z');
}

function parseTime(text, name) {
  const ms = Date.parse(text);
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}T/.test(text) || Number.isNaN(ms)) {
    throw new ServiceError(`Invalid ${name}: "${text}" is not an RFC 3339 time stamp`, 'BadRequest');
  }
  return ms;
}

// Copies the members of `input` that are set onto `target`, leaving out the
// ones the service owns.
function assignInput(target, input, skip = []) {
  for (const [key, value] of Object.entries(input)) {
    if (value === undefined || skip.includes(key)) continue;
    target[key] = clone(value);
  }
  return target;
}

// The service always answers a plan's window length, 0 when none was set:
// clients read it as a number that is never null.
function withWindowLengths(collection, item) {
  const nested = [...(item.plans || []), ...(item.steps || []).flatMap((step) => step.plans || [])];
  for (const plan of collection === 'plans' ? [item] : nested) plan.window_length ??= 0;
  return item;
}

function fleetMachine(fleet, n) {
  const num = String(n).padStart(4, '0');
  const [platformName, platformVersion, platformType] = fleet.platforms[n % fleet.platforms.length];
  const region = fleet.regions[n % fleet.regions.length];
  const registered = new Date(Date.UTC(2026, 0, 1) + n * 3600_000).toISOString().replace('.000Z', 'Z');
  const machine = {
    id: `${fleet.id_prefix}${num}`,
    customer_id: fleet.customer_id,
    access: { ssm_machine_id: `mi-${num.padStart(17, '0')}`, region },
    provider: 'aws',
    name: `${fleet.name_prefix}${num}`,
    created_at: registered,
    updated_at: registered,
    reboot_policy: 'if-needed',
    ping_status: n % 50 === 0 ? 'ConnectionLost' : 'Online',
    instance_id: `i-${crypto.createHash('md5').update(`${fleet.customer_id}/${n}`).digest('hex').slice(0, 17)}`,
    ssm_metadata: {
      agent_version: '3.3.987.0',
      computer_name: `${fleet.name_prefix}${num}.internal`,
      ip_address: `10.${(n >> 16) & 255}.${(n >> 8) & 255}.${n & 255}`,
      is_latest_version: n % 7 !== 0,
      last_ping_date_time: '2026-12-01T00:00:00Z',
      ping_status: n % 50 === 0 ? 'ConnectionLost' : 'Online',
      platform_name: platformName,
      platform_type: platformType,
      platform_version: platformVersion,
      registration_date: registered,
      resource_type: 'EC2Instance',
    },
    metadata: [{ key: 'fleet', value: fleet.name_prefix.replace(/-$/, '') }],
  };
  if (n % 10 === 1) {
    machine.last_patching = { event_id: 'ev-1', status: 'SUCCESS' };
    machine.last_package_scan = { s3_location: `s3://scans/${fleet.customer_id}/${num}.json`, time: '2026-10-31T22:09:40Z' };
  }
  return machine;
}

class State {
  constructor(fixture) {
    this.customers = fixture.customers.map(({ onboarding, ...c }) => ({
      ...c,
      onboarding: { customer_id: c.id, customer_name: c.name, ...onboarding },
    }));
    this.machines = new Map(); // customer id → machines in listing order
    for (const c of this.customers) this.machines.set(c.id, []);
    for (const fleet of fixture.machine_fleets) {
      const list = this.machines.get(fleet.customer_id);
      for (let n = 1; n <= fleet.count; n++) list.push(fleetMachine(fleet, n));
    }
    this.plans = clone(fixture.plans);
    this.pipelines = clone(fixture.pipelines);
    this.notificationGroups = clone(fixture.notification_groups);
    this.events = [];
    this.reports = new Map();
    this.hookOutputs = new Map();
    this.hostHookOutputs = new Map();
    this.logsByEvent = new Map();
    for (const e of clone(fixture.events)) this.addEvent(e);
    this.installerKeys = clone(fixture.installer_keys);
    this.apiKeys = [];
    this.sentReports = [];
    this.counter = 100;
  }

  // A fresh id: never one of the fixture's or one given out before.
  nextId(prefix) {
    const taken = (id) => [this.plans, this.pipelines, this.notificationGroups, this.events, this.customers]
      .some((list) => list.some((x) => x.id === id)) ||
      this.installerKeys.some((k) => k.key_id === id) || this.apiKeys.some((k) => k.id === id) ||
      [...this.machines.values()].some((list) => list.some((m) => m.id === id));
    let id;
    do {
      this.counter += 1;
      id = `${prefix}${this.counter}`;
    } while (taken(id));
    return id;
  }

  // --- customers

  customer(id) {
    const c = this.customers.find((x) => x.id === id);
    if (!c) throw notFound('Customer', id);
    return c;
  }

  listCustomers() {
    return this.customers.map(({ id, name }) => ({ id, name }));
  }

  onboard(input) {
    const id = input.customer_id || this.nextId('c-new-');
    if (this.customers.some((c) => c.id === id)) {
      throw new ServiceError(`Customer ${id} is already onboarded`, 'Conflict');
    }
    const onboarding = {
      customer_id: id,
      customer_name: input.customer_name,
      status: 'WAITING',
      status_details: 'Waiting for the first installer to report',
      logs_encryption: input.logs_encryption ?? null,
      logs_region: input.logs_region ?? null,
    };
    this.customers.push({ id, name: input.customer_name, onboarding });
    this.machines.set(id, []);
    return onboarding;
  }

  // --- machines

  machineList(customerId) {
    this.customer(customerId);
    return this.machines.get(customerId);
  }

  machine(customerId, id) {
    const m = this.machineList(customerId).find((x) => x.id === id);
    if (!m) throw notFound('Machine', id);
    return m;
  }

  machinesBatch({ customer_id: customerId, limit, continuation_token: token }) {
    const list = this.machineList(customerId);
    if (limit < 1) throw new ServiceError('limit must be at least 1', 'BadRequest');
    const size = Math.min(limit, PAGE_LIMIT);
    const offset = token == null ? 0 : decodeToken(token, customerId);
    const end = offset + size;
    return {
      machines: list.slice(offset, end),
      continuation_token: end < list.length ? encodeToken(customerId, end) : null,
    };
  }

  createMachine(input) {
    const list = this.machineList(input.customer_id);
    const id = input.id || this.nextId('m-new-');
    if (list.some((m) => m.id === id)) throw new ServiceError(`Machine ${id} already exists`, 'Conflict');
    const now = nowText();
    const machine = assignInput({ id, access: { ssm_machine_id: '' } }, input);
    Object.assign(machine, { id, created_at: now, updated_at: now, added_dynamically: false });
    list.push(machine);
    return machine;
  }

  updateMachine(input) {
    const machine = this.machine(input.customer_id, input.id);
    return assignInput(machine, input, ['id', 'customer_id']);
  }

  deleteMachine(customerId, id) {
    const list = this.machineList(customerId);
    const at = list.findIndex((m) => m.id === id);
    if (at < 0) throw notFound('Machine', id);
    list.splice(at, 1);
    return true;
  }

  // --- plans, pipelines, notification groups: one pattern, three collections

  find(collection, kind, customerId, id) {
    this.customer(customerId);
    const item = this[collection].find((x) => x.id === id && x.customer_id === customerId);
    if (!item) throw notFound(kind, id);
    return item;
  }

  list(collection, customerId) {
    this.customer(customerId);
    return this[collection].filter((x) => x.customer_id === customerId);
  }

  create(collection, prefix, input, defaults = {}) {
    this.customer(input.customer_id);
    const now = nowText();
    const item = assignInput({ ...defaults }, input);
    Object.assign(item, { id: this.nextId(prefix), created_at: now, updated_at: now });
    this[collection].push(withWindowLengths(collection, item));
    return item;
  }

  update(collection, kind, input) {
    const item = this.find(collection, kind, input.customer_id, input.id);
    assignInput(item, input, ['id', 'customer_id']);
    item.updated_at = nowText();
    return withWindowLengths(collection, item);
  }

  remove(collection, kind, customerId, id) {
    const item = this.find(collection, kind, customerId, id);
    this[collection].splice(this[collection].indexOf(item), 1);
    return true;
  }

  movePlanToPipeline(input) {
    const plan = this.find('plans', 'Plan', input.customer_id, input.plan_id);
    const pipeline = this.find('pipelines', 'Pipeline', input.customer_id, input.pipeline_id);
    pipeline.steps = pipeline.steps || [];
    const at = input.step ?? pipeline.steps.length;
    if (at < 0 || at > pipeline.steps.length) {
      throw new ServiceError(`Pipeline ${pipeline.id} has no step ${at}`, 'BadRequest');
    }
    if (at === pipeline.steps.length) pipeline.steps.push({ description: input.stage || null, plans: [] });
    const { id, name, machines, parallel, machines_tag, dry_run, description, window_length } = plan;
    const entry = { id, name, machines, parallel, machines_tag, dry_run, description, window_length };
    pipeline.steps[at].plans = [...(pipeline.steps[at].plans || []), entry];
    pipeline.plans = [...(pipeline.plans || []),
      { ...entry, patch_delay: input.patch_delay ?? null, stage: input.stage ?? null }];
    pipeline.updated_at = nowText();
    this.plans.splice(this.plans.indexOf(plan), 1);
    return pipeline;
  }

  // --- events

  addEvent(e) {
    const { report, hook_outputs: hooks, host_hook_outputs: hostHooks, update_logs: logs, ...event } = e;
    event.hash = event.hash || crypto.createHash('sha256').update(event.id).digest('hex').slice(0, 16);
    this.events.push(event);
    if (report) this.reports.set(event.id, report);
    if (hooks) this.hookOutputs.set(event.id, hooks);
    if (hostHooks) this.hostHookOutputs.set(event.id, hostHooks);
    if (logs) this.logsByEvent.set(event.id, logs);
    return event;
  }

  event(customerId, id) {
    return this.find('events', 'Event', customerId, id);
  }

  // The event as the service answers it: its pipeline steps carry the
  // step events themselves.
  eventView(event) {
    const view = { ...event };
    if (event.pipeline_steps) {
      view.pipeline_steps = event.pipeline_steps.map((ids) => ({
        events: ids.map((id) => this.events.find((x) => x.id === id)).filter(Boolean)
          .map(({ pipeline_steps: _, ...stepEvent }) => stepEvent),
      }));
    }
    return view;
  }

  eventsInRange(customerIds, start, end, status) {
    const from = parseTime(start, 'start_date');
    const to = parseTime(end, 'end_date');
    return this.events.filter((e) => {
      const at = Date.parse(e.window_start_time);
      return customerIds.includes(e.customer_id) && at >= from && at <= to &&
        (status == null || e.patching_status === status);
    }).sort((a, b) => Date.parse(a.window_start_time) - Date.parse(b.window_start_time));
  }

  newEvent(customerId, fields) {
    const now = nowText();
    const start = new Date(Date.now() + 60_000).toISOString().replace(/\.\d{3}Z$/, 'Z');
    return this.addEvent({
      id: this.nextId('ev-new-'),
      customer_id: customerId,
      window_start_time: start,
      window_end_time: new Date(Date.parse(start) + 3 * 3600_000).toISOString().replace(/\.\d{3}Z$/, 'Z'),
      time_zone: 'UTC',
      patching_status: 'SCHEDULED',
      run_immediately: true,
      created_at: now,
      updated_at: now,
      ...fields,
    });
  }

  eventFromPlan(customerId, plan, extra = {}) {
    return this.newEvent(customerId, {
      plan_id: plan.id,
      name: plan.name ?? null,
      machines: (plan.machines || []).map((m, i) => ({ id: m.id, status: 'PENDING', order: m.order ?? i + 1 })),
      ...extra,
    });
  }

  forceRunPlan(customerId, id) {
    return this.eventFromPlan(customerId, this.find('plans', 'Plan', customerId, id), { patching_status: 'IN_PROGRESS' });
  }

  forceRunPipeline(customerId, id) {
    const pipeline = this.find('pipelines', 'Pipeline', customerId, id);
    const first = (pipeline.steps || [])[0];
    if (!first || !(first.plans || []).length) {
      throw new ServiceError(`Pipeline ${id} has no plan to run`, 'BadRequest');
    }
    return first.plans.map((plan) => this.eventFromPlan(customerId, plan, {
      pipeline_id: pipeline.id, pipeline_step_id: 'step-0', patching_status: 'IN_PROGRESS',
    }));
  }

  deleteEvent(customerId, id) {
    return this.remove('events', 'Event', customerId, id);
  }

  eventScan(customerId, id) {
    const event = this.event(customerId, id);
    const scan = this.newEvent(customerId, {
      plan_id: event.plan_id ?? null,
      name: `${event.name || event.id} (scan)`,
      dry_run: true,
      machines: (event.machines || []).map(({ id: machineId, order }) => ({ id: machineId, order, status: 'PENDING' })),
    });
    event.scan_event_id = scan.id;
    return scan;
  }

  approveEvent(customerId, id) {
    const event = this.event(customerId, id);
    if (event.patching_status !== 'WAITING_FOR_APPROVAL') {
      throw new ServiceError(`Event ${id} is not waiting for approval (status ${event.patching_status})`, 'BadRequest');
    }
    event.patching_status = 'SCHEDULED';
    event.updated_at = nowText();
    return event;
  }

  partialPatch(input) {
    const event = this.event(input.customer_id, input.event_id);
    if (!['FINISHED', 'FAILED'].includes(event.patching_status)) {
      throw new ServiceError(`Event ${event.id} has not finished (status ${event.patching_status})`, 'BadRequest');
    }
    const known = new Set((event.machines || []).map((m) => m.id));
    const wanted = input.machines ?? (event.machines || []).filter((m) => m.status !== 'SUCCESS').map((m) => m.id);
    const unknown = wanted.filter((m) => !known.has(m));
    if (unknown.length) throw new ServiceError(`Machines not in event ${event.id}: ${unknown.join(', ')}`, 'BadRequest');
    if (!wanted.length) throw new ServiceError(`Event ${event.id} has no machine to patch again`, 'BadRequest');
    const fields = {
      plan_id: event.plan_id ?? null,
      name: `${event.name || event.id} (partial)`,
      machines: wanted.map((id, i) => ({ id, status: 'PENDING', order: i + 1 })),
    };
    if (input.window_start_time) {
      parseTime(input.window_start_time, 'window_start_time');
      fields.window_start_time = input.window_start_time;
    }
    return this.newEvent(input.customer_id, fields);
  }

  changePatchingStatus(input) {
    const event = this.event(input.customer_id, input.event_id);
    event.patching_status = input.patching_status;
    event.updated_at = nowText();
    return event;
  }

  // --- reports, hook outputs, update logs

  eventReport(customerId, id) {
    const event = this.event(customerId, id);
    const report = this.reports.get(id);
    if (!report) throw new ServiceError(`Report of event ${id} is not ready`, 'NotFound');
    const { window_start_time, window_end_time, start_time, end_time, plan_id, patching_status, dry_run } = event;
    return {
      id, customer_id: customerId, window_start_time, window_end_time, start_time, end_time,
      plan_id, patching_status, dry_run: dry_run ?? false, ...report,
    };
  }

  eventScanReport(customerId, id) {
    const event = this.event(customerId, id);
    const scanId = event.dry_run ? event.id : event.scan_event_id;
    if (!scanId) throw new ServiceError(`Event ${id} has no scan event`, 'NotFound');
    return this.eventReport(customerId, scanId);
  }

  generateEventReport(customerId, id) {
    const event = this.event(customerId, id);
    event.report_status = 'GENERATING';
    return true;
  }

  sendReport(customerId, eventIds, email) {
    for (const id of eventIds) this.event(customerId, id);
    if (!eventIds.length) throw new ServiceError('No event given', 'BadRequest');
    this.sentReports.push({ customer_id: customerId, event_ids: eventIds, email: email ?? null });
    return true;
  }

  hookOutput(customerId, eventId, hookName, machineId) {
    this.event(customerId, eventId);
    const outputs = machineId === undefined
      ? this.hookOutputs.get(eventId)
      : (this.hostHookOutputs.get(eventId) || {})[machineId];
    const output = (outputs || {})[hookName];
    if (!output) {
      const where = machineId === undefined ? '' : ` on machine ${machineId}`;
      throw new ServiceError(`Hook output ${hookName} of event ${eventId}${where} not found`, 'NotFound');
    }
    return output;
  }

  updateLogs(customerId, eventId, machineId) {
    this.event(customerId, eventId);
    const logs = (this.logsByEvent.get(eventId) || {})[machineId];
    if (!logs || !logs.length) {
      throw new ServiceError(`Update log of machine ${machineId} in event ${eventId} not found`, 'NotFound');
    }
    return logs.map((log) => ({ machine_id: machineId, event_id: eventId, ...log }));
  }

  // --- installer keys and API keys

  installerKeyList(customerId) {
    this.customer(customerId);
    return this.installerKeys.filter((k) => k.customer_id === customerId);
  }

  generateInstallerKey(customerId) {
    if (this.installerKeyList(customerId).length >= INSTALLER_KEY_LIMIT) {
      throw new ServiceError(`Customer ${customerId} already has ${INSTALLER_KEY_LIMIT} installer keys`, 'LimitExceeded');
    }
    const key = { customer_id: customerId, key_id: this.nextId('ik-new-'), secret: crypto.randomBytes(24).toString('base64url') };
    this.installerKeys.push(key);
    return key;
  }

  deleteInstallerKey(customerId, keyId) {
    const key = this.installerKeyList(customerId).find((k) => k.key_id === keyId);
    if (!key) throw notFound('Installer key', keyId);
    this.installerKeys.splice(this.installerKeys.indexOf(key), 1);
    return true;
  }

  createApiKey(input) {
    this.customer(input.customer_id);
    if (!input.name) throw new ServiceError('An API key needs a name', 'BadRequest');
    const key = {
      id: this.nextId('key-'),
      secret: `sbx-${crypto.randomBytes(18).toString('hex')}`,
      expires_at: input.expires_at || new Date(Date.now() + 365 * 86400_000).toISOString().replace(/\.\d{3}Z$/, 'Z'),
      name: input.name,
      customer_id: input.customer_id,
    };
    this.apiKeys.push(key);
    return key;
  }

  acceptsKey(key) {
    return this.apiKeys.some((k) => k.secret === key && Date.parse(k.expires_at) > Date.now());
  }
}

// Continuation tokens are opaque to the caller: the customer and the offset
// of the next page.
function encodeToken(customerId, offset) {
  return Buffer.from(JSON.stringify({ c: customerId, o: offset })).toString('base64url');
}

function decodeToken(token, customerId) {
  try {
    const { c, o } = JSON.parse(Buffer.from(token, 'base64url').toString('utf8'));
    if (c === customerId && Number.isInteger(o) && o >= 0) return o;
  } catch {
    // falls through to the error below
  }
  throw new ServiceError('Invalid continuation token', 'BadRequest');
}

module.exports = { State, PAGE_LIMIT, INSTALLER_KEY_LIMIT };
