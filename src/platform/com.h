#pragma once
// Late-bound COM automation (IDispatch through variants), the running-object
// table, and the Outlook security component.
//
// CreateOleObject(progId) finds the class under
// HKEY_CLASSES_ROOT\<progId>\CLSID ("Invalid class string" when missing) and
// creates it from its InprocServer32 library or LocalServer32 program ("Class
// not registered" when it has neither; CO_E_SERVER_EXEC_FAILURE, "Server
// execution failed", when the program does not start).
//
// What the suite relies on from Outlook ("Outlook.Application", CLSID
// kOutlookApplicationClsid):
// - installed when HKCR\Outlook.Application\CLSID has that CLSID as its
//   default value. The suite itself also looks at
//   HKCU\Software\Microsoft\Office\<n>.0\Outlook (installed) and at the
//   "Bitness" value ("x86"/"x64") of HKLM\Software\Microsoft\Office\<n>.0\Outlook;
// - running while a top-level window of class "rctrl_renwnd32" (its main
//   window) exists, or while an instance that automation started in this
//   process is still referenced. CreateOleObject attaches to a running
//   Outlook or starts one (no window); GetActiveOleObject answers only while
//   Outlook runs ("Operation unavailable" otherwise);
// - the application object has Name ("Outlook"), Version, COMAddIns and Quit.
//   COMAddIns has Count and Item(index from 1, or program identifier); the
//   add-ins are the keys under Software\Microsoft\Office\Outlook\Addins of
//   HKCU, then HKLM (and HKLM\Software\Wow6432Node\...). An unknown item
//   raises DISP_E_BADINDEX. An add-in has ProgId, Description (its
//   "FriendlyName"), Guid and Connect; Connect is bit 0 of its "LoadBehavior"
//   (3 connected, 2 not; a missing value counts as 2). Connecting an add-in
//   whose class is not registered (no HKCR\<ProgId>\CLSID) raises "Class not
//   registered" and changes nothing. Objects of an Outlook that has gone away
//   raise "The RPC server is unavailable".
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/library.h"
#include "platform/win_types.h"

namespace qb::platform {

namespace hr {
constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057);
constexpr HResult kEAccessDenied = static_cast<HResult>(0x80070005);
constexpr HResult kEPointer = static_cast<HResult>(0x80004003);
constexpr HResult kCoEClassString = static_cast<HResult>(0x800401F3);    // "Invalid class string"
constexpr HResult kMkEUnavailable = static_cast<HResult>(0x800401E3);    // "Operation unavailable"
constexpr HResult kRegDbEClassNotReg = static_cast<HResult>(0x80040154); // "Class not registered"
constexpr HResult kClassENotAvailable = static_cast<HResult>(0x80040111);
constexpr HResult kCoEServerExecFailure = static_cast<HResult>(0x80080005);
constexpr HResult kDispEUnknownName = static_cast<HResult>(0x80020006);
constexpr HResult kDispETypeMismatch = static_cast<HResult>(0x80020005);
constexpr HResult kDispEBadParamCount = static_cast<HResult>(0x8002000E);
constexpr HResult kDispEBadIndex = static_cast<HResult>(0x8002000B);
constexpr HResult kDispEMemberNotFound = static_cast<HResult>(0x80020003);
}  // namespace hr

// Outlook's application class.
inline constexpr char kOutlookApplicationProgId[] = "Outlook.Application";
inline constexpr char kOutlookApplicationClsid[] = "{0006F03A-0000-0000-C000-000000000046}";
inline constexpr char kOutlookMainWindowClass[] = "rctrl_renwnd32";

// A failed automation call: the system's message for the HRESULT (or the
// server's own text) and the code.
class EOleException : public std::runtime_error {
 public:
  EOleException(const std::string& message, HResult code) : std::runtime_error(message), code_(code) {}
  explicit EOleException(HResult code);  // the system's text for the code
  HResult ErrorCode() const { return code_; }

 private:
  HResult code_;
};

// The system's message text of an HRESULT ("Invalid class string", ...).
std::string HResultMessage(HResult code);

class Dispatch;
using OleObject = std::shared_ptr<Dispatch>;

// A VARIANT as late binding uses it: empty, Boolean, 32-bit integer, string
// or object. The As... conversions follow VariantChangeType: Booleans give
// -1/0 and "True"/"False", numbers and "True"/"False" texts convert to
// Booleans; anything else raises DISP_E_TYPEMISMATCH.
class OleVariant {
 public:
  enum class Kind { kEmpty, kBool, kInt, kString, kObject };

  OleVariant() = default;
  OleVariant(bool value) : value_(value) {}
  OleVariant(int value) : value_(static_cast<std::int32_t>(value)) {}
  OleVariant(const char* value) : value_(std::string(value)) {}
  OleVariant(std::string value) : value_(std::move(value)) {}
  OleVariant(std::string_view value) : value_(std::string(value)) {}
  OleVariant(OleObject value) : value_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool IsEmpty() const { return kind() == Kind::kEmpty; }
  bool AsBool() const;
  std::int32_t AsInt() const;
  std::string AsString() const;
  OleObject AsObject() const;  // a null object raises as well

 private:
  std::variant<std::monostate, bool, std::int32_t, std::string, OleObject> value_;
};

// An IDispatch-style object. Member names ignore letter case; an unknown one
// raises DISP_E_UNKNOWNNAME ("Unknown name.").
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Property get (indexed properties take arguments).
  virtual OleVariant Get(std::string_view name, const std::vector<OleVariant>& args = {}) = 0;
  // Property put.
  virtual void Set(std::string_view name, const OleVariant& value) = 0;
  // Method call; a late-bound "Item(x)" is a call.
  virtual OleVariant Call(std::string_view name, const std::vector<OleVariant>& args = {}) = 0;
};

// COM initialisation of the calling thread.
HResult CoInitialize();
void CoUninitialize();

// Creates an object of the class (see above); raises EOleException.
OleObject CreateOleObject(std::string_view progId);
// Creates an object by class id ("{...}"); raises EOleException.
OleObject CreateComObject(std::string_view clsid);
// The running instance from the running-object table; raises EOleException
// (MK_E_UNAVAILABLE when the class is registered but nothing runs).
OleObject GetActiveOleObject(std::string_view progId);

// The Outlook security component: switches Outlook's object-model, Simple
// MAPI and CDO security prompts for a connected Outlook. Its COM server is
// the class kOlSecurityManagerClsid.
// Creating the component creates the server; when the class cannot be created
// the component loads "secman64.dll" from the library search path, calls its
// DllRegisterServer and tries once more. Creating and freeing never raise;
// ConnectTo, and setting a property to a value other than its current one,
// raise EOlSecurityManagerError("Outlook Security Manager is not found.")
// without a server. The warning state is kept by Outlook.
inline constexpr char kOlSecurityManagerClsid[] = "{FFC7B9BA-39EC-4CDB-A15E-E5504E4F0B6D}";
inline constexpr char kOlSecurityManagerLibrary[] = "secman64.dll";

class EOlSecurityManagerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TOlSecurityManager {
 public:
  // The owner is accepted for the component's shape and not used.
  explicit TOlSecurityManager(void* owner = nullptr);
  ~TOlSecurityManager();  // disconnects
  TOlSecurityManager(const TOlSecurityManager&) = delete;
  TOlSecurityManager& operator=(const TOlSecurityManager&) = delete;

  // Whether the COM server could be created.
  bool ServerAvailable() const { return server_ != nullptr; }
  void ConnectTo(const OleObject& outlookApplication);
  void Disconnect();
  bool Connected() const;

  bool DisableOOMWarnings() const { return GetFlag("DisableOOMWarnings"); }
  void SetDisableOOMWarnings(bool value) { SetFlag("DisableOOMWarnings", value); }
  bool DisableSMAPIWarnings() const { return GetFlag("DisableSMAPIWarnings"); }
  void SetDisableSMAPIWarnings(bool value) { SetFlag("DisableSMAPIWarnings", value); }
  bool DisableCDOWarnings() const { return GetFlag("DisableCDOWarnings"); }
  void SetDisableCDOWarnings(bool value) { SetFlag("DisableCDOWarnings", value); }

 private:
  bool GetFlag(std::string_view name) const;
  void SetFlag(std::string_view name, bool value);

  OleObject server_;
};

}  // namespace qb::platform
