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

// The buffer's key lines, for reading many keys from one text: the first line
// of a name wins and names match as the buffer's own look-up matches them
// (case folded). One pass over the lines per field table, no sort.
class TKeyIndex {
 public:
  explicit TKeyIndex(const utils::TStringList& ALines) : lines_(ALines) {}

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
    for (int i = 0; i < lines_.Count() && open > 0; ++i) {
      const std::string& line = lines_[i];
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string_view name(line.data(), eq);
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
  std::string ValueAt(int line) const { return line < 0 ? std::string() : lines_.ValueFromIndex(line); }

 private:
  static bool IsAsciiName(std::string_view name) {
    for (char c : name)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }
  const utils::TStringList& lines_;
};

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

// Reads every listed key from the buffer; missing or unreadable values give
// the entry's default.
template <class R>
void ReadFields(const TKeyIndex& keys, R& record, std::span<const TFieldDef<R>> fields) {
  std::string drive;
  const std::vector<int> lines = keys.LinesOf(fields);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    switch (f.kind) {
      case TFieldDef<R>::fkBool: TDataUtils::ReadBool(keys.ValueAt(lines[i]), record.*f.boolField, f.intDefault != 0); break;
      case TFieldDef<R>::fkInt: TDataUtils::ReadInt(keys.ValueAt(lines[i]), record.*f.intField, f.intDefault); break;
      case TFieldDef<R>::fkStr: TDataUtils::ReadStr(keys.ValueAt(lines[i]), record.*f.strField, f.strDefault); break;
      case TFieldDef<R>::fkDrivePath:
        if (drive.empty()) drive = utils::GetSystemDrive();
        TDataUtils::ReadStr(keys.ValueAt(lines[i]), record.*f.strField, drive + std::string(f.strDefault));
        break;
      case TFieldDef<R>::fkDateTime: TDataUtils::ReadDT(keys.ValueAt(lines[i]), record.*f.dtField, 0); break;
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
    switch (f.kind) {
      case TFieldDef<R>::fkBool: TDataUtils::ReadBool(keys.ValueAt(lines[i]), record.*f.boolField, false); break;
      case TFieldDef<R>::fkInt: TDataUtils::ReadInt(keys.ValueAt(lines[i]), record.*f.intField, 0); break;
      case TFieldDef<R>::fkStr:
      case TFieldDef<R>::fkDrivePath: TDataUtils::ReadStr(keys.ValueAt(lines[i]), record.*f.strField, {}); break;
      case TFieldDef<R>::fkDateTime: TDataUtils::ReadDT(keys.ValueAt(lines[i]), record.*f.dtField, 0); break;
    }
  }
}

}  // namespace qb::data::detail
