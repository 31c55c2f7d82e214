#pragma once
// Field tables of the settings records: one entry per key, in writing order,
// driving the writer, the reader and the old-text readers alike so the three
// cannot drift apart. Internal to the data layer.
#include <span>
#include <string>
#include <string_view>

#include "data/data_utils.h"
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
void ReadFields(const TDataUtils& utils, R& record, std::span<const TFieldDef<R>> fields) {
  std::string drive;
  for (const auto& f : fields) {
    switch (f.kind) {
      case TFieldDef<R>::fkBool: utils.SetBool(f.key, record.*f.boolField, f.intDefault != 0); break;
      case TFieldDef<R>::fkInt: utils.SetInt(f.key, record.*f.intField, f.intDefault); break;
      case TFieldDef<R>::fkStr: utils.SetStr(f.key, record.*f.strField, std::string(f.strDefault)); break;
      case TFieldDef<R>::fkDrivePath:
        if (drive.empty()) drive = utils::GetSystemDrive();
        utils.SetStr(f.key, record.*f.strField, drive + std::string(f.strDefault));
        break;
      case TFieldDef<R>::fkDateTime: utils.SetDT(f.key, record.*f.dtField, 0); break;
    }
  }
}

// Old settings files: every listed key is read with 0, False or empty as its default.
template <class R>
void ReadOldFields(const TDataUtils& utils, R& record, std::span<const TFieldDef<R>> fields) {
  for (const auto& f : fields) {
    switch (f.kind) {
      case TFieldDef<R>::fkBool: utils.SetBool(f.key, record.*f.boolField, false); break;
      case TFieldDef<R>::fkInt: utils.SetInt(f.key, record.*f.intField, 0); break;
      case TFieldDef<R>::fkStr:
      case TFieldDef<R>::fkDrivePath: utils.SetStr(f.key, record.*f.strField, std::string()); break;
      case TFieldDef<R>::fkDateTime: utils.SetDT(f.key, record.*f.dtField, 0); break;
    }
  }
}

}  // namespace qb::data::detail
