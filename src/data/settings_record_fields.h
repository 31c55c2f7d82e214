#pragma once
// Field tables of the settings records: one entry per key, in writing order,
// driving the writer, the reader and the old-text readers alike so the three
// cannot drift apart. Internal to the data layer.
#include <span>
#include <string>
#include <string_view>
#include <algorithm>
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

// The buffer's key lines by name, for reading many keys from one text: the
// first line of a name wins and names match as the buffer's own look-up
// matches them (case folded), without a scan of the buffer per key.
class TKeyIndex {
 public:
  explicit TKeyIndex(const utils::TStringList& ALines) : lines_(ALines) {
    index_.reserve(static_cast<std::size_t>(ALines.Count()));
    for (int i = 0; i < ALines.Count(); ++i) {
      const std::string& line = ALines[i];
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) index_.emplace_back(platform::FoldCase(std::string_view(line).substr(0, eq)), i);
    }
    // By name, and within a name by line, so the first line comes first.
    std::sort(index_.begin(), index_.end());
  }
  // Empty when the name has no line.
  std::string Value(std::string_view AName) const {
    const std::string key = platform::FoldCase(AName);
    const auto it = std::lower_bound(index_.begin(), index_.end(), key,
                                     [](const auto& entry, const std::string& k) { return entry.first < k; });
    return it == index_.end() || it->first != key ? std::string() : lines_.ValueFromIndex(it->second);
  }

 private:
  const utils::TStringList& lines_;
  std::vector<std::pair<std::string, int>> index_;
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

// Reads every listed key from the buffer; missing or unreadable values give
// the entry's default.
template <class R>
void ReadFields(const TKeyIndex& keys, R& record, std::span<const TFieldDef<R>> fields) {
  std::string drive;
  for (const auto& f : fields) {
    switch (f.kind) {
      case TFieldDef<R>::fkBool: TDataUtils::ReadBool(keys.Value(f.key), record.*f.boolField, f.intDefault != 0); break;
      case TFieldDef<R>::fkInt: TDataUtils::ReadInt(keys.Value(f.key), record.*f.intField, f.intDefault); break;
      case TFieldDef<R>::fkStr: TDataUtils::ReadStr(keys.Value(f.key), record.*f.strField, f.strDefault); break;
      case TFieldDef<R>::fkDrivePath:
        if (drive.empty()) drive = utils::GetSystemDrive();
        TDataUtils::ReadStr(keys.Value(f.key), record.*f.strField, drive + std::string(f.strDefault));
        break;
      case TFieldDef<R>::fkDateTime: TDataUtils::ReadDT(keys.Value(f.key), record.*f.dtField, 0); break;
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
  for (const auto& f : fields) {
    switch (f.kind) {
      case TFieldDef<R>::fkBool: TDataUtils::ReadBool(keys.Value(f.key), record.*f.boolField, false); break;
      case TFieldDef<R>::fkInt: TDataUtils::ReadInt(keys.Value(f.key), record.*f.intField, 0); break;
      case TFieldDef<R>::fkStr:
      case TFieldDef<R>::fkDrivePath: TDataUtils::ReadStr(keys.Value(f.key), record.*f.strField, {}); break;
      case TFieldDef<R>::fkDateTime: TDataUtils::ReadDT(keys.Value(f.key), record.*f.dtField, 0); break;
    }
  }
}

}  // namespace qb::data::detail
