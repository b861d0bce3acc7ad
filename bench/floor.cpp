// The start-up floor of `version`: a program that loads the libraries the
// command-line program loads (the C++ runtime, the YAML reader, libcurl with
// OpenSSL, cpp-httplib) and prints one line. Whatever `version` takes beyond
// this is the program's own work.
//
// Built with VL_FLOOR_STATIC_RUNTIME (bench_floor_static_runtime), it links
// the C++ runtime statically and leaves out the C++ libraries (the YAML
// reader, cpp-httplib), which Debian ships only shared and which need the
// shared runtime: what the floor would be if the program could link its
// runtime statically.

#include <curl/curl.h>
#include <openssl/evp.h>

#include <cstdio>

#ifndef VL_FLOOR_STATIC_RUNTIME
#include <httplib.h>
#include <yaml-cpp/yaml.h>
#endif

int main() {
  // Taking each library's address keeps it linked without running it.
#ifndef VL_FLOOR_STATIC_RUNTIME
  YAML::Node (*volatile load)(const char*) = &YAML::Load;
  (void)load;
  void (*volatile serve)(httplib::Server*) = [](httplib::Server* s) { s->stop(); };
  (void)serve;
#endif
  CURL* (*volatile easy_init)() = &curl_easy_init;
  (void)easy_init;
  const EVP_MD* (*volatile md)() = &EVP_sha256;
  (void)md;
  std::puts("v0.0.0");
  return 0;
}
