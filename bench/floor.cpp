// The start-up floor of `version`: a program that loads what the command-line
// program loads (the JSON parser's shared library, the C++ runtime, and the
// statically linked YAML reader with its stream set-up) and prints one line.
// Whatever `version` takes beyond this is the program's own work.

#include <cstdio>

#include <simdjson.h>
#include <yaml-cpp/yaml.h>

int main() {
  // Taking each library's address keeps it linked without running it.
  void (*volatile parse)(simdjson::dom::parser*) = [](simdjson::dom::parser* p) { (void)p->parse("{}", 2); };
  YAML::Node (*volatile load)(const char*) = &YAML::Load;
  (void)parse;
  (void)load;
  std::puts("v0.0.0");
  return 0;
}
