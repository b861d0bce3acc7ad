'use strict';
// The root fields of the schema, each a thin call into the state. graphql-js
// calls them with the field's arguments; a thrown ServiceError becomes an
// entry of the answer's "errors".

function resolvers(state) {
  const byCustomer = (collection) => ({ customer_id: c }) => state.list(collection, c);
  const one = (collection, kind) => ({ customer_id: c, id }) => state.find(collection, kind, c, id);
  const view = (event) => state.eventView(event);

  const query = {
    machinesBatch: ({ input }) => state.machinesBatch(input),
    machine: ({ customer_id: c, id }) => state.machine(c, id),
    plans: byCustomer('plans'),
    plan: one('plans', 'Plan'),
    pipelines: byCustomer('pipelines'),
    pipeline: one('pipelines', 'Pipeline'),
    notificationGroups: byCustomer('notificationGroups'),
    notificationGroup: one('notificationGroups', 'Notification group'),

    event: ({ customer_id: c, event_id: e }) => view(state.event(c, e)),
    events: ({ customer_id: c, start_date: s, end_date: e }) => {
      state.customer(c);
      return state.eventsInRange([c], s, e, null).map(view);
    },
    eventsDashboard: ({ input }) => {
      const all = state.customers.map((c) => c.id);
      const wanted = input.customer_ids && input.customer_ids.length ? input.customer_ids : all;
      wanted.forEach((c) => state.customer(c));
      return state.eventsInRange(wanted, input.start_date, input.end_date, input.status ?? null).map(view);
    },
    eventReport: ({ customer_id: c, event_id: e }) => state.eventReport(c, e),
    eventScanReport: ({ customer_id: c, event_id: e }) => state.eventScanReport(c, e),

    hookOutput: ({ customer_id: c, event_id: e, hook_name: h }) => state.hookOutput(c, e, h),
    hostHookOutput: ({ customer_id: c, event_id: e, hook_name: h, machine_id: m }) => state.hookOutput(c, e, h, m),
    updateLog: ({ customer_id: c, event_id: e, machine_id: m }) => state.updateLogs(c, e, m)[0],
    updateLogsWithPartials: ({ customer_id: c, event_id: e, machine_id: m }) => state.updateLogs(c, e, m),
    updateLogOutput: ({ customer_id: c, event_id: e, machine_id: m }) => ({ output: state.updateLogs(c, e, m)[0].output }),
    updateLogOutputWithPartials: ({ customer_id: c, event_id: e, machine_id: m }) => ({
      output: state.updateLogs(c, e, m).map((log) => log.output).join(''),
    }),

    customers: () => state.listCustomers(),
    checkCustomerOnboarding: ({ customer_id: c }) => state.customer(c).onboarding,
    listInstallerKeys: ({ customer_id: c }) => state.installerKeyList(c),
  };

  const mutation = {
    createMachine: ({ input }) => state.createMachine(input),
    updateMachine: ({ input }) => state.updateMachine(input),
    deleteMachine: ({ customer_id: c, id }) => state.deleteMachine(c, id),

    createPlan: ({ input }) => state.create('plans', 'plan-', input, { window_length: 0, machines: [] }),
    updatePlan: ({ input }) => state.update('plans', 'Plan', input),
    deletePlan: ({ customer_id: c, id }) => state.remove('plans', 'Plan', c, id),
    forceRunPlan: ({ customer_id: c, id }) => view(state.forceRunPlan(c, id)),

    createPipeline: ({ input }) => state.create('pipelines', 'pipe-', input),
    updatePipeline: ({ input }) => state.update('pipelines', 'Pipeline', input),
    deletePipeline: ({ customer_id: c, id }) => state.remove('pipelines', 'Pipeline', c, id),
    forceRunPipeline: ({ customer_id: c, id }) => state.forceRunPipeline(c, id).map(view),
    movePlanToPipeline: ({ input }) => state.movePlanToPipeline(input),

    createNotificationGroup: ({ input }) => state.create('notificationGroups', 'ng-', input),
    updateNotificationGroup: ({ input }) => state.update('notificationGroups', 'Notification group', input),
    deleteNotificationGroup: ({ customer_id: c, id }) => state.remove('notificationGroups', 'Notification group', c, id),

    deleteEvent: ({ customer_id: c, event_id: e }) => state.deleteEvent(c, e),
    eventScan: ({ customer_id: c, event_id: e }) => view(state.eventScan(c, e)),
    approveEvent: ({ customer_id: c, event_id: e }) => view(state.approveEvent(c, e)),
    partialPatch: ({ input }) => view(state.partialPatch(input)),
    changePatchingStatus: ({ input }) => view(state.changePatchingStatus(input)),

    generateEventReport: ({ customer_id: c, event_id: e }) => state.generateEventReport(c, e),
    sendPdfReport: ({ input }) => state.sendReport(input.customer_id, [input.event_id], input.email),
    sendBundlePdfReport: ({ input }) => state.sendReport(input.customer_id, input.event_ids, input.email),

    onboardCustomer: ({ input }) => state.onboard(input),
    generateInstallerKey: ({ customer_id: c }) => state.generateInstallerKey(c),
    deleteInstallerKey: ({ customer_id: c, key_id: k }) => state.deleteInstallerKey(c, k),
    createAPIKey: ({ input }) => state.createApiKey(input),
  };

  return { query, mutation };
}

module.exports = { resolvers };
