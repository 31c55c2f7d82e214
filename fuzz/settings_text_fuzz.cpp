// The settings records' texts on any text, in today's form and in the forms
// of older versions: whatever a reader makes of a text, the text written
// from it reads and writes back to itself.
// Links: qb_data
#include "data/data_utils.h"
#include "fuzz_support.h"

namespace {

using namespace qb::data;

// The writers may mark the record as written, so only texts are compared.
template <class R, class Read, class Write>
void Settles(std::string_view text, Read read, Write write) {
  qb::fuzz::RequireSettles<R, false>(text, read, write);
}

template <class R, class Read, class OldRead, class Write>
void Kind(bool old, std::string_view text, Read read, OldRead oldRead, Write write) {
  if (!old) {
    Settles<R>(text, read, write);
    return;
  }
  R r{};
  oldRead(text, r);
  Settles<R>(write(r), read, write);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qb::fuzz::FuzzHost();  // the readers ask the host's locale
  if (size == 0) return 0;
  const std::string_view text = qb::fuzz::Bytes(data + 1, size - 1);
  const bool old = (data[0] & 0x80) != 0;
  TDataUtils& u = DataUtils();
  switch (data[0] % 7) {
    case 0:
      Kind<TCOMData>(
          old, text, [&](std::string_view t, TCOMData& r) { u.TextToCOMData(t, r); },
          [&](std::string_view t, TCOMData& r) { u.OldTextToCOMData(t, r); },
          [&](TCOMData& r) { return u.COMDataToText(r); });
      break;
    case 1:
      Kind<TCOMData>(
          old, text, [&](std::string_view t, TCOMData& r) { u.TextToCOMData(t, r); },
          [&](std::string_view t, TCOMData& r) { u.OldTextToGroupCOMData(t, r); },
          [&](TCOMData& r) { return u.COMDataToText(r); });
      break;
    case 2:
      Kind<THUBData>(
          old, text, [&](std::string_view t, THUBData& r) { u.TextToHUBData(t, r); },
          [&](std::string_view t, THUBData& r) { u.OldTextToHUBData(t, r); },
          [&](THUBData& r) { return u.HUBDataToText(r); });
      break;
    case 3:
      Kind<TSAOData>(
          old, text, [&](std::string_view t, TSAOData& r) { u.TextToSAOData(t, r); },
          [&](std::string_view t, TSAOData& r) { u.OldTextToSAOData(t, r); },
          [&](TSAOData& r) { return u.SAODataToText(r); });
      break;
    case 4:
      Kind<TCVTData>(
          old, text, [&](std::string_view t, TCVTData& r) { u.TextToCVTData(t, r); },
          [&](std::string_view t, TCVTData& r) { u.OldTextToCVTData(t, r); },
          [&](TCVTData& r) { return u.CVTDataToText(r); });
      break;
    case 5:
      Kind<TPOLData>(
          old, text, [&](std::string_view t, TPOLData& r) { u.TextToPOLData(t, r); },
          [&](std::string_view t, TPOLData& r) { u.OldTextToPOLData(t, r); },
          [&](TPOLData& r) { return u.POLDataToText(r); });
      break;
    default:
      Kind<TADMData>(
          old, text, [&](std::string_view t, TADMData& r) { u.TextToADMData(t, r); },
          [&](std::string_view t, TADMData& r) { u.OldTextToADMData(t, r); },
          [&](TADMData& r) { return u.ADMDataToText(r); });
      break;
  }
  return 0;
}
