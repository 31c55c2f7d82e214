// Emulated local automation servers: their registration and their programs.
#include "platform/emulated/com_servers.h"

#include <cstdio>
#include <fstream>

#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qb::platform::emu {
namespace {

// Sets up emulated local servers as registry entries under HKEY_CLASSES_ROOT plus a small text
// file standing where the program would be. Registering derives the class id from the program
// identifier, writes the file, then the keys that lead from identifier to class id to program
// path. Unregistering follows the stored class id back and removes both halves. The start check
// reads only the file, so it answers for a host path whatever the registry holds.
constexpr std::string_view kDeclaration = "EmulatedServer:";

std::string Trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// A stable class id for a program identifier (FNV-1a over its upper-cased form).
std::string ClassIdOf(std::string_view progId) {
  // A class id needs more bits than one 64-bit hash gives, so two run side by side with start
  // value and multiplier swapped. Unsigned overflow simply wraps. Upper-casing first gives
  // "My.App" and "MY.APP" the same id.
  std::uint64_t a = 1469598103934665603ull;
  std::uint64_t b = 1099511628211ull;
  for (char c : AsciiUpper(progId)) {
    a = (a ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    b = (b ^ static_cast<unsigned char>(c)) * 1469598103934665603ull;
  }
  char text[64];
  // The fixed digits 4 and 8 sit where a GUID keeps its version and variant, so the result is well
  // formed. It has 38 characters with the braces.
  std::snprintf(text, sizeof text, "{%08X-%04X-4%03X-8%03X-%012llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(b >> 52), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return text;
}

bool SetDefault(const std::string& subKey, const std::string& value) {
  reg::HKey key = 0;
  if (reg::CreateKey(reg::kHKeyClassesRoot, subKey, reg::kKeyAllAccess, &key) != win::kErrorSuccess) return false;
  std::string bytes = Utf8ToUtf16LeBytes(value);
  // Registry strings are UTF-16 with a two-byte terminator that counts in the size: "OK" is stored
  // as 6 bytes.
  bytes.append(2, '\0');
  const Long rc = reg::SetValue(key, "", reg::kRegSz, bytes.data(), static_cast<DWord>(bytes.size()));
  reg::CloseKey(key);
  return rc == win::kErrorSuccess;
}

bool ReadDefault(const std::string& subKey, std::string* value) {
  reg::HKey key = 0;
  if (reg::OpenKey(reg::kHKeyClassesRoot, subKey, reg::kKeyRead, &key) != win::kErrorSuccess) return false;
  DWord type = 0;
  std::string data;
  const bool ok = reg::QueryValue(key, "", &type, &data) == win::kErrorSuccess && type == reg::kRegSz;
  reg::CloseKey(key);
  if (!ok) return false;
  *value = Utf16LeBytesToUtf8(data);
  // Cuts the terminator that SetDefault stored; left in, it would end up inside key paths built
  // from the value.
  if (auto nul = value->find('\0'); nul != std::string::npos) value->resize(nul);
  return true;
}

// Deletes a key of HKEY_CLASSES_ROOT with everything below it.
bool DeleteTree(const std::string& subKey) {
  reg::HKey key = 0;
  const Long rc = reg::OpenKey(reg::kHKeyClassesRoot, subKey, reg::kKeyRead, &key);
  // A key that is already gone counts as deleted, so removing twice succeeds.
  if (rc == win::kErrorFileNotFound) return true;
  if (rc != win::kErrorSuccess) return false;
  std::vector<std::string> children;
  std::string name;
  // Names are collected before anything is deleted, because deleting during the enumeration would
  // shift the indexes and skip keys.
  for (DWord i = 0; reg::EnumKey(key, i, &name) == win::kErrorSuccess; ++i) children.push_back(name);
  reg::CloseKey(key);
  for (const auto& child : children)
    if (!DeleteTree(subKey + "\\" + child)) return false;
  const Long deleted = reg::DeleteKey(reg::kHKeyClassesRoot, subKey);
  return deleted == win::kErrorSuccess || deleted == win::kErrorFileNotFound;
}

std::string ProgramPath(std::string_view progId) {
  return std::string(kEmulatedServersDir) + "\\" + std::string(progId) + ".exe";
}

}  // namespace

bool RegisterAutomationServer(std::string_view progId, bool starts, std::string* clsid) {
  // A backslash would split the identifier into nested keys and folders.
  if (Trim(progId).empty() || progId.find('\\') != std::string_view::npos) return false;
  const std::string id = ClassIdOf(progId);
  const std::string program = ProgramPath(progId);
  const std::string declaration = std::string(kDeclaration) + " " + std::string(progId) + "\nStarts: " +
                                  (starts ? "yes" : "no") + "\n";
  // The file comes first, so the keys are not written for a program that could not be created.
  if (!AtomicWriteFile(ToHostPath(program), declaration)) return false;
  if (!SetDefault(std::string(progId) + "\\CLSID", id) ||
      !SetDefault("CLSID\\" + id + "\\LocalServer32", "\"" + program + "\""))
    return false;
  if (clsid) *clsid = id;
  return true;
}

bool UnregisterAutomationServer(std::string_view progId) {
  std::string id;
  bool ok = true;
  if (ReadDefault(std::string(progId) + "\\CLSID", &id) && !id.empty()) ok = DeleteTree("CLSID\\" + id);
  // DeleteTree stands before "&& ok" so that it runs even when removing the class id failed.
  ok = DeleteTree(std::string(progId)) && ok;
  std::error_code ec;
  // Removing a file that does not exist sets no error.
  std::filesystem::remove(ToHostPath(ProgramPath(progId)), ec);
  return ok && !ec;
}

bool ServerProgramStarts(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool declared = false;
  while (std::getline(in, line)) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (!declared) {
      // A real program (or anything else) is not a declaration: it starts.
      if (!SameTextAscii(text.substr(0, kDeclaration.size()), kDeclaration)) return true;
      declared = true;
      continue;
    }
    const auto colon = text.find(':');
    // Only the value "no" stops the program; a missing field or other text lets it start.
    if (colon != std::string::npos && SameTextAscii(Trim(text.substr(0, colon)), "Starts"))
      return !SameTextAscii(Trim(text.substr(colon + 1)), "no");
  }
  return true;
}

}  // namespace qb::platform::emu
