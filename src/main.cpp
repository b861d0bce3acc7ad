#include <cstdio>

#include "config/build_info.hpp"

int main() {
  std::puts(vl::config::Version);
  return 0;
}
