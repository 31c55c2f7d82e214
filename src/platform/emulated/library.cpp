// Libraries on the emulated host: text declarations of what a DLL exports and
// registers (format in library.h).
#include "platform/emulated/host.h"
#include "platform/library.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/emulated/com_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

// Stands in for loading DLLs by reading a text file that lists a library's bitness, exports and
// registry entries; no machine code is run. LoadLibrary resolves a name to a path, parses the
// declaration there and keeps it in a table under a new handle, which the other module calls look
// up. CallLibraryEntryPoint turns the two registration entry points into registry edits: the
// module's path is put into the declared text, which is then parsed and applied or taken back. The
// table is shared by all threads under one mutex and emptied when the host is reset.
constexpr std::string_view kModuleToken = "%MODULE%";

struct Module {
  std::string path;    // as resolved, the key's original spelling
  std::string folded;  // ASCII-folded path, the identity of the module
  // Starts at 1 in LoadLibrary; FreeLibrary erases the module when it reaches 0.
  int references = 0;
  emu::LibraryDeclaration declaration;
};

// Guards the module table and the next handle. It is not recursive, so code holding it must not
// call a function here that locks it too.
std::mutex g_mutex;
std::map<HModule, Module> g_modules;
// A host reset clears the table but not this counter, so a handle from before the reset does not
// name the next module loaded.
HModule g_nextModule = 0x10000000;

// Also strips '\r', so declarations with Windows line ends parse like those without. Text of
// blanks only gives an empty string.
std::string Trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

bool HostFileExists(const std::string& windowsPath) {
  struct stat st;
  return ::stat(ToHostPath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExeFolder() {
  std::string exe = ExePath();
  auto slash = exe.find_last_of("\\:");
  if (slash == std::string::npos) return {};
  // A colon is kept and a backslash cut: "C:x.exe" gives "C:", "C:\qb\x.exe" gives "C:\qb".
  // ResolveLibraryPath adds a separator where one is needed.
  return exe.substr(0, exe[slash] == ':' ? slash + 1 : slash);
}

// A string as it stands between quotes in regedit's format.
std::string RegEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Deletes depth first, children before their parent. A missing key comes back as
// kErrorFileNotFound, which the callers accept, since the key is gone either way.
Long DeleteTree(reg::HKey root, const std::string& subKey) {
  reg::HKey key = 0;
  Long rc = reg::OpenKey(root, subKey, reg::kKeyRead, &key);
  if (rc != win::kErrorSuccess) return rc;
  std::vector<std::string> children;
  std::string name;
  // The names are collected before anything is deleted, because deleting while enumerating would
  // shift the indexes and skip keys.
  for (DWord i = 0; reg::EnumKey(key, i, &name) == win::kErrorSuccess; ++i) children.push_back(name);
  reg::CloseKey(key);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    rc = DeleteTree(root, subKey + "\\" + *it);
    if (rc != win::kErrorSuccess && rc != win::kErrorFileNotFound) return rc;
  }
  return reg::DeleteKey(root, subKey);
}

// Also refuses a bare root key, so that a declaration cannot make DeleteTree run over a whole
// root.
bool SplitRoot(const std::string& fullKey, reg::HKey* root, std::string* subKey) {
  std::string rootName;
  regfile::SplitKeyName(fullKey, &rootName, subKey);
  *root = reg::RootKeyFromName(rootName);
  return *root != 0 && !subKey->empty();
}

// Applies the sections in file order and stops at the first failure; what earlier sections wrote
// stays.
HResult Register(const regfile::Document& doc) {
  for (const auto& section : doc.sections) {
    reg::HKey root = 0;
    std::string subKey;
    if (!SplitRoot(section.key, &root, &subKey)) return hr::kEFail;
    if (section.remove) {
      Long rc = DeleteTree(root, subKey);
      if (rc != win::kErrorSuccess && rc != win::kErrorFileNotFound) return hr::FromWin32(rc);
      continue;
    }
    reg::HKey key = 0;
    Long rc = reg::CreateKey(root, subKey, reg::kKeyWrite | reg::kKeyQueryValue, &key);
    if (rc != win::kErrorSuccess) return hr::FromWin32(rc);
    for (const auto& entry : section.entries) {
      if (entry.remove) {
        rc = reg::DeleteValue(key, entry.name);
        // A value that is not there already counts as deleted.
        if (rc == win::kErrorFileNotFound) rc = win::kErrorSuccess;
      } else {
        rc = reg::SetValue(key, entry.name, entry.type, entry.data.data(), static_cast<DWord>(entry.data.size()));
      }
      // Leaves only the inner loop, so the key is closed below before the error is returned.
      if (rc != win::kErrorSuccess) break;
    }
    reg::CloseKey(key);
    if (rc != win::kErrorSuccess) return hr::FromWin32(rc);
  }
  return hr::kSOk;
}

// Deletes the keys that registration creates, with everything under them, including subkeys the
// declaration does not mention. Sections that remove a key are passed over: what they deleted is
// not brought back.
HResult Unregister(const regfile::Document& doc) {
  std::vector<std::string> keys;
  for (const auto& section : doc.sections)
    if (!section.remove) keys.push_back(section.key);
  std::set<std::string> removed;
  for (const auto& key : keys) {
    const std::string folded = FoldCase(key);
    bool hasDeclaredParent = false;
    for (const auto& other : keys) {
      // The added backslash limits the match to real subkeys: with K declared, K\Sub is skipped
      // because deleting K takes it along, while K2 is still handled by itself.
      std::string otherFolded = FoldCase(other) + "\\";
      if (folded.size() > otherFolded.size() && folded.compare(0, otherFolded.size(), otherFolded) == 0) {
        hasDeclaredParent = true;
        break;
      }
    }
    if (hasDeclaredParent || !removed.insert(folded).second) continue;
    reg::HKey root = 0;
    std::string subKey;
    if (!SplitRoot(key, &root, &subKey)) return hr::kEFail;
    Long rc = DeleteTree(root, subKey);
    if (rc != win::kErrorSuccess && rc != win::kErrorFileNotFound) return hr::FromWin32(rc);
  }
  return hr::kSOk;
}

}  // namespace

namespace emu {

// The comparison is exact, case included.
bool LibraryDeclaration::Exports(std::string_view entryPoint) const {
  for (const auto& name : exports)
    if (name == entryPoint) return true;
  return false;
}

// A name with a separator or colon is taken as it is, without a search. A bare name goes to the
// first folder that has the file, the program's own before the Windows ones, and comes back
// unchanged when none does.
std::string ResolveLibraryPath(std::string_view fileName) {
  std::string name(fileName);
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  for (const std::string& folder : {ExeFolder(), std::string("C:\\Windows\\System32"), std::string("C:\\Windows")}) {
    if (folder.empty()) continue;
    std::string full = folder + (folder.back() == '\\' || folder.back() == ':' ? "" : "\\") + name;
    if (HostFileExists(full)) return full;
  }
  return name;
}

// The output is written only on success. After the file is read, the error is preset to
// kErrorBadExeFormat, so each plain "return false" below reports a malformed declaration.
bool ReadLibraryDeclaration(std::string_view windowsPath, LibraryDeclaration* declaration, Long* error) {
  std::string bytes;
  if (!HostFileExists(std::string(windowsPath)) || !ReadWholeFile(ToHostPath(windowsPath), &bytes)) {
    *error = win::kErrorModNotFound;
    return false;
  }
  *error = win::kErrorBadExeFormat;
  const std::string text = regfile::DecodeFileBytes(bytes);
  LibraryDeclaration result;
  bool first = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
    const std::size_t lineStart = pos;
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line == regfile::kHeader || line == regfile::kHeader4) {
      // The bitness line must come before the registry part.
      if (first) return false;
      // The rest is kept verbatim from the header line on, for regfile::Parse to read once the
      // module path is filled in.
      result.registryText = text.substr(lineStart);
      break;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string name = AsciiLower(Trim(std::string_view(line).substr(0, colon)));
    const std::string value = Trim(std::string_view(line).substr(colon + 1));
    if (first) {
      if (name != "emulatedlibrary" || (value != "32" && value != "64")) return false;
      result.bitness = value == "32" ? 32 : 64;
      first = false;
    } else if (name == "exports") {
      std::string item;
      // The extra comma flushes the last item: "A, B" pushes A at its comma, skips the blank
      // because the item is empty, and pushes B at the added comma. Repeated exports lines add up.
      for (char c : value + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
          if (!item.empty()) result.exports.push_back(item);
          item.clear();
        } else {
          item.push_back(c);
        }
      }
    } else if (name == "serves") {
      result.serves = value;
    }
    // Other fields are left to later versions of the format.
  }
  // Nothing but blank lines and comments: there was no bitness line.
  if (first) return false;
  *declaration = std::move(result);
  *error = win::kErrorSuccess;
  return true;
}

HResult ApplyLibraryRegistration(const LibraryDeclaration& declaration, std::string_view modulePath,
                                 bool unregister) {
  std::string text = declaration.registryText;
  if (text.empty()) return hr::kSOk;
  // Escaped because the text is parsed after the replacement, where a single backslash in a quoted
  // string would start an escape: C:\a.dll goes in as C:\\a.dll.
  const std::string module = RegEscape(modulePath);
  // The search resumes behind the inserted path, so a path that itself contains the token cannot
  // loop forever.
  for (auto at = text.find(kModuleToken); at != std::string::npos; at = text.find(kModuleToken, at + module.size()))
    text.replace(at, kModuleToken.size(), module);
  regfile::Document doc;
  if (!regfile::Parse(text, &doc)) return hr::kEFail;
  return unregister ? Unregister(doc) : Register(doc);
}

std::string LibraryServes(HModule module) {
  std::lock_guard lock(g_mutex);
  auto it = g_modules.find(module);
  return it == g_modules.end() ? std::string() : it->second.declaration.serves;
}

}  // namespace emu

HModule LoadLibrary(std::string_view fileName) {
  static std::once_flag hook;
  std::call_once(hook, [] {
    // Modules belong to the host they were loaded from.
    emu::OnHostReset([] {
      std::lock_guard lock(g_mutex);
      // Drops modules whatever their reference count; their old handles are then unknown to the
      // calls below.
      g_modules.clear();
    });
  });
  const std::string path = emu::ResolveLibraryPath(fileName);
  const std::string folded = AsciiLower(path);
  {
    std::lock_guard lock(g_mutex);
    for (auto& [handle, module] : g_modules) {
      // Identity is the folded path, so C:\A.DLL and c:\a.dll share one handle, and each load
      // needs its own FreeLibrary.
      if (module.folded == folded) {
        ++module.references;
        SetLastError(0);
        return handle;
      }
    }
  }
  emu::LibraryDeclaration declaration;
  Long error = 0;
  if (!emu::ReadLibraryDeclaration(path, &declaration, &error)) {
    SetLastError(static_cast<DWord>(error));
    return 0;
  }
  // ReadLibraryDeclaration accepts both bitnesses; loading takes 64-bit libraries only, so a valid
  // 32-bit declaration fails here.
  if (declaration.bitness != 64) {
    SetLastError(static_cast<DWord>(win::kErrorBadExeFormat));
    return 0;
  }
  std::lock_guard lock(g_mutex);
  HModule handle = g_nextModule;
  g_nextModule += 0x10000;
  g_modules[handle] = Module{path, folded, 1, std::move(declaration)};
  SetLastError(0);
  return handle;
}

bool FreeLibrary(HModule module) {
  std::lock_guard lock(g_mutex);
  auto it = g_modules.find(module);
  if (it == g_modules.end()) {
    SetLastError(static_cast<DWord>(win::kErrorInvalidHandle));
    return false;
  }
  if (--it->second.references == 0) g_modules.erase(it);
  return true;
}

bool LibraryExports(HModule module, std::string_view entryPoint) {
  std::lock_guard lock(g_mutex);
  auto it = g_modules.find(module);
  if (it == g_modules.end()) {
    SetLastError(static_cast<DWord>(win::kErrorInvalidHandle));
    return false;
  }
  if (!it->second.declaration.Exports(entryPoint)) {
    SetLastError(static_cast<DWord>(win::kErrorProcNotFound));
    return false;
  }
  return true;
}

// Returns null even for a declared export, as there is no code to point to. LibraryExports sets
// the error for an unknown handle or name; this line sets it for the remaining case.
LibraryProc LibraryProcAddress(HModule module, std::string_view entryPoint) {
  if (LibraryExports(module, entryPoint)) SetLastError(static_cast<DWord>(win::kErrorProcNotFound));
  return nullptr;
}

std::string LibraryFileName(HModule module) {
  std::lock_guard lock(g_mutex);
  auto it = g_modules.find(module);
  return it == g_modules.end() ? std::string() : it->second.path;
}

HResult CallLibraryEntryPoint(HModule module, std::string_view entryPoint) {
  emu::LibraryDeclaration declaration;
  std::string path;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_modules.find(module);
    if (it == g_modules.end()) return hr::FromWin32(win::kErrorInvalidHandle);
    if (!it->second.declaration.Exports(entryPoint)) return hr::FromWin32(win::kErrorProcNotFound);
    // Copied so that the registry work runs without the mutex, and a FreeLibrary or host reset
    // meanwhile cannot take the declaration away.
    declaration = it->second.declaration;
    path = it->second.path;
  }
  if (entryPoint == "DllRegisterServer") return emu::ApplyLibraryRegistration(declaration, path, false);
  if (entryPoint == "DllUnregisterServer") return emu::ApplyLibraryRegistration(declaration, path, true);
  // The other entry points have nothing to do on this host.
  return hr::kSOk;
}


}  // namespace qb::platform
