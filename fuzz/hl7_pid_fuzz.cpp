// The HL7 PID segment on any text, and a drawer's patient XML file on any
// bytes. A segment written from what was read reads back to the same
// segment; the XML file goes only once its data file is there.
// Links: qb_data
#include <filesystem>
#include <fstream>

#include "data/data_utils.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::data;
  const auto& host = qb::fuzz::FuzzHost();
  if (size == 0) return 0;
  const std::string_view text = qb::fuzz::Bytes(data + 1, size - 1);
  TDataUtils& u = DataUtils();
  if ((data[0] & 1) == 0) {
    const TRecHL7PID first = u.HL7ValueToRecHL7PID(text);
    const std::string segment = u.RecHL7PIDToHL7Value(first);
    const TRecHL7PID second = u.HL7ValueToRecHL7PID(segment);
    qb::fuzz::Require(u.RecHL7PIDToHL7Value(second) == segment);
    // The record text keeps every field.
    TRecHL7PID third{};
    u.TextToRecHL7PID(u.RecHL7PIDToText(second), third, true);
    qb::fuzz::Require(third == second);
    return 0;
  }
  const auto folder = host / "drive_c" / "Drawer" / "$QuillboxData$";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "$XLink$.xml", std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  u.XLinkXMLFileToQuillboxDataFile("C:\\Drawer");
  const bool xmlLeft = std::filesystem::exists(folder / "$XLink$.xml");
  const bool dataMade = std::filesystem::exists(folder / "$QuillboxData$.txt");
  qb::fuzz::Require(xmlLeft || dataMade);
  if (dataMade) {
    std::ifstream in(folder / "$QuillboxData$.txt", std::ios::binary);
    std::string head(10, '\0');
    in.read(head.data(), 10);
    qb::fuzz::Require(head == "HL7PID=PID");
  }
  return 0;
}
