/*
 * Builds the whole indented text in memory, then hands it to the output in one write, whose
 * failure is returned with context added.
 */
#include "gqlapi/pretty_print.hpp"

#include "errors/error.hpp"
#include "platform/json/writer.hpp"

namespace vl::gqlapi {

vl::Status PrettyPrint(json::Ref data, vl::Output& out) {
  std::string text;
  json::Writer writer(text, 4);
  json::encode(writer, data);
  text += '\n';
  if (auto written = out.write(text); !written) {
    return fail(errors::WithContext(written.error(), "Failed to pretty-print JSON"));
  }
  return {};
}

}  // namespace vl::gqlapi
