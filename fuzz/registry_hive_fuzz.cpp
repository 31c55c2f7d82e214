// Any bytes as a hive file: the hive either loads whole or is refused, and a
// repair always leaves a hive that loads whole.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/win_types.h"

// Puts the input in place of the local machine hive, checks it, lists its top-level keys if it
// loads, then repairs it and checks again. A refusal must come with a corrupt-registry code and a
// problem text. The repair also runs on a hive that passed the first check, and must succeed there
// too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace reg = qb::platform::reg;
  const auto file = qb::fuzz::FuzzHost() / "registry" / "HKLM.reg";
  std::filesystem::remove_all(file.parent_path());
  std::filesystem::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The file was replaced behind the registry's back; state cached from the previous input must
  // not answer for this one.
  qb::platform::ResetHostCaches();
  std::string problem;
  const auto rc = reg::CheckHive(reg::kHKeyLocalMachine, &problem);
  qb::fuzz::Require(rc == qb::platform::win::kErrorSuccess ||
                    (rc == qb::platform::win::kErrorRegistryCorrupt && !problem.empty()));
  reg::HKey key = 0;
  std::string name;
  if (rc == qb::platform::win::kErrorSuccess &&
      reg::OpenKey(reg::kHKeyLocalMachine, "", reg::kKeyRead, &key) == 0) {
    for (qb::platform::DWord i = 0; reg::EnumKey(key, i, &name) == 0; ++i) {
    }
    reg::CloseKey(key);
  }
  reg::HiveRepair report;
  qb::fuzz::Require(reg::RepairHive(reg::kHKeyLocalMachine, &report) == 0);
  qb::fuzz::Require(reg::CheckHive(reg::kHKeyLocalMachine, nullptr) == 0);
  return 0;
}
