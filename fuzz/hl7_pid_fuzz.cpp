// The HL7 PID segment on any text, and a drawer's patient XML file on any
// bytes. A segment written from what was read settles: it reads back to the
// same segment, and its record text to the same record; the XML file goes
// only once its data file is there.
// Links: qb_data
#include <filesystem>
#include <fstream>

#include "data/data_utils.h"
#include "fuzz_support.h"
#include "utils/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::data;
  const auto& host = qb::fuzz::FuzzHost();
  if (size == 0) return 0;
  const std::string_view bytes = qb::fuzz::Bytes(data + 1, size - 1);
  TDataUtils& u = DataUtils();
  if ((data[0] & 1) == 0) {
    // Writing drops white space at a field's end, which can leave a value the
    // reader maps ("M " reads as "M", then as "Male"), and an eight-character
    // birth date is reordered as YYYYMMDD each time it is read; the two can
    // feed each other, but each such round drops two characters of white
    // space, so a few rounds settle any segment.
    std::string segment = u.RecHL7PIDToHL7Value(u.HL7ValueToRecHL7PID(qb::fuzz::AsText(bytes)));
    for (int round = 0; round < 8; ++round) {
      std::string next = u.RecHL7PIDToHL7Value(u.HL7ValueToRecHL7PID(segment));
      if (next == segment) break;
      segment = std::move(next);
    }
    const TRecHL7PID settled = u.HL7ValueToRecHL7PID(segment);
    qb::fuzz::Require(u.RecHL7PIDToHL7Value(settled) == segment);
    // The record text keeps every field.
    TRecHL7PID back{};
    u.TextToRecHL7PID(u.RecHL7PIDToText(settled), back, true);
    qb::fuzz::Require(back == settled);
    return 0;
  }
  const auto folder = host / "drive_c" / "Drawer" / "$QuillboxData$";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "$XLink$.xml", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  u.XLinkXMLFileToQuillboxDataFile("C:\\Drawer");
  const bool xmlLeft = std::filesystem::exists(folder / "$XLink$.xml");
  const bool dataMade = std::filesystem::exists(folder / "$QuillboxData$.txt");
  qb::fuzz::Require(xmlLeft || dataMade);
  if (dataMade) {
    // Read as the suite reads its text files (the encoding by its mark).
    std::string data;
    qb::fuzz::Require(qb::utils::LoadTextFile("C:\\Drawer\\$QuillboxData$\\$QuillboxData$.txt", data));
    qb::fuzz::Require(data.rfind("HL7PID=PID", 0) == 0);
  }
  return 0;
}
