// Build-time tool: writes the manual pages and the bash completion script
// made from the command tree. Not installed; the program has no part of it.
//   vl-mendora-gen-docs MAN_DIR COMPLETION_FILE ZSH_COMPLETION_FILE DATE

#include <cstdio>

#include "docs/docs.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: vl-mendora-gen-docs MAN_DIR COMPLETION_FILE ZSH_COMPLETION_FILE DATE\n", stderr);
    return 2;
  }
  if (auto written = vl::docs::write_docs(argv[1], argv[2], argv[3], argv[4]); !written) {
    std::fprintf(stderr, "Error: %s\n", written.error().message().c_str());
    return 1;
  }
  return 0;
}
