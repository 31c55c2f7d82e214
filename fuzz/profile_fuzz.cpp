// Profile (INI) files on any bytes, read the way the suite reads them: every
// section, every key, every value; a value written reads back as written.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/profile.h"
#include "utils/string_list.h"

// Writes the input as an INI file on the emulated host and walks it through the profile calls:
// section names first, then each section's keys, then their values. After its keys are read, a
// section may get a key of its own, which must read back unchanged. The section list is fetched
// before these writes, so they don't alter the walk.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::platform;
  const auto host = qb::fuzz::FuzzHost() / "drive_c" / "fuzz.ini";
  std::filesystem::create_directories(host.parent_path());
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string file = "C:\\fuzz.ini";
  std::string sections;
  GetPrivateProfileString(std::nullopt, std::nullopt, "", &sections, 32767, file);
  int reads = 0;
  // Both loops share the limit of 64 key reads.
  for (std::size_t start = 0; start < sections.size() && reads < 64;) {
    auto end = sections.find('\0', start);
    // The last name may lack its terminator: for "a\0b", the second pass sets end to 3 and start
    // to 4, which ends the loop.
    if (end == std::string::npos) end = sections.size();
    const std::string section = sections.substr(start, end - start);
    start = end + 1;
    std::string keys;
    GetPrivateProfileString(section, std::nullopt, "", &keys, 32767, file);
    for (std::size_t k = 0; k < keys.size() && reads < 64;) {
      auto e = keys.find('\0', k);
      if (e == std::string::npos) e = keys.size();
      std::string value;
      GetPrivateProfileString(section, keys.substr(k, e - k), "default", &value, 4096, file);
      // A size of 3 forces longer values through the truncating path.
      GetPrivateProfileString(section, keys.substr(k, e - k), "default", &value, 3, file);
      ++reads;
      k = e + 1;
    }
    if (!section.empty() && section.find_first_of("\r\n]") == std::string::npos &&
        WritePrivateProfileString(section, "FuzzKey", "fuzz value", file)) {
      std::string back;
      GetPrivateProfileString(section, "FuzzKey", "", &back, 4096, file);
      qb::fuzz::Require(back == "fuzz value");
    }
  }
  return 0;
}
