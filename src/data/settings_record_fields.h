#pragma once
// Field tables of the settings records: one entry per key, in writing order,
// driving the writer, the reader and the old-text readers alike so the three
// cannot drift apart. Internal to the data layer.
#include <span>
#include <string>
#include <string_view>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/data_utils.h"
#include "platform/text.h"
#include "utils/convert.h"
#include "utils/pathnames.h"

namespace qb::data::detail {

template <class R>
struct TFieldDef {
  enum TKind { fkBool, fkInt, fkStr, fkDrivePath, fkDateTime };
  std::string_view key;
  TKind kind;
  bool R::*boolField = nullptr;
  int R::*intField = nullptr;
  std::string R::*strField = nullptr;
  int intDefault = 0;           // Booleans: 0 or 1
  std::string_view strDefault;  // fkDrivePath: the part after the system drive
  platform::TDateTime R::*dtField = nullptr;  // absent or unreadable: the moment of reading
};

template <class R>
constexpr TFieldDef<R> BoolField(std::string_view key, bool R::*field, bool fallback = false) {
  return {key, TFieldDef<R>::fkBool, field, nullptr, nullptr, fallback ? 1 : 0, {}};
}
template <class R>
constexpr TFieldDef<R> IntField(std::string_view key, int R::*field, int fallback = 0) {
  return {key, TFieldDef<R>::fkInt, nullptr, field, nullptr, fallback, {}};
}
template <class R>
constexpr TFieldDef<R> StrField(std::string_view key, std::string R::*field,
                                std::string_view fallback = {}) {
  return {key, TFieldDef<R>::fkStr, nullptr, nullptr, field, 0, fallback};
}
// A folder on the system drive, e.g. "\My Cabinets"; the drive is taken when read.
template <class R>
constexpr TFieldDef<R> DrivePathField(std::string_view key, std::string R::*field,
                                      std::string_view suffix) {
  return {key, TFieldDef<R>::fkDrivePath, nullptr, nullptr, field, 0, suffix};
}

template <class R>
constexpr TFieldDef<R> DateTimeField(std::string_view key, platform::TDateTime R::*field) {
  return {key, TFieldDef<R>::fkDateTime, nullptr, nullptr, nullptr, 0, {}, field};
}

// The folded keys of a field table, each with the fields it names; made once
// per table and kept for the process by the table's address (the tables are
// constants of static storage).
class TFieldKeys {
 public:
  const std::vector<std::size_t>* Find(const std::string& folded) const {
    const auto it = fields_.find(folded);
    return it == fields_.end() ? nullptr : &it->second;
  }
  // The fields named by the same key as the field (the field among them).
  const std::vector<std::size_t>& SameKey(std::size_t field) const { return *byField_[field]; }
  void Add(std::string_view key, std::size_t field) {
    auto& same = fields_[platform::FoldCase(key)];
    same.push_back(field);
    if (byField_.size() <= field) byField_.resize(field + 1);
    byField_[field] = &same;  // a map's elements stay where they are
  }

 private:
  std::unordered_map<std::string, std::vector<std::size_t>> fields_;
  std::vector<const std::vector<std::size_t>*> byField_;
};

template <class R>
const TFieldKeys& FieldKeysOf(std::span<const TFieldDef<R>> fields) {
  // Asked twice per record read: the last table's keys are kept at hand.
  thread_local const void* lastData = nullptr;
  thread_local std::size_t lastSize = 0;
  thread_local const TFieldKeys* lastKeys = nullptr;
  if (lastKeys && lastData == fields.data() && lastSize == fields.size()) return *lastKeys;
  static std::mutex mutex;
  static std::map<std::pair<const void*, std::size_t>, std::unique_ptr<TFieldKeys>> tables;
  std::lock_guard lock(mutex);
  auto& keys = tables[{fields.data(), fields.size()}];
  if (!keys) {
    keys = std::make_unique<TFieldKeys>();
    for (std::size_t i = 0; i < fields.size(); ++i) keys->Add(fields[i].key, i);
  }
  lastData = fields.data();
  lastSize = fields.size();
  lastKeys = keys.get();
  return *keys;
}

// The key lines of a text, for reading many keys from it: the first line
// of a name wins and names match as a buffer's own look-up matches them
// (case folded). One pass over the lines per field table, no sort. The lines
// are views into the buffer or the text read, which must outlive the index.
class TKeyIndex {
 public:
  // A buffer's lines.
  explicit TKeyIndex(const utils::TStringList& ALines) {
    lines_.reserve(static_cast<std::size_t>(ALines.Count()));
    for (int i = 0; i < ALines.Count(); ++i) lines_.emplace_back(ALines[i]);
  }
  // The lines of a section's body, split as a buffer splits its text (at
  // CR LF, CR or LF), without copying the section into a buffer.
  TKeyIndex(std::string_view AText, std::string_view ASection) {
    utils::TLineSplitter lines(utils::TMyDataUtils::SectionBody(AText, ASection));
    lines_.reserve(48);
    for (std::string_view line; lines.Next(line);) lines_.push_back(line);
  }

  // The line of each field (-1: none).
  template <class R>
  std::vector<int> LinesOf(std::span<const TFieldDef<R>> fields) const {
    const TFieldKeys& keys = FieldKeysOf(fields);
    std::vector<int> at(fields.size(), -1);
    std::string folded;
    // Texts keep the writing order, so the key of the field after the last
    // one found is tried first. Names equal ignoring ASCII case fold equal;
    // any other name is looked up folded.
    std::size_t next = 0;
    // The first line of a name wins: once every field has its line, the
    // rest of the text cannot change the answer.
    std::size_t open = fields.size();
    const int count = static_cast<int>(lines_.size());
    for (int i = 0; i < count && open > 0; ++i) {
      const std::string_view line = lines_[static_cast<std::size_t>(i)];
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view name = line.substr(0, eq);
      const std::vector<std::size_t>* hits = nullptr;
      if (next < fields.size() && platform::SameTextAscii(name, fields[next].key)) {
        hits = &keys.SameKey(next);
      } else {
        if (IsAsciiName(name)) {
          folded.assign(name);
          for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        } else {
          folded = platform::FoldCase(name);
        }
        hits = keys.Find(folded);
      }
      if (!hits) continue;
      for (std::size_t f : *hits)
        if (at[f] < 0) {
          at[f] = i;
          --open;
        }
      next = hits->back() + 1;
    }
    return at;
  }
  // The value of the line (after its first '='); empty for none.
  std::string_view ValueAt(int line) const {
    if (line < 0) return {};
    const std::string_view text = lines_[static_cast<std::size_t>(line)];
    const std::size_t eq = text.find('=');
    return eq == std::string_view::npos ? std::string_view() : text.substr(eq + 1);
  }

 private:
  static bool IsAsciiName(std::string_view name) {
    for (char c : name)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }
  std::vector<std::string_view> lines_;
};

// The readers of TDataUtils on a value seen in place: a string is copied
// once, into its field; numbers are read without a copy.
inline void ReadStrAt(std::string_view AValue, std::string& AItem, std::string_view ADefault) {
  AItem.assign(AValue.empty() ? ADefault : AValue);
}
inline void ReadIntAt(std::string_view AValue, int& AItem, int ADefault) {
  AItem = utils::StrToIntDef(AValue, ADefault);
}
inline void ReadBoolAt(std::string_view AValue, bool& AItem, bool ADefault) {
  if (AValue.size() == 1 && (AValue[0] == '0' || AValue[0] == '1'))
    AItem = AValue[0] == '1';
  else
    TDataUtils::ReadBool(std::string(AValue), AItem, ADefault);
}

template <class R>
void WriteFields(TDataUtils& utils, const R& record, std::span<const TFieldDef<R>> fields) {
  for (const auto& f : fields) {
    switch (f.kind) {
      case TFieldDef<R>::fkBool: utils.AddBool(f.key, record.*f.boolField); break;
      case TFieldDef<R>::fkInt: utils.AddInt(f.key, record.*f.intField); break;
      case TFieldDef<R>::fkStr:
      case TFieldDef<R>::fkDrivePath: utils.AddStr(f.key, record.*f.strField); break;
      case TFieldDef<R>::fkDateTime: utils.AddDT(f.key, record.*f.dtField); break;
    }
  }
}

// The lines WriteFields makes, each added at the end without looking its
// key up first: only for a buffer that holds none of the keys yet (an item
// text just begun), where every lookup would find nothing.
template <class R>
void AppendFields(TDataUtils& utils, const R& record, std::span<const TFieldDef<R>> fields) {
  std::string line;
  for (const auto& f : fields) {
    line.assign(f.key);
    line += '=';
    switch (f.kind) {
      case TFieldDef<R>::fkBool: line += record.*f.boolField ? '1' : '0'; break;
      case TFieldDef<R>::fkInt: line += std::to_string(record.*f.intField); break;
      case TFieldDef<R>::fkStr:
      case TFieldDef<R>::fkDrivePath: line += record.*f.strField; break;
      case TFieldDef<R>::fkDateTime:  // an empty date text adds no line
        utils.AddDT(f.key, record.*f.dtField);
        continue;
    }
    utils.Add(line);
  }
}

// Reads every listed key from the text; missing or unreadable values give
// the entry's default.
template <class R>
void ReadFields(const TKeyIndex& keys, R& record, std::span<const TFieldDef<R>> fields) {
  std::string drive;
  const std::vector<int> lines = keys.LinesOf(fields);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    const std::string_view value = keys.ValueAt(lines[i]);
    switch (f.kind) {
      case TFieldDef<R>::fkBool: ReadBoolAt(value, record.*f.boolField, f.intDefault != 0); break;
      case TFieldDef<R>::fkInt: ReadIntAt(value, record.*f.intField, f.intDefault); break;
      case TFieldDef<R>::fkStr: ReadStrAt(value, record.*f.strField, f.strDefault); break;
      case TFieldDef<R>::fkDrivePath:
        // The system drive is looked up only for a default.
        if (!value.empty()) {
          ReadStrAt(value, record.*f.strField, {});
          break;
        }
        if (drive.empty()) drive = utils::GetSystemDrive();
        ReadStrAt(value, record.*f.strField, drive + std::string(f.strDefault));
        break;
      case TFieldDef<R>::fkDateTime: TDataUtils::ReadDT(std::string(value), record.*f.dtField, 0); break;
    }
  }
}

template <class R>
void ReadFields(const TDataUtils& utils, R& record, std::span<const TFieldDef<R>> fields) {
  ReadFields<R>(TKeyIndex(utils), record, fields);
}

// Old settings files: every listed key is read with 0, False or empty as its default.
template <class R>
void ReadOldFields(const TDataUtils& utils, R& record, std::span<const TFieldDef<R>> fields) {
  const TKeyIndex keys(utils);
  const std::vector<int> lines = keys.LinesOf(fields);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    const std::string_view value = keys.ValueAt(lines[i]);
    switch (f.kind) {
      case TFieldDef<R>::fkBool: ReadBoolAt(value, record.*f.boolField, false); break;
      case TFieldDef<R>::fkInt: ReadIntAt(value, record.*f.intField, 0); break;
      case TFieldDef<R>::fkStr:
      case TFieldDef<R>::fkDrivePath: ReadStrAt(value, record.*f.strField, {}); break;
      case TFieldDef<R>::fkDateTime: TDataUtils::ReadDT(std::string(value), record.*f.dtField, 0); break;
    }
  }
}

}  // namespace qb::data::detail
