#pragma once
// Durations written for people: "5m0s", "1.5s", "200ms".

#include <chrono>
#include <string>

namespace vl::auth {

std::string duration_text(std::chrono::milliseconds d);

}  // namespace vl::auth
