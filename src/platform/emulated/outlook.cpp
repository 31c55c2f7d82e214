// The emulated Outlook automation server: its application object, the COM
// add-in collection and the add-ins' connection state, all kept in the host's
// registry. Outlook runs while its main window is on the desktop.
#include <memory>
#include <mutex>
#include <set>

#include "platform/com.h"
#include "platform/emulated/com_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace qb::platform::emu {
namespace {

// Answers automation calls from registry keys and from the presence of Outlook's main window.
// Instance hands out one shared application object; its COMAddIns property yields a collection,
// whose Item yields single add-ins. Collection and add-ins hold a reference to the application and
// check that it is alive before each Get, Set or Call. Add-in data is not cached between calls:
// lists, descriptions and connection state are read from the registry each time, and setting
// Connect writes LoadBehavior back there.
constexpr HResult kRpcEServerUnavailable = static_cast<HResult>(0x800706BA);
constexpr char kAddinsKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins";
constexpr char kAddinsKey32[] = "Software\\Wow6432Node\\Microsoft\\Office\\Outlook\\Addins";

HWnd OutlookMainWindow() { return FindWindow(kOutlookMainWindowClass, nullptr); }

bool KeyExists(reg::HKey root, const std::string& subKey) {
  reg::HKey key = 0;
  // A key that cannot be opened for reading counts as absent, whatever the error was.
  if (reg::OpenKey(root, subKey, reg::kKeyRead, &key) != win::kErrorSuccess) return false;
  reg::CloseKey(key);
  return true;
}

bool ReadDword(reg::HKey root, const std::string& subKey, const std::string& name, DWord* value) {
  reg::HKey key = 0;
  if (reg::OpenKey(root, subKey, reg::kKeyRead, &key) != win::kErrorSuccess) return false;
  DWord type = 0;
  std::string data;
  Long rc = reg::QueryValue(key, name, &type, &data);
  reg::CloseKey(key);
  // On any failure *value stays untouched, which lets LoadBehavior preset its default. The four
  // bytes are then joined lowest first: 03 00 00 00 gives 3.
  if (rc != win::kErrorSuccess || type != reg::kRegDword || data.size() != 4) return false;
  *value = static_cast<DWord>(static_cast<unsigned char>(data[0])) |
           static_cast<DWord>(static_cast<unsigned char>(data[1])) << 8 |
           static_cast<DWord>(static_cast<unsigned char>(data[2])) << 16 |
           static_cast<DWord>(static_cast<unsigned char>(data[3])) << 24;
  return true;
}

std::string ReadString(reg::HKey root, const std::string& subKey, const std::string& name) {
  reg::HKey key = 0;
  if (reg::OpenKey(root, subKey, reg::kKeyRead, &key) != win::kErrorSuccess) return {};
  DWord type = 0;
  std::string data;
  Long rc = reg::QueryValue(key, name, &type, &data);
  reg::CloseKey(key);
  if (rc != win::kErrorSuccess || (type != reg::kRegSz && type != reg::kRegExpandSz)) return {};
  std::string text = Utf16LeBytesToUtf8(data);
  // Registry strings usually carry their terminator in the data. Left in, it would become part of
  // the text and make comparisons fail.
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

Long WriteDword(reg::HKey root, const std::string& subKey, const std::string& name, DWord value) {
  reg::HKey key = 0;
  Long rc = reg::OpenKey(root, subKey, reg::kKeySetValue, &key);
  if (rc != win::kErrorSuccess) return rc;
  rc = reg::SetValue(key, name, reg::kRegDword, &value, sizeof value);
  reg::CloseKey(key);
  return rc;
}

// Where Outlook finds an add-in's registration.
struct AddinEntry {
  std::string progId;
  reg::HKey root = 0;
  // Full path of the add-in's own subkey below root, so that reads and writes of its values reach
  // the same registration.
  std::string key;
};

// Lists add-ins in the order of places, the current user's first. Numeric indexes in
// COMAddIns::Item follow this order, so they can shift when registrations change between calls.
std::vector<AddinEntry> KnownAddins() {
  std::vector<AddinEntry> entries;
  std::set<std::string> seen;
  const std::pair<reg::HKey, const char*> places[] = {
      {reg::kHKeyCurrentUser, kAddinsKey}, {reg::kHKeyLocalMachine, kAddinsKey}, {reg::kHKeyLocalMachine, kAddinsKey32}};
  for (const auto& [root, path] : places) {
    reg::HKey key = 0;
    if (reg::OpenKey(root, path, reg::kKeyRead, &key) != win::kErrorSuccess) continue;
    std::string name;
    for (DWord i = 0; reg::EnumKey(key, i, &name) == win::kErrorSuccess; ++i) {
      // The first registration of a ProgID wins, ignoring case: Foo.Bar under the current user
      // hides foo.bar under the local machine, and LoadBehavior is then read and written only in
      // the user's key.
      if (seen.insert(FoldCase(name)).second) entries.push_back({name, root, std::string(path) + "\\" + name});
    }
    reg::CloseKey(key);
  }
  return entries;
}

class OutlookApplication;

// Every object of a server that has gone away answers "The RPC server is unavailable".
class OutlookObject : public Dispatch {
 public:
  explicit OutlookObject(std::shared_ptr<OutlookApplication> app) : app_(std::move(app)) {}

 protected:
  // Defined further down, because OutlookApplication is still an incomplete type here.
  void CheckAlive() const;
  // Owning, so an add-in or collection still in a client's hands keeps the application object, and
  // with it the shared instance, in existence.
  std::shared_ptr<OutlookApplication> app_;
};

class OutlookApplication : public Dispatch, public std::enable_shared_from_this<OutlookApplication> {
 public:
  explicit OutlookApplication(bool attached) : attached_(attached) {}

  // An attached application lives as long as the window does, even without Quit. One started by
  // automation never looks for a window and ends only through Quit.
  bool Alive() const { return !quit_ && (!attached_ || OutlookMainWindow() != 0); }
  void CheckAlive() const {
    if (!Alive()) throw EOleException(kRpcEServerUnavailable);
  }

  OleVariant Get(std::string_view name, const std::vector<OleVariant>& args) override;
  void Set(std::string_view name, const OleVariant&) override {
    CheckAlive();
    if (SameMember(name, "Name") || SameMember(name, "Version") || SameMember(name, "COMAddIns"))
      throw EOleException(hr::kDispEMemberNotFound);
    ThrowUnknownName();
  }
  OleVariant Call(std::string_view name, const std::vector<OleVariant>& args) override;

 private:
  // Whether the main window was open when this object was made; a window opened or closed later
  // does not change it.
  bool attached_;
  bool quit_ = false;
};

void OutlookObject::CheckAlive() const { app_->CheckAlive(); }

class COMAddIn : public OutlookObject {
 public:
  COMAddIn(std::shared_ptr<OutlookApplication> app, AddinEntry entry)
      : OutlookObject(std::move(app)), entry_(std::move(entry)) {}

  OleVariant Get(std::string_view name, const std::vector<OleVariant>& args) override {
    CheckAlive();
    CheckArgCount(args, 0);
    if (SameMember(name, "ProgId")) return entry_.progId;
    if (SameMember(name, "Description")) return ReadString(entry_.root, entry_.key, "FriendlyName");
    if (SameMember(name, "Guid")) return ReadString(reg::kHKeyClassesRoot, entry_.progId + "\\CLSID", "");
    if (SameMember(name, "Connect")) return (LoadBehavior() & 1) != 0;
    ThrowUnknownName();
  }

  void Set(std::string_view name, const OleVariant& value) override {
    CheckAlive();
    if (!SameMember(name, "Connect")) {
      if (SameMember(name, "ProgId") || SameMember(name, "Guid")) throw EOleException(hr::kDispEMemberNotFound);
      ThrowUnknownName();
    }
    const bool on = value.AsBool();
    const DWord current = LoadBehavior();
    // Setting the state it already has succeeds without a registry write and without asking for a
    // registered class.
    if (((current & 1) != 0) == on) return;
    // Connecting loads the add-in: its class must be registered.
    if (on && !KeyExists(reg::kHKeyClassesRoot, entry_.progId + "\\CLSID"))
      throw EOleException(hr::kRegDbEClassNotReg);
    // Only bit 0 changes, the start-up setting in the other bits survives: connecting turns 2 into
    // 3, disconnecting turns 3 back into 2.
    const DWord next = on ? (current | 1) : (current & ~DWord{1});
    if (Long rc = WriteDword(entry_.root, entry_.key, "LoadBehavior", next); rc != win::kErrorSuccess)
      throw EOleException(hr::FromWin32(rc));
  }

  OleVariant Call(std::string_view, const std::vector<OleVariant>&) override {
    CheckAlive();
    ThrowUnknownName();
  }

 private:
  // A missing value means "load at start-up, not connected".
  DWord LoadBehavior() const {
    DWord value = 2;
    ReadDword(entry_.root, entry_.key, "LoadBehavior", &value);
    return value;
  }

  AddinEntry entry_;
};

class COMAddIns : public OutlookObject {
 public:
  using OutlookObject::OutlookObject;

  OleVariant Get(std::string_view name, const std::vector<OleVariant>& args) override {
    CheckAlive();
    if (SameMember(name, "Count")) {
      CheckArgCount(args, 0);
      return static_cast<int>(KnownAddins().size());
    }
    if (SameMember(name, "Item")) return Item(args);
    ThrowUnknownName();
  }
  void Set(std::string_view name, const OleVariant&) override {
    CheckAlive();
    if (SameMember(name, "Count")) throw EOleException(hr::kDispEMemberNotFound);
    ThrowUnknownName();
  }
  OleVariant Call(std::string_view name, const std::vector<OleVariant>& args) override {
    CheckAlive();
    if (SameMember(name, "Item")) return Item(args);
    // Nothing to refresh, as Count and Item list the registry anew on each call.
    if (SameMember(name, "Update")) return {};
    ThrowUnknownName();
  }

 private:
  OleVariant Item(const std::vector<OleVariant>& args) {
    CheckArgCount(args, 1);
    auto entries = KnownAddins();
    const OleVariant& index = args[0];
    if (index.kind() == OleVariant::Kind::kString) {
      for (auto& entry : entries)
        if (SameTextI(entry.progId, index.AsString()))
          return OleObject(std::make_shared<COMAddIn>(app_, std::move(entry)));
    } else {
      const std::int32_t n = index.AsInt();
      // Indexes start at 1: with three add-ins 1 to 3 are valid, 0 and 4 end in kDispEBadIndex.
      // Testing n >= 1 first keeps a negative number from turning into a huge size_t.
      if (n >= 1 && static_cast<std::size_t>(n) <= entries.size())
        return OleObject(std::make_shared<COMAddIn>(app_, entries[static_cast<std::size_t>(n - 1)]));
    }
    throw EOleException(hr::kDispEBadIndex);
  }
};

// Office's version as the registry shows it; 16 when nothing tells.
std::string OfficeVersion() {
  // Counts down so that the newest version wins: with keys for 15.0 and 16.0 the answer is
  // 16.0.0.0.
  for (int version = 20; version >= 9; --version) {
    const std::string key = "Software\\Microsoft\\Office\\" + std::to_string(version) + ".0\\Outlook";
    if (KeyExists(reg::kHKeyCurrentUser, key) || KeyExists(reg::kHKeyLocalMachine, key))
      return std::to_string(version) + ".0.0.0";
  }
  return "16.0.0.0";
}

OleVariant OutlookApplication::Get(std::string_view name, const std::vector<OleVariant>& args) {
  CheckAlive();
  CheckArgCount(args, 0);
  if (SameMember(name, "Name")) return "Outlook";
  if (SameMember(name, "Version")) return OfficeVersion();
  // shared_from_this needs an object already owned by a shared_ptr, which Instance ensures through
  // make_shared.
  if (SameMember(name, "COMAddIns")) return OleObject(std::make_shared<COMAddIns>(shared_from_this()));
  ThrowUnknownName();
}

// Guards g_instance, which Instance, Quit and the host reset all touch.
std::mutex g_instanceMutex;
// Weak, so that clients alone decide how long the application lives; after the last release the
// next request makes a new one.
std::weak_ptr<OutlookApplication> g_instance;

OleVariant OutlookApplication::Call(std::string_view name, const std::vector<OleVariant>& args) {
  CheckAlive();
  if (SameMember(name, "Quit")) {
    CheckArgCount(args, 0);
    if (attached_) {
      // Posting only queues the close, so the window may still exist when this returns. Setting
      // quit_ below makes the object dead at once all the same.
      if (HWnd window = OutlookMainWindow()) PostMessage(window, wm::kClose, 0, 0);
    }
    quit_ = true;
    std::lock_guard lock(g_instanceMutex);
    // Clients may still hold an older application after Instance has made a newer one; quitting
    // the older must not drop the newer.
    if (g_instance.lock().get() == this) g_instance.reset();
    return {};
  }
  if (SameMember(name, "COMAddIns") || SameMember(name, "Name") || SameMember(name, "Version"))
    return Get(name, args);
  ThrowUnknownName();
}

// The instance this process talks to; automation gives every client the
// same one while it is referenced.
std::shared_ptr<OutlookApplication> Instance(bool startWhenClosed) {
  std::lock_guard lock(g_instanceMutex);
  // An instance that has quit or lost its window is replaced even while clients still reference
  // it; their old objects go on answering with the server error.
  if (auto app = g_instance.lock(); app && app->Alive()) return app;
  const bool running = OutlookMainWindow() != 0;
  if (!running && !startWhenClosed) throw EOleException(hr::kMkEUnavailable);
  // Started by automation it runs without a window until released.
  auto app = std::make_shared<OutlookApplication>(running);
  g_instance = app;
  return app;
}

}  // namespace

void RegisterOutlookServer() {
  OnHostReset([] {
    std::lock_guard lock(g_instanceMutex);
    // Forgets the instance without ending it: objects clients already hold stay usable, while the
    // next request builds a new application.
    g_instance.reset();
  });
  // The first function starts Outlook when it is closed; the second only finds a running one and
  // otherwise throws kMkEUnavailable.
  RegisterLocalServer(kOutlookApplicationClsid,
                      {[] { return OleObject(Instance(true)); }, [] { return OleObject(Instance(false)); }});
}

}  // namespace qb::platform::emu
