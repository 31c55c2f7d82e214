// The XML lists that have no target of their own: a cabinets file, an
// advanced cabinets file, a favorites file, and the record-by-record salvage
// of any damaged XML file. The first byte chooses which: '0' cabinets,
// '1' advanced cabinets, '2' favorites, anything else the salvage.
// Links: qb_organise
#include "data/data_core.h"
#include "fuzz_support.h"
#include "organise/cabinets.h"
#include "organise/favorites.h"
#include "organise/xml_files.h"
#include "utils/damaged_files.h"
#include "utils/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::organise;
  if (size < 1) return 0;
  qb::fuzz::FuzzHost();
  qb::data::SetFileStoreMode(false);
  const std::string_view bytes = qb::fuzz::Bytes(data + 1, size - 1);
  qb::utils::ResetDamagedFiles();
  switch (data[0]) {
    case '0':
    case '1': {
      TCabinets cabinets;
      const std::string file = data[0] == '0' ? cabinets.GetDataFileName(kCabStandard, false)
                                              : cabinets.GetDataFileName(kCabAdvanced, false);
      qb::utils::SaveFileBytes(file, std::string(bytes));
      if (data[0] == '0') cabinets.LoadFromXML(file);
      else cabinets.LoadAdvancedFromXML(false);
      // A file that did not parse is reported and never replaced by the list.
      pugi::xml_document doc;
      const bool whole = xml::Parse(bytes, doc);
      qb::fuzz::Require(whole != qb::utils::IsDamagedFile(file));
      if (!whole) {
        cabinets.SaveToXML(file);
        cabinets.SaveAdvancedCabinets(false);
        std::string after;
        qb::fuzz::Require(qb::utils::LoadFileBytes(file, after) && after == bytes);
      }
      qb::utils::RemoveItem(file, true);
      break;
    }
    case '2': {
      TFavorites favorites(true);
      const std::string windows = "C:\\Fuzz\\Favorites.xml";
      qb::utils::ForceDirectories("C:\\Fuzz");
      qb::utils::SaveFileBytes(windows, std::string(bytes));
      favorites.LoadFromXML(windows);
      for (int i = 0; i < favorites.Count(); ++i) qb::fuzz::Require(!favorites.Items(i)->Name().empty());
      pugi::xml_document doc;
      if (!xml::Parse(bytes, doc)) {
        qb::fuzz::Require(qb::utils::IsDamagedFile(windows));
        favorites.SaveToXML(windows);
        std::string after;
        qb::fuzz::Require(qb::utils::LoadFileBytes(windows, after) && after == bytes);
      }
      qb::utils::RemoveItem(windows, true);
      break;
    }
    default: {
      xml::TSalvage salvage;
      if (xml::Salvage(bytes, salvage)) {
        // What is kept is a whole document that keeps what it holds.
        const std::string text = xml::ToText(salvage.doc);
        pugi::xml_document again;
        qb::fuzz::Require(xml::Parse(text, again));
        int children = 0;
        for (pugi::xml_node n = again.document_element().first_child(); n; n = n.next_sibling())
          children += n.type() == pugi::node_element;
        qb::fuzz::Require(children == salvage.kept);
      }
      break;
    }
  }
  qb::utils::ResetDamagedFiles();
  return 0;
}
