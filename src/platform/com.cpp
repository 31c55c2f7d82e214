// What automation looks like on every backend: variant conversions, the
// exception for an HRESULT, and the Outlook security component as a client of
// its COM server.
#include "platform/com.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/library.h"
#include "platform/text.h"

namespace qb::platform {
namespace {

[[noreturn]] void TypeMismatch() { throw EOleException(hr::kDispETypeMismatch); }

bool ParseInt(const std::string& text, std::int32_t* value) {
  std::size_t begin = text.find_first_not_of(' ');
  std::size_t end = text.find_last_not_of(' ');
  if (begin == std::string::npos) return false;
  std::string trimmed = text.substr(begin, end - begin + 1);
  char* stop = nullptr;
  errno = 0;
  long long parsed = std::strtoll(trimmed.c_str(), &stop, 10);
  if (errno != 0 || *stop != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<std::int32_t>(parsed);
  return true;
}

}  // namespace

EOleException::EOleException(HResult code) : std::runtime_error(HResultMessage(code)), code_(code) {}

bool OleVariant::AsBool() const {
  switch (kind()) {
    case Kind::kEmpty: return false;
    case Kind::kBool: return std::get<bool>(value_);
    case Kind::kInt: return std::get<std::int32_t>(value_) != 0;
    case Kind::kString: {
      const std::string& text = std::get<std::string>(value_);
      if (SameTextAscii(text, "True")) return true;
      if (SameTextAscii(text, "False")) return false;
      std::int32_t number = 0;
      if (ParseInt(text, &number)) return number != 0;
      TypeMismatch();
    }
    case Kind::kObject: break;
  }
  TypeMismatch();
}

std::int32_t OleVariant::AsInt() const {
  switch (kind()) {
    case Kind::kEmpty: return 0;
    case Kind::kBool: return std::get<bool>(value_) ? -1 : 0;
    case Kind::kInt: return std::get<std::int32_t>(value_);
    case Kind::kString: {
      std::int32_t number = 0;
      if (ParseInt(std::get<std::string>(value_), &number)) return number;
      TypeMismatch();
    }
    case Kind::kObject: break;
  }
  TypeMismatch();
}

std::string OleVariant::AsString() const {
  switch (kind()) {
    case Kind::kEmpty: return {};
    case Kind::kBool: return std::get<bool>(value_) ? "True" : "False";
    case Kind::kInt: return std::to_string(std::get<std::int32_t>(value_));
    case Kind::kString: return std::get<std::string>(value_);
    case Kind::kObject: break;
  }
  TypeMismatch();
}

OleObject OleVariant::AsObject() const {
  if (kind() == Kind::kObject && std::get<OleObject>(value_)) return std::get<OleObject>(value_);
  TypeMismatch();
}

// The Outlook security component.

namespace {

constexpr char kNotFound[] = "Outlook Security Manager is not found.";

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
  bool registered =
      LibraryExports(module, "DllRegisterServer") && !hr::Failed(CallLibraryEntryPoint(module, "DllRegisterServer"));
  FreeLibrary(module);
  return registered;
}

}  // namespace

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

bool TOlSecurityManager::GetFlag(std::string_view name) const { return server_ ? server_->Get(name).AsBool() : false; }

void TOlSecurityManager::SetFlag(std::string_view name, bool value) {
  if (GetFlag(name) == value) return;
  if (!server_) throw EOlSecurityManagerError(kNotFound);
  server_->Set(name, value);
}

}  // namespace qb::platform
