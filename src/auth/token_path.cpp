/*
 * Works out the token file's path from the environment and a configuration hash, by text alone and
 * without touching the file system. The first base directory that is set is joined with the fixed
 * folder and file name, and the result is cleaned element by element on a stack.
 */
#include "auth/token_path.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include "platform/base/env.hpp"

namespace vl::auth {
namespace {

// The user's cache directory, empty when neither variable names one.
std::string user_cache_dir() {
  // A variable that is set but empty counts as unset, so the search goes on to the next one.
  if (std::string xdg = env_or_empty("XDG_CACHE_HOME"); !xdg.empty()) return xdg;
  if (std::string home = env_or_empty("HOME"); !home.empty()) return home + "/.cache";
  return {};
}

std::string temp_dir() {
  std::string tmp = env_or_empty("TMPDIR");
  return tmp.empty() ? std::string("/tmp") : tmp;
}

// Appends the element `part` to the stack of cleaned elements.
void push_element(std::vector<std::string_view>& parts, std::string_view part, bool rooted) {
  if (part.empty() || part == ".") return;
  // At the root there is nothing to climb to, so "/../a" becomes "/a", while "../../a" keeps both
  // of its leading elements.
  if (part == "..") {
    if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!rooted) {
      parts.push_back(part);  // a relative path may climb above its start
    }
    return;
  }
  parts.push_back(part);
}

}  // namespace

std::string clean_path(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes path.size() so that the piece after the last slash is handled too; it may
  // be empty and is then dropped. For "/a//b/../c/" the stack ends as a, c and the result is
  // "/a/c".
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    push_element(parts, path.substr(start, slash - start), rooted);
    start = slash + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) return ".";
  return out;
}

bool is_config_hash(std::string_view hash) {
  auto lower_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  return hash.size() == 32 && std::all_of(hash.begin(), hash.end(), lower_hex);
}

std::string getTokenPath(const std::string& hash) {
  std::string base = user_cache_dir();
  if (base.empty()) base = temp_dir();
  // Cleaning absorbs a trailing slash in the variable: a TMPDIR of "/tmp/" does not leave a double
  // slash in the path.
  return clean_path(base + "/vl-oauth-cli/.token-" + hash);
}

}  // namespace vl::auth
