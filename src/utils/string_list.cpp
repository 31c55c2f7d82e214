#include "utils/string_list.h"

#include <algorithm>

#include "platform/text.h"

namespace qb::utils {

namespace {

bool IsBlankOrControl(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

std::string Quoted(std::string_view item, char quote) {
  std::string out(1, quote);
  for (char c : item) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

}  // namespace

std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter, char quote,
                            bool strict) {
  if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    bool needsQuotes = std::any_of(item.begin(), item.end(), [&](char c) {
      return c == quote || c == delimiter || (!strict && IsBlankOrControl(c));
    });
    if (i > 0) out += delimiter;
    out += needsQuotes ? Quoted(item, quote) : item;
  }
  return out;
}

std::vector<std::string> FromDelimitedText(std::string_view text, char delimiter, char quote,
                                           bool strict) {
  std::vector<std::string> items;
  // Outside strict mode the text ends at a NUL, as a C string does (a NUL is
  // neither a blank to skip nor a character of an item).
  if (!strict) text = text.substr(0, text.find('\0'));
  std::size_t p = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    if (!strict)
      while (p < n && IsBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (text[p] == quote) {
      // Runs to the matching quote; a doubled quote stands for one. An
      // unterminated item takes the rest of the text.
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      std::size_t start = p;
      while (p < n && text[p] != delimiter &&
             (strict || static_cast<unsigned char>(text[p]) > 32))
        ++p;
      item.assign(text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      if (p + 1 == n) items.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return items;
}

TStringList::TStringList(std::initializer_list<std::string> items) : items_(items) {}

TStringList::TStringList(std::vector<std::string> items) : items_(std::move(items)) {}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::operator[](int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string value) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count());
  items_[static_cast<std::size_t>(index)] = std::move(value);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  int c = platform::CompareTextI(a, b);
  if (c != 0 || !caseSensitive_) return c;
  return a.compare(b);
}

bool TStringList::SameString(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? a == b : platform::SameTextI(a, b);
}

int TStringList::Add(std::string value) {
  if (!sorted_) {
    items_.push_back(std::move(value));
    return Count() - 1;
  }
  int index = 0;
  if (Find(value, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError)
      throw EStringListError("String list does not allow duplicates");
  }
  items_.insert(items_.begin() + index, std::move(value));
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  if (&other == this) {
    auto copy = other.items_;
    for (auto& s : copy) Add(std::move(s));
    return;
  }
  for (const auto& s : other.items_) Add(s);
}

void TStringList::Insert(int index, std::string value) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, std::move(value));
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a, Count());
  CheckIndex(b, Count());
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

void TStringList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(from, Count());
  CheckIndex(to, Count());
  std::string value = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(value));
}

int TStringList::IndexOf(std::string_view value) const {
  if (sorted_) {
    int index = 0;
    return Find(value, index) ? index : -1;
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameString(items_[i], value)) return static_cast<int>(i);
  return -1;
}

bool TStringList::Find(std::string_view value, int& index) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), value,
                             [this](const std::string& item, std::string_view v) {
                               return CompareStrings(item, v) < 0;
                             });
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && CompareStrings(*it, value) == 0;
}

std::string TStringList::Text() const {
  std::string out;
  for (const auto& s : items_) {
    out += s;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n) {
    std::size_t start = p;
    while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
    items_.emplace_back(text.substr(start, p - start));
    if (p < n && text[p] == '\r') ++p;
    if (p < n && text[p] == '\n') ++p;
  }
  if (sorted_) Sort();
}

std::string TStringList::CommaText() const { return ToDelimitedText(items_, ',', '"', false); }

void TStringList::SetCommaText(std::string_view text) {
  items_ = FromDelimitedText(text, ',', '"', false);
  if (sorted_) Sort();
}

std::string TStringList::DelimitedText() const {
  return ToDelimitedText(items_, delimiter_, quoteChar_, strictDelimiter_);
}

void TStringList::SetDelimitedText(std::string_view text) {
  items_ = FromDelimitedText(text, delimiter_, quoteChar_, strictDelimiter_);
  if (sorted_) Sort();
}

std::string TStringList::Name(int index) const {
  const std::string& line = (*this)[index];
  auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  if (index < 0) return {};
  const std::string& line = (*this)[index];
  auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto eq = items_[i].find('=');
    if (eq != std::string::npos && SameString(std::string_view(items_[i]).substr(0, eq), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Value(std::string_view name) const {
  return ValueFromIndex(IndexOfName(name));
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (index < 0) {
    Add(std::move(line));
  } else if (sorted_) {
    Delete(index);
    Add(std::move(line));
  } else {
    items_[static_cast<std::size_t>(index)] = std::move(line);
  }
}

void TStringList::SetSorted(bool on) {
  if (on && !sorted_) Sort();
  sorted_ = on;
}

void TStringList::SetCaseSensitive(bool on) {
  if (on == caseSensitive_) return;
  caseSensitive_ = on;
  if (sorted_) Sort();
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const std::string& a, const std::string& b) {
    return CompareStrings(a, b) < 0;
  });
}

void TStringList::CustomSort(
    const std::function<int(const std::string&, const std::string&)>& compare) {
  std::stable_sort(items_.begin(), items_.end(),
                   [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
}

}  // namespace qb::utils
