#pragma once
// The modules' entries turn any escaping exception into an error: none may
// cross into the program.

#include <exception>
#include <string>

#include "platform/base/error.hpp"

namespace vl::net::impl {

template <class Fn>
auto guarded(const char* what, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::exception& e) {
    return vl::fail(std::string(what) + ": " + e.what());
  } catch (...) {
    return vl::fail(std::string(what) + ": unknown failure");
  }
}

}  // namespace vl::net::impl
