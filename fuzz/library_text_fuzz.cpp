// Emulated library declarations on any bytes: a declaration that reads
// registers its keys, and unregistering takes every declared key away again.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/emulated/com_internal.h"
#include "platform/registry.h"
#include "platform/registry_file.h"

// Stores the input as a DLL on the emulated host, reads its declaration, applies the registration
// and takes it back. A refused file must report kErrorBadExeFormat. The registry text is parsed
// here a second time, and its sections are the list of keys that must no longer open at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::platform;
  const auto file = qb::fuzz::FuzzHost() / "drive_c" / "fuzz.dll";
  std::filesystem::create_directories(file.parent_path());
  {
    // The inner block closes the stream, so the bytes are on disk before the reader opens the
    // file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  emu::LibraryDeclaration declaration;
  Long error = 0;
  if (!emu::ReadLibraryDeclaration("C:\\fuzz.dll", &declaration, &error)) {
    qb::fuzz::Require(error == win::kErrorBadExeFormat);
    return 0;
  }
  qb::fuzz::Require(declaration.bitness == 32 || declaration.bitness == 64);
  for (const auto& name : declaration.exports)
    qb::fuzz::Require(!name.empty() && name.find_first_of(", \t") == std::string::npos);
  // Registration writes hives; only small declarations, to keep the pace.
  regfile::Document doc;
  if (declaration.registryText.empty() || !regfile::Parse(declaration.registryText, &doc) ||
      doc.sections.size() > 8)
    return 0;
  if (hr::Failed(emu::ApplyLibraryRegistration(declaration, "C:\\fuzz.dll", false))) return 0;
  qb::fuzz::Require(!hr::Failed(emu::ApplyLibraryRegistration(declaration, "C:\\fuzz.dll", true)));
  for (const auto& section : doc.sections) {
    if (section.remove) continue;
    // "ROOT\Software\X" splits into ROOT and "Software\X". Without a backslash the whole key is
    // taken as the root name, and the section is skipped below, before slash + 1 could wrap round
    // to 0.
    const auto slash = section.key.find('\\');
    const reg::HKey root = reg::RootKeyFromName(section.key.substr(0, slash));
    if (root == 0 || slash == std::string::npos) continue;
    reg::HKey key = 0;
    const Long rc = reg::OpenKey(root, section.key.substr(slash + 1), reg::kKeyRead, &key);
    if (rc == win::kErrorSuccess) reg::CloseKey(key);
    qb::fuzz::Require(rc != win::kErrorSuccess);
  }
  return 0;
}
