#pragma once
// Reading the environment.

#include <cstdlib>
#include <string>

namespace vl {

// The value of an environment variable, empty when it is unset.
inline std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace vl
