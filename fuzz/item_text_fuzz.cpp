// Item record texts on any text: every kind's reader, the list settings, the
// drawer, destination and request texts and the readers of older versions.
// Whatever a reader makes of a text, the text written from it reads back to
// the same record, so a record that was saved once loses nothing more.
// Links: qb_data
#include "data/data_utils.h"
#include "fuzz_support.h"

namespace {

using namespace qb::data;

template <class R, class Read, class Write>
void Settles(std::string_view text, Read read, Write write) {
  qb::fuzz::RequireSettles<R, true>(text, read, write);
}

template <class R>
void ByKind(TItemType type, std::string_view text) {
  TDataUtils& u = DataUtils();
  Settles<R>(
      text, [&](std::string_view t, R& r) { u.DataTextToPData(type, t, &r); },
      [&](R& r) { return u.PDataToDataText(type, &r); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qb::fuzz::FuzzHost();  // the readers ask the host's locale
  if (size == 0) return 0;
  const std::string_view text = qb::fuzz::Bytes(data + 1, size - 1);
  TDataUtils& u = DataUtils();
  switch (data[0] % 20) {
    case 0: ByKind<TRecUser>(itUser, text); break;
    case 1: ByKind<TRecGroup>(itGroup, text); break;
    case 2: ByKind<TRecCabinet>(itCabinet, text); break;
    case 3: ByKind<TRecTemplate>(itTemplate, text); break;
    case 4: ByKind<TRecNaming>(itNaming, text); break;
    case 5: ByKind<TRecFavorite>(itFavorite, text); break;
    case 6: ByKind<TRecScanJob>(itScanJob, text); break;
    case 7: ByKind<TRecOCRJob>(itOCRJob, text); break;
    case 8: ByKind<TRecConvertJob>(itConvertJob, text); break;
    case 9: ByKind<TRecCustomList>(itCustomList, text); break;
    case 10: ByKind<TRecHL7PID>(itHL7PID, text); break;
    case 11:
      Settles<TRecDataItems>(
          text, [&](std::string_view t, TRecDataItems& r) { u.TextToRecDataItems(itCabinet, t, r); },
          [&](TRecDataItems& r) { return u.RecDataItemsToText(itCabinet, r); });
      break;
    case 12:
      Settles<TRecDrawers>(
          text, [&](std::string_view t, TRecDrawers& r) { u.TextToRecDrawers(t, r, true); },
          [&](TRecDrawers& r) { return u.RecDrawersToText(r); });
      break;
    case 13:
      Settles<TRecDestinations>(
          text, [&](std::string_view t, TRecDestinations& r) { u.TextToRecDestinations(t, r, true); },
          [&](TRecDestinations& r) { return u.RecDestinationsToText(r); });
      break;
    case 14:
      Settles<TRecProcessOptions>(
          text, [&](std::string_view t, TRecProcessOptions& r) { u.TextToRecProcessOptions(t, r, true); },
          [&](TRecProcessOptions& r) { return u.RecProcessOptionsToText(r); });
      break;
    case 15:
      Settles<TRecScanOptions>(
          text, [&](std::string_view t, TRecScanOptions& r) { u.TextToRecScanOptions(t, r, true); },
          [&](TRecScanOptions& r) { return u.RecScanOptionsToText(r, false); });
      break;
    case 16:
      Settles<TRecCabinet>(
          text, [&](std::string_view t, TRecCabinet& r) { u.UserTextToRecCabinet(t, r); },
          [&](TRecCabinet& r) { return u.RecCabinetToUserText(r); });
      break;
    case 17: {
      // Older texts are read once; what they give must then settle in today's form.
      TRecScanJob r{};
      u.OldTextToRecScanJob(text, r);
      ByKind<TRecScanJob>(itScanJob, u.RecScanJobToText(r));
      break;
    }
    case 18: {
      TRecOCRJob r{};
      u.OldTextToRecOCRJob(text, r, (size & 1) != 0);
      ByKind<TRecOCRJob>(itOCRJob, u.RecOCRJobToText(r));
      break;
    }
    default: {
      TRecConvertJob r{};
      u.OldTextToRecConvertJob(text, r, (size & 1) != 0);
      ByKind<TRecConvertJob>(itConvertJob, u.RecConvertJobToText(r));
      break;
    }
  }
  return 0;
}
