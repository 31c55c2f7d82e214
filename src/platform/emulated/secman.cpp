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

}  // namespace

namespace emu {
void RegisterSecurityManagerClass() {
  RegisterEmulatedClass("OutlookSecurityManager", [] { return OleObject(std::make_shared<SecurityServer>()); });
}
}  // namespace emu

}  // namespace qb::platform
