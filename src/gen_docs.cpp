// Build-time tool: writes the manual pages and the bash completion script
// made from the command tree. Not installed; the program has no part of it.
//   vl-mendora-gen-docs MAN_DIR COMPLETION_FILE ZSH_COMPLETION_FILE DATE [DATA_DIR]
// DATA_DIR is the share directory the pages are installed under (default
// /usr/share): they name the files installed there.

#include <cstdio>
#include <string>

#include "docs/docs.hpp"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fputs("usage: vl-mendora-gen-docs MAN_DIR COMPLETION_FILE ZSH_COMPLETION_FILE DATE [DATA_DIR]\n", stderr);
    return 2;
  }
  const std::string data_dir = argc == 6 ? argv[5] : vl::docs::kPackageDataDir;
  if (auto written = vl::docs::write_docs(argv[1], argv[2], argv[3], argv[4], data_dir); !written) {
    std::fprintf(stderr, "Error: %s\n", written.error().message().c_str());
    return 1;
  }
  return 0;
}
