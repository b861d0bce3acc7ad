// The start-up floor of `version`: a program that loads what the command-line
// program loads (the JSON parser's shared library, the C++ runtime, and the
// statically linked YAML reader with its stream set-up) and prints one line.
// Whatever `version` takes beyond this is the program's own work.
//
// Built with VL_FLOOR_STATIC_RUNTIME (bench_floor_static_runtime), it links
// the C++ runtime statically and leaves the parser out, whose library Debian
// ships only shared and which needs the shared runtime: what the floor
// would be if the program could link its runtime statically.

#include <cstdio>

#ifndef VL_FLOOR_STATIC_RUNTIME
#include <simdjson.h>
#endif
#include <yaml-cpp/yaml.h>

int main() {
  // Taking each library's address keeps it linked without running it.
#ifndef VL_FLOOR_STATIC_RUNTIME
  void (*volatile parse)(simdjson::dom::parser*) = [](simdjson::dom::parser* p) { (void)p->parse("{}", 2); };
  (void)parse;
#endif
  YAML::Node (*volatile load)(const char*) = &YAML::Load;
  (void)load;
  std::puts("v0.0.0");
  return 0;
}
