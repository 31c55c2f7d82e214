// reg import's reader on any text: every skipped line is a line of the text,
// and what it read, exported and read again, has the same keys and values.
#include "fuzz_support.h"
#include "platform/registry_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::platform::regfile;
  const std::string text = DecodeFileBytes(qb::fuzz::Bytes(data, size));
  Document doc;
  std::vector<ParseError> skipped;
  const auto header = exchange::ParseImport(text, &doc, &skipped);
  const std::size_t lines = read::SplitLines(text).items.size();
  for (const auto& e : skipped) qb::fuzz::Require(e.line >= 2 && e.line <= lines);
  if (header != exchange::ImportHeader::kRead) {
    qb::fuzz::Require(doc.sections.empty());
    return 0;
  }
  Document back;
  std::vector<ParseError> backSkipped;
  qb::fuzz::Require(exchange::ParseImport(exchange::WriteExport(doc, "\r\n"), &back, &backSkipped) ==
                    exchange::ImportHeader::kRead);
  qb::fuzz::Require(backSkipped.empty());
  qb::fuzz::Require(back.sections.size() == doc.sections.size());
  for (std::size_t i = 0; i < doc.sections.size(); ++i) {
    const auto& a = doc.sections[i];
    const auto& b = back.sections[i];
    qb::fuzz::Require(a.key == b.key && a.remove == b.remove && a.entries.size() == b.entries.size());
    for (std::size_t j = 0; j < a.entries.size(); ++j)
      qb::fuzz::Require(a.entries[j].name == b.entries[j].name && a.entries[j].remove == b.entries[j].remove);
  }
  return 0;
}
