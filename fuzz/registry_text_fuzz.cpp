// The registry text reader on any text; what it reads writes back and reads
// again to the same document.
#include "fuzz_support.h"
#include "platform/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::platform::regfile;
  const std::string text = DecodeFileBytes(qb::fuzz::Bytes(data, size));
  Document doc;
  std::vector<ParseError> errors;
  Parse(text, &doc, &errors);
  for (const auto& e : errors) qb::fuzz::Require(e.line >= 1);
  Document salvaged;
  Parse(text, &salvaged, nullptr, Header::kOptional);

  // Round trip: sections whose key lines can be written again read back the same.
  Document clean;
  clean.format = Format::kVersion5;
  for (const auto& s : doc.sections)
    if (s.key.find_first_of("\r\n") == std::string::npos) clean.sections.push_back(s);
  Document back;
  std::vector<ParseError> backErrors;
  qb::fuzz::Require(Parse(Write(clean, "\n"), &back, &backErrors));
  qb::fuzz::Require(back.sections.size() == clean.sections.size());
  for (std::size_t i = 0; i < back.sections.size(); ++i) {
    const auto& a = clean.sections[i];
    const auto& b = back.sections[i];
    qb::fuzz::Require(a.key == b.key && a.remove == b.remove);
    if (a.remove) continue;
    qb::fuzz::Require(a.entries.size() == b.entries.size());
    for (std::size_t j = 0; j < a.entries.size(); ++j) {
      const auto& x = a.entries[j];
      const auto& y = b.entries[j];
      qb::fuzz::Require(x.name == y.name && x.remove == y.remove);
      if (!x.remove) qb::fuzz::Require(x.type == y.type && x.data == y.data);
    }
  }
  return 0;
}
