// Shell link files on any bytes; a link that decodes encodes and decodes again
// to the same fields.
#include "fuzz_support.h"
#include "platform/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::platform;
  ShellLink link;
  if (!DecodeShellLink(qb::fuzz::Bytes(data, size), &link)) return 0;
  ShellLink again;
  qb::fuzz::Require(DecodeShellLink(EncodeShellLink(link), &again));
  qb::fuzz::Require(again.GetPath() == link.GetPath() && again.arguments == link.arguments &&
                    again.description == link.description &&
                    again.workingDirectory == link.workingDirectory);
  return 0;
}
