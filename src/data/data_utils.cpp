#include "data/data_utils.h"

#include <memory>
#include <mutex>

#include "platform/host.h"
#include "utils/strings.h"

namespace qb::data {

namespace {

TItemRecordFormats* g_itemFormats = nullptr;
std::unique_ptr<TDataUtils> g_dataUtils;

}  // namespace

void SetItemRecordFormats(TItemRecordFormats* formats) { g_itemFormats = formats; }
TItemRecordFormats* ItemRecordFormats() { return g_itemFormats; }

std::string TDataUtils::GetDefaultSection(TItemType type) {
  return "[" + std::string(ItemTypeName(type)) + "]";
}

bool TDataUtils::SectionHasText(std::string_view text, TItemType type) const {
  return !utils::Trim(GetSectionText(text, GetDefaultSection(type), false)).empty();
}

void TDataUtils::LoadSection(std::string_view text, TItemType type) {
  SetText(GetSectionText(text, GetDefaultSection(type), false));
}

std::string TDataUtils::TakeText() {
  std::string text = Text();
  Clear();
  return text;
}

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
    default:  // itNone, itIndexing, itDrawer, itHL7PID: no record text of their own
      break;
  }
  return {};
}

void TDataUtils::DataTextToPData(TItemType type, std::string_view text, TDataPtr data) {
  if (IsItemListType(type)) {
    // Until the item record formats are installed there is nothing to read into.
    if (g_itemFormats != nullptr && data) g_itemFormats->TextToRecord(*this, type, text, data);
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
    default:
      break;
  }
}

std::string TDataUtils::PDataToText(TItemType type, TDataPtr data) {
  if (!IsItemListType(type) || !data) return {};
  // Until the item record formats are installed, item records have no text.
  if (g_itemFormats == nullptr) return {};
  return g_itemFormats->RecordToText(*this, type, data);
}

TDataUtils& DataUtils() {
  static std::once_flag registered;
  std::call_once(registered, [] { platform::OnHostReset([] { ResetDataUtils(); }); });
  if (!g_dataUtils) g_dataUtils = std::make_unique<TDataUtils>();
  return *g_dataUtils;
}

void ResetDataUtils() { g_dataUtils.reset(); }

}  // namespace qb::data
