'use strict';
// Errors of the service's kind: a message and an error class, answered in the
// "errors" list of a GraphQL response.

class ServiceError extends Error {
  constructor(message, errorType) {
    super(message);
    this.errorType = errorType;
  }
}

function notFound(kind, id) {
  return new ServiceError(`${kind} ${id} not found`, 'NotFound');
}

module.exports = { ServiceError, notFound };
