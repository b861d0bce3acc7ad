#pragma once
// Ends connections of an in-process test server from outside the HTTP
// library: the library offers no way to drop a connection without answering,
// nor to cut idle keep-alive connections when it stops.

namespace vl::testing {

// Shuts down (both directions) the server side of the connection that the
// peer at `remote_port` made to this process's `local_port`. Any answer the
// server writes afterwards is lost, so the peer sees the connection close
// without a reply. Returns whether such a connection was found.
bool close_server_connection(int local_port, int remote_port);

// Shuts down every accepted connection on `local_port` in this process.
void close_server_connections(int local_port);

}  // namespace vl::testing
