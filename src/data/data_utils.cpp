/*
 * Routes each conversion between a record and its settings text to the converter for the record's
 * kind. Item-list kinds pass through a replaceable formats object, whose built-in version calls
 * back into the same TDataUtils; the settings kinds and the patient record go straight to their
 * own converters. Records travel as TDataPtr, so with the built-in formats a record that does not
 * fit the kind gives an empty text on writing and stays untouched on reading. Callers of DataUtils
 * share one object, and with it one line buffer.
 */
#include "data/data_utils.h"

#include <memory>
#include <mutex>

#include "platform/host.h"
#include "utils/strings.h"

namespace qb::data {

namespace {

// Each item kind's text through its record's own converters.
class TBuiltInItemFormats : public TItemRecordFormats {
 public:
  // Each case names the record type that belongs to the kind, and Write checks it against the type
  // the pointer remembers. itUser with a TRecGroup pointer, for instance, gives an empty text
  // instead of a misread record.
  std::string RecordToText(TDataUtils& u, TItemType type, TDataPtr record) override {
    switch (type) {
      case itUser: return Write<TRecUser>(record, [&](auto& r) { return u.RecUserToText(r); });
      case itGroup: return Write<TRecGroup>(record, [&](auto& r) { return u.RecGroupToText(r); });
      case itCabinet: return Write<TRecCabinet>(record, [&](auto& r) { return u.RecCabinetToText(r); });
      case itTemplate: return Write<TRecTemplate>(record, [&](auto& r) { return u.RecTemplateToText(r); });
      case itNaming: return Write<TRecNaming>(record, [&](auto& r) { return u.RecNamingToText(r); });
      case itFavorite: return Write<TRecFavorite>(record, [&](auto& r) { return u.RecFavoriteToText(r); });
      case itScanJob: return Write<TRecScanJob>(record, [&](auto& r) { return u.RecScanJobToText(r); });
      case itOCRJob: return Write<TRecOCRJob>(record, [&](auto& r) { return u.RecOCRJobToText(r); });
      case itConvertJob:
        return Write<TRecConvertJob>(record, [&](auto& r) { return u.RecConvertJobToText(r); });
      case itCustomList:
        return Write<TRecCustomList>(record, [&](auto& r) { return u.RecCustomListToText(r); });
      default: return {};
    }
  }

  // The last true passed to each reader is AIsNew, so old values in the record do not survive the
  // read.
  void TextToRecord(TDataUtils& u, TItemType type, std::string_view text, TDataPtr record) override {
    switch (type) {
      case itUser: Read<TRecUser>(record, [&](auto& r) { u.TextToRecUser(text, r, true); }); break;
      case itGroup: Read<TRecGroup>(record, [&](auto& r) { u.TextToRecGroup(text, r, true); }); break;
      case itCabinet: Read<TRecCabinet>(record, [&](auto& r) { u.TextToRecCabinet(text, r, true); }); break;
      case itTemplate: Read<TRecTemplate>(record, [&](auto& r) { u.TextToRecTemplate(text, r, true); }); break;
      case itNaming: Read<TRecNaming>(record, [&](auto& r) { u.TextToRecNaming(text, r, true); }); break;
      case itFavorite: Read<TRecFavorite>(record, [&](auto& r) { u.TextToRecFavorite(text, r, true); }); break;
      case itScanJob: Read<TRecScanJob>(record, [&](auto& r) { u.TextToRecScanJob(text, r, true); }); break;
      // The extra false is AIsScan: a text without an EmbedText key reads it as true here, where a
      // profile inside a scan profile would get false.
      case itOCRJob: Read<TRecOCRJob>(record, [&](auto& r) { u.TextToRecOCRJob(text, r, false, true); }); break;
      case itConvertJob:
        Read<TRecConvertJob>(record, [&](auto& r) { u.TextToRecConvertJob(text, r, true); });
        break;
      case itCustomList:
        Read<TRecCustomList>(record, [&](auto& r) { u.TextToRecCustomList(text, r, true); });
        break;
      default: break;
    }
  }

 private:
  // As gives null for a null record as well as for another type, so f runs only on a match. The
  // match is exact: a pointer made from a class derived from R is refused too.
  template <class R, class F>
  static std::string Write(TDataPtr record, F f) {
    R* r = record.As<R>();
    return r ? f(*r) : std::string();
  }
  template <class R, class F>
  static void Read(TDataPtr record, F f) {
    if (R* r = record.As<R>()) f(*r);
  }
};

TBuiltInItemFormats g_builtInFormats;
TItemRecordFormats* g_itemFormats = nullptr;
std::unique_ptr<TDataUtils> g_dataUtils;

}  // namespace

void SetItemRecordFormats(TItemRecordFormats* formats) { g_itemFormats = formats; }
// The choice is looked up on each call, so a newly installed object is used from the next
// conversion on.
TItemRecordFormats& ItemRecordFormats() { return g_itemFormats ? *g_itemFormats : g_builtInFormats; }

std::string TDataUtils::GetDefaultSection(TItemType type) {
  return "[" + std::string(ItemTypeName(type)) + "]";
}

bool TDataUtils::SectionHasText(std::string_view text, TItemType type) const {
  return !utils::Trim(GetSectionText(text, GetDefaultSection(type), false)).empty();
}

void TDataUtils::LoadSection(std::string_view text, TItemType type) {
  SetText(GetSectionText(text, GetDefaultSection(type), false));
}

// The text is copied out before the buffer is cleared; without the clearing, its lines would still
// be there when the next conversion uses the shared buffer.
std::string TDataUtils::TakeText() {
  std::string text = Text();
  Clear();
  return text;
}

// A mismatched record leaves its case by break and ends at the same empty return as a kind without
// text, so the result does not tell the two apart.
std::string TDataUtils::PDataToDataText(TItemType type, TDataPtr data) {
  if (IsItemListType(type)) return PDataToText(type, data);
  switch (type) {
    case itCOMData:
      if (auto* r = data.As<TCOMData>()) return COMDataToText(*r);
      break;
    case itHUBData:
      if (auto* r = data.As<THUBData>()) return HUBDataToText(*r);
      break;
    case itSAOData:
      if (auto* r = data.As<TSAOData>()) return SAODataToText(*r);
      break;
    case itCVTData:
      if (auto* r = data.As<TCVTData>()) return CVTDataToText(*r);
      break;
    case itPOLData:
      if (auto* r = data.As<TPOLData>()) return POLDataToText(*r);
      break;
    case itADMData:
      if (auto* r = data.As<TADMData>()) return ADMDataToText(*r);
      break;
    case itHL7PID:
      if (auto* r = data.As<TRecHL7PID>()) return RecHL7PIDToText(*r);
      break;
    default:  // itNone, itIndexing, itDrawer: no record text of their own
      break;
  }
  return {};
}

void TDataUtils::DataTextToPData(TItemType type, std::string_view text, TDataPtr data) {
  if (IsItemListType(type)) {
    // Formats installed from outside get no null record from here, but checking the record's type
    // against the kind is left to them.
    if (data) ItemRecordFormats().TextToRecord(*this, type, text, data);
    return;
  }
  switch (type) {
    case itCOMData:
      if (auto* r = data.As<TCOMData>()) TextToCOMData(text, *r);
      break;
    case itHUBData:
      if (auto* r = data.As<THUBData>()) TextToHUBData(text, *r);
      break;
    case itSAOData:
      if (auto* r = data.As<TSAOData>()) TextToSAOData(text, *r);
      break;
    case itCVTData:
      if (auto* r = data.As<TCVTData>()) TextToCVTData(text, *r);
      break;
    case itPOLData:
      if (auto* r = data.As<TPOLData>()) TextToPOLData(text, *r);
      break;
    case itADMData:
      if (auto* r = data.As<TADMData>()) TextToADMData(text, *r);
      break;
    case itHL7PID:
      if (auto* r = data.As<TRecHL7PID>()) TextToRecHL7PID(text, *r, true);
      break;
    default:
      break;
  }
}

std::string TDataUtils::PDataToText(TItemType type, TDataPtr data) {
  if (!IsItemListType(type) || !data) return {};
  return ItemRecordFormats().RecordToText(*this, type, data);
}

std::string TDataUtils::PDataToUserText(TItemType type, TDataPtr data) {
  if (type != itCabinet) return {};
  auto* r = data.As<TRecCabinet>();
  return r ? RecCabinetToUserText(*r) : std::string();
}

void TDataUtils::UserTextToPData(TItemType type, std::string_view text, TDataPtr data) {
  if (type != itCabinet) return;
  if (auto* r = data.As<TRecCabinet>()) UserTextToRecCabinet(text, *r);
}

// The reset hook is registered once per process, while the object can be made again after each
// reset. A reference from before a reset dangles, so fetch the object anew instead of keeping it.
// Only the registration is synchronised, not the creation.
TDataUtils& DataUtils() {
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { ResetDataUtils(); }); });
  if (!g_dataUtils) g_dataUtils = std::make_unique<TDataUtils>();
  return *g_dataUtils;
}

void ResetDataUtils() { g_dataUtils.reset(); }

}  // namespace qb::data
