// Late-bound automation on the emulated host: class lookup through
// HKEY_CLASSES_ROOT, emulated servers, variants and errors.
#include "platform/com.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/emulated/com_internal.h"
#include "platform/emulated/com_servers.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

std::mutex g_mutex;

std::map<std::string, emu::ClassFactory>& Classes() {
  static std::map<std::string, emu::ClassFactory> classes;
  return classes;
}

std::map<std::string, emu::LocalServer>& LocalServers() {
  static std::map<std::string, emu::LocalServer> servers;
  return servers;
}

void EnsureServers() {
  static std::once_flag once;
  std::call_once(once, [] {
    emu::RegisterOutlookServer();
    emu::RegisterSecurityManagerClass();
  });
}

// The default value of a key under HKEY_CLASSES_ROOT; nothing when the key
// is missing, an empty text when it has no string default.
bool ReadClassesDefault(const std::string& subKey, std::string* text) {
  reg::HKey key = 0;
  if (reg::OpenKey(reg::kHKeyClassesRoot, subKey, reg::kKeyRead, &key) != win::kErrorSuccess) return false;
  DWord type = 0;
  std::string data;
  text->clear();
  if (reg::QueryValue(key, "", &type, &data) == win::kErrorSuccess &&
      (type == reg::kRegSz || type == reg::kRegExpandSz)) {
    *text = Utf16LeBytesToUtf8(data);
    if (auto nul = text->find('\0'); nul != std::string::npos) text->resize(nul);
  }
  reg::CloseKey(key);
  return true;
}

std::string ClsidFromProgId(std::string_view progId) {
  std::string clsid;
  if (progId.empty() || !ReadClassesDefault(std::string(progId) + "\\CLSID", &clsid) || clsid.empty())
    throw EOleException(hr::kCoEClassString);
  return clsid;
}

const emu::LocalServer* FindLocalServer(const std::string& clsid) {
  EnsureServers();
  std::lock_guard lock(g_mutex);
  auto it = LocalServers().find(AsciiUpper(clsid));
  return it == LocalServers().end() ? nullptr : &it->second;
}

OleObject CreateInproc(const std::string& libraryPath) {
  HModule module = LoadLibrary(libraryPath);
  if (!module) throw EOleException(hr::FromWin32(static_cast<Long>(GetLastError())));
  struct Release {
    HModule module;
    ~Release() { FreeLibrary(module); }
  } release{module};
  if (!LibraryExports(module, "DllGetClassObject")) throw EOleException(static_cast<HResult>(0x800401F9));
  const std::string serves = emu::LibraryServes(module);
  if (serves.empty()) return emu::NewPlainAutomationObject();
  emu::ClassFactory factory;
  {
    std::lock_guard lock(g_mutex);
    auto it = Classes().find(AsciiLower(serves));
    if (it != Classes().end()) factory = it->second;
  }
  if (!factory) throw EOleException(hr::kClassENotAvailable);
  return factory();
}

class PlainObject : public Dispatch {
 public:
  OleVariant Get(std::string_view name, const std::vector<OleVariant>&) override {
    auto it = values_.find(AsciiLower(name));
    return it == values_.end() ? OleVariant() : it->second;
  }
  void Set(std::string_view name, const OleVariant& value) override { values_[AsciiLower(name)] = value; }
  OleVariant Call(std::string_view, const std::vector<OleVariant>&) override { return {}; }

 private:
  std::map<std::string, OleVariant> values_;
};

}  // namespace

std::string HResultMessage(HResult code) {
  static const std::map<std::uint32_t, const char*> texts = {
      {0x80004005u, "Unspecified error"},
      {0x80004003u, "Invalid pointer"},
      {0x80070005u, "Access is denied"},
      {0x80070057u, "The parameter is incorrect"},
      {0x8007007Eu, "The specified module could not be found"},
      {0x8007007Fu, "The specified procedure could not be found"},
      {0x800700C1u, "%1 is not a valid Win32 application"},
      {0x800706BAu, "The RPC server is unavailable"},
      {0x800401F3u, "Invalid class string"},
      {0x800401E3u, "Operation unavailable"},
      {0x800401F9u, "Error in the DLL"},
      {0x80040154u, "Class not registered"},
      {0x80040111u, "ClassFactory cannot supply requested class"},
      {0x80080005u, "Server execution failed"},
      {0x80020003u, "Member not found."},
      {0x80020005u, "Type mismatch."},
      {0x80020006u, "Unknown name."},
      {0x8002000Bu, "Invalid index."},
      {0x8002000Eu, "Invalid number of parameters."},
  };
  auto it = texts.find(static_cast<std::uint32_t>(code));
  if (it != texts.end()) return it->second;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "OLE error %08X", static_cast<unsigned>(code));
  return buffer;
}

HResult CoInitialize() { return hr::kSOk; }
void CoUninitialize() {}

OleObject CreateComObject(std::string_view clsid) {
  const std::string id(clsid);
  if (const emu::LocalServer* server = FindLocalServer(id)) return server->create();
  std::string value;
  if (ReadClassesDefault("CLSID\\" + id + "\\InprocServer32", &value)) {
    if (value.empty()) throw EOleException(hr::kRegDbEClassNotReg);
    return CreateInproc(value);
  }
  if (ReadClassesDefault("CLSID\\" + id + "\\LocalServer32", &value)) {
    auto parts = SplitCommandLine(value);
    if (parts.empty() || parts.front().empty()) throw EOleException(hr::kCoEServerExecFailure);
    std::error_code ec;
    const auto program = ToHostPath(parts.front());
    // A missing program, or one that ends before registering its class object.
    if (!std::filesystem::is_regular_file(program, ec) || !emu::ServerProgramStarts(program.string()))
      throw EOleException(hr::kCoEServerExecFailure);
    return emu::NewPlainAutomationObject();
  }
  throw EOleException(hr::kRegDbEClassNotReg);
}

OleObject CreateOleObject(std::string_view progId) { return CreateComObject(ClsidFromProgId(progId)); }

OleObject GetActiveOleObject(std::string_view progId) {
  const std::string clsid = ClsidFromProgId(progId);
  if (const emu::LocalServer* server = FindLocalServer(clsid); server && server->getActive)
    return server->getActive();
  throw EOleException(hr::kMkEUnavailable);
}

namespace emu {

void RegisterEmulatedClass(std::string_view name, ClassFactory factory) {
  std::lock_guard lock(g_mutex);
  Classes()[AsciiLower(name)] = std::move(factory);
}

void RegisterLocalServer(std::string_view clsid, LocalServer server) {
  std::lock_guard lock(g_mutex);
  LocalServers()[AsciiUpper(clsid)] = std::move(server);
}

OleObject NewPlainAutomationObject() { return std::make_shared<PlainObject>(); }

bool SameMember(std::string_view a, std::string_view b) { return SameTextAscii(a, b); }

void ThrowUnknownName() { throw EOleException(hr::kDispEUnknownName); }

void CheckArgCount(const std::vector<OleVariant>& args, std::size_t count) {
  if (args.size() != count) throw EOleException(hr::kDispEBadParamCount);
}

}  // namespace emu
}  // namespace qb::platform
