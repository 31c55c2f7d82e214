// Shell link files on any bytes; a link that decodes can be encoded again.
#include "fuzz_support.h"
#include "platform/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::platform;
  ShellLink link;
  if (!DecodeShellLink(qb::fuzz::Bytes(data, size), &link)) return 0;
  (void)link.GetPath();
  ShellLink again;
  (void)DecodeShellLink(EncodeShellLink(link), &again);
  return 0;
}
