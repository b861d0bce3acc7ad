#pragma once
// Shared by the settings tests: a scratch directory, small file helpers, a
// flag and an environment double.

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings/store.hpp"
#include "support/temp_dir.hpp"

namespace vl::settings::testing {

// The shared scratch directory, with full paths of files in it as text.
class TempDir : public vl::testing::TempDir {
 public:
  [[nodiscard]] std::string file(const std::string& name) const { return (path() / name).string(); }
};

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline unsigned file_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A string flag as the command line leaves it: given or not, and its text.
struct FakeFlag {
  bool given = false;
  std::string text;
  std::string default_value;

  [[nodiscard]] FlagBinding binding() {
    return FlagBinding{[this] { return given; }, [this] { return given ? text : default_value; }, default_value};
  }
};

// An environment held in a map, so tests never touch the real one.
struct FakeEnv {
  std::map<std::string, std::string> vars;

  [[nodiscard]] Getenv getenv() {
    return [this](const std::string& name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  }
};

}  // namespace vl::settings::testing
