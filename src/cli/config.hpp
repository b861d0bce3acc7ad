#pragma once
// The effective settings of one run.

#include <string>

namespace vl::cli {

struct Config {
  std::string ApiHost;
  std::string OAuthDomain;
  std::string OAuthClientID;
  std::string CustomerID;
  std::string APIKey;
};

}  // namespace vl::cli
