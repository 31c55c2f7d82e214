#pragma once
// Pieces shared by the record texts. Internal to the data layer.
#include <string>
#include <string_view>
#include <vector>

#include "data/data_utils.h"
#include "utils/strings.h"

namespace qb::data {

// A text with a second part: the first part trimmed, two line feeds, the
// second part, the whole trimmed.
std::string JoinTextParts(std::string_view first, std::string_view second);

// Whether the section under the header has any content after trimming.
bool SectionBodyHasText(const TDataUtils& u, std::string_view text, std::string_view header);

// Numbered sections ("[Destination1]", "[Output1]" ...): each section's text
// followed by a line feed, the whole trimmed; nothing for none.
template <class R, class Write>
std::string JoinNumberedSections(const std::vector<R>& items, Write write) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += write(static_cast<int>(i) + 1, items[i]) + "\n";
  return utils::Trim(text);
}

// Reads section n = 1, 2, ... into entry n - 1 up to the first blank one; the
// list ends with exactly the sections found.
template <class R, class Read>
void ReadNumberedSections(const TDataUtils& u, std::string_view text, std::string_view headerStart,
                          std::vector<R>& items, bool isNew, Read read) {
  if (isNew) items.clear();
  std::size_t found = 0;
  for (int n = 1;; ++n) {
    const std::string header = std::string(headerStart) + std::to_string(n) + "]";
    if (!SectionBodyHasText(u, text, header)) break;
    if (items.size() < found + 1) items.resize(found + 1);
    read(n, text, items[found], isNew);
    ++found;
  }
  items.resize(found);
}

}  // namespace qb::data
