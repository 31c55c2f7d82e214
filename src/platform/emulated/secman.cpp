// The Outlook security component and its emulated COM server. The server
// keeps the warning switches as Outlook's state in the host's registry; the
// component is a thin client of it.
#include <mutex>

#include "platform/com.h"
#include "platform/emulated/com_internal.h"
#include "platform/emulated/host.h"
#include "platform/registry.h"

namespace qb::platform {
namespace {

constexpr char kNotFound[] = "Outlook Security Manager is not found.";

bool IsWarningFlag(std::string_view name) {
  return emu::SameMember(name, "DisableOOMWarnings") || emu::SameMember(name, "DisableSMAPIWarnings") ||
         emu::SameMember(name, "DisableCDOWarnings");
}

// The stored spelling of a flag, whatever case the caller used.
std::string FlagValueName(std::string_view name) {
  for (const char* flag : {"DisableOOMWarnings", "DisableSMAPIWarnings", "DisableCDOWarnings"})
    if (emu::SameMember(name, flag)) return flag;
  return std::string(name);
}

bool ReadFlag(std::string_view name) {
  reg::HKey key = 0;
  if (reg::OpenKey(reg::kHKeyCurrentUser, kOutlookSecurityStateKey, reg::kKeyRead, &key) != win::kErrorSuccess)
    return false;
  DWord type = 0;
  std::string data;
  Long rc = reg::QueryValue(key, FlagValueName(name), &type, &data);
  reg::CloseKey(key);
  if (rc != win::kErrorSuccess || type != reg::kRegDword || data.size() != 4) return false;
  return data != std::string(4, '\0');
}

void WriteFlag(std::string_view name, bool value) {
  reg::HKey key = 0;
  Long rc = reg::CreateKey(reg::kHKeyCurrentUser, kOutlookSecurityStateKey, reg::kKeyWrite, &key);
  if (rc == win::kErrorSuccess) {
    DWord data = value ? 1 : 0;
    rc = reg::SetValue(key, FlagValueName(name), reg::kRegDword, &data, sizeof data);
    reg::CloseKey(key);
  }
  if (rc != win::kErrorSuccess) throw EOleException(hr::FromWin32(rc));
}

bool IsOutlookApplication(const OleObject& object) {
  try {
    return object->Get("Name").AsString() == "Outlook";
  } catch (const EOleException&) {
    return false;
  }
}

// The server object: ConnectTo(app), Disconnect, Connected and the three flags.
class SecurityServer : public Dispatch {
 public:
  OleVariant Get(std::string_view name, const std::vector<OleVariant>& args) override {
    emu::CheckArgCount(args, 0);
    if (emu::SameMember(name, "Connected")) return Connected();
    if (IsWarningFlag(name)) return ReadFlag(name);
    emu::ThrowUnknownName();
  }

  void Set(std::string_view name, const OleVariant& value) override {
    if (!IsWarningFlag(name)) {
      if (emu::SameMember(name, "Connected")) throw EOleException(hr::kDispEMemberNotFound);
      emu::ThrowUnknownName();
    }
    const bool on = value.AsBool();
    if (ReadFlag(name) == on) return;
    if (!Connected()) throw EOleException("The security manager is not connected to Outlook.", hr::kEFail);
    // Outlook has to answer: a server that went away raises here.
    outlook_->Get("Name");
    WriteFlag(name, on);
  }

  OleVariant Call(std::string_view name, const std::vector<OleVariant>& args) override {
    if (emu::SameMember(name, "ConnectTo")) {
      emu::CheckArgCount(args, 1);
      OleObject app = args[0].AsObject();
      if (!IsOutlookApplication(app))
        throw EOleException("The object is not an Outlook application.", hr::kEInvalidArg);
      outlook_ = std::move(app);
      return {};
    }
    if (emu::SameMember(name, "Disconnect")) {
      emu::CheckArgCount(args, 0);
      outlook_.reset();
      return {};
    }
    emu::ThrowUnknownName();
  }

 private:
  bool Connected() const { return outlook_ != nullptr; }

  OleObject outlook_;
};

// CreateComObject, answering nothing instead of raising.
OleObject TryCreateServer() {
  try {
    return CreateComObject(kOlSecurityManagerClsid);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The component's own way to a server that was never registered: its
// library on the search path registers itself.
bool RegisterServerLibrary() {
  HModule module = LoadLibrary(kOlSecurityManagerLibrary);
  if (!module) return false;
  bool registered = LibraryExports(module, "DllRegisterServer") &&
                    !hr::Failed(CallLibraryEntryPoint(module, "DllRegisterServer"));
  FreeLibrary(module);
  return registered;
}

}  // namespace

namespace emu {
void RegisterSecurityManagerClass() {
  RegisterEmulatedClass("OutlookSecurityManager", [] { return OleObject(std::make_shared<SecurityServer>()); });
}
}  // namespace emu

TOlSecurityManager::TOlSecurityManager(void* /*owner*/) {
  server_ = TryCreateServer();
  if (!server_ && RegisterServerLibrary()) server_ = TryCreateServer();
}

TOlSecurityManager::~TOlSecurityManager() {
  try {
    Disconnect();
  } catch (...) {
  }
}

void TOlSecurityManager::ConnectTo(const OleObject& outlookApplication) {
  if (!server_) throw EOlSecurityManagerError(kNotFound);
  if (!outlookApplication) throw EOleException(hr::kEPointer);
  server_->Call("ConnectTo", {OleVariant(outlookApplication)});
}

void TOlSecurityManager::Disconnect() {
  if (server_) server_->Call("Disconnect");
}

bool TOlSecurityManager::Connected() const { return server_ && server_->Get("Connected").AsBool(); }

bool TOlSecurityManager::GetFlag(std::string_view name) const {
  return server_ ? server_->Get(name).AsBool() : false;
}

void TOlSecurityManager::SetFlag(std::string_view name, bool value) {
  if (GetFlag(name) == value) return;
  if (!server_) throw EOlSecurityManagerError(kNotFound);
  server_->Set(name, value);
}

}  // namespace qb::platform
