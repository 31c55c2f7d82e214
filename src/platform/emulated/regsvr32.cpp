// The emulated "regsvr32": registers or unregisters the libraries named on its
// command line through their declared entry points. Like the 64-bit program
// on Windows, it handles libraries of either width (a 32-bit one is handed to
// the 32-bit regsvr32 there).
#include <cstdio>

#include "platform/emulated/com_internal.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace qb::platform::emu {
namespace {

// regsvr32's exit codes.
constexpr DWord kFailArgs = 1;
constexpr DWord kFailLoad = 3;
constexpr DWord kFailEntry = 4;
constexpr DWord kFailReg = 5;

constexpr char kCaption[] = "RegSvr32";

// The code is cast to unsigned because %x expects one. The text is 10 characters and a terminator,
// as in "0x80004005", so 16 bytes are enough.
std::string Hex(HResult code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(code));
  return buffer;
}

// Filled once by Regsvr32Main and then applied unchanged to each file on the command line.
struct Options {
  bool silent = false;
  bool unregister = false;
  bool install = false;    // /i: call DllInstall
  bool noRegister = false;  // /n: DllInstall only
  std::vector<std::string> files;
};

// Handles one library and returns 0 or one of the kFail codes. It reads the declaration, lists the
// entry points to call, checks that they are all exported and only then calls them.
DWord RunOne(const Options& options, const std::string& file) {
  auto say = [&](const std::string& text) {
    if (!options.silent) MessageBox(0, text, kCaption, mb::kOk | mb::kIconError);
  };
  // The resolved path is what gets read and registered, while the messages quote the name as the
  // user typed it.
  const std::string path = ResolveLibraryPath(file);
  LibraryDeclaration declaration;
  Long error = 0;
  if (!ReadLibraryDeclaration(path, &declaration, &error)) {
    say("The module \"" + file +
        "\" failed to load.\n\nMake sure the binary is stored at the specified path or debug it to check for "
        "problems with the binary or dependent .DLL files.");
    return kFailLoad;
  }
  // Holds one or two names. Regsvr32Main refuses /n without /i, so the list is not empty and
  // entries[0] below exists.
  std::vector<std::string> entries;
  if (!options.noRegister) entries.push_back(options.unregister ? "DllUnregisterServer" : "DllRegisterServer");
  if (options.install) entries.push_back("DllInstall");
  // An uninstall runs DllInstall before unregistering, an install after registering.
  if (options.unregister && entries.size() == 2) std::swap(entries[0], entries[1]);
  // A separate pass before any call: a library that lacks DllInstall is refused before its
  // registration has changed anything.
  for (const auto& entry : entries) {
    if (!declaration.Exports(entry)) {
      say("The module \"" + file + "\" was loaded but the entry-point " + entry +
          " was not found.\n\nMake sure that \"" + file + "\" is a valid DLL or OCX file and then try again.");
      return kFailEntry;
    }
  }
  for (const auto& entry : entries) {
    HResult result = hr::kSOk;
    // DllInstall matches neither test, so its result stays kSOk and it counts as having succeeded.
    if (entry == "DllRegisterServer") result = ApplyLibraryRegistration(declaration, path, false);
    if (entry == "DllUnregisterServer") result = ApplyLibraryRegistration(declaration, path, true);
    if (hr::Failed(result)) {
      say("The module \"" + file + "\" was loaded but the call to " + entry + " failed with error code " +
          Hex(result) + ".\n\nFor more information about this problem, search online using the error code as a "
          "search term.");
      return kFailReg;
    }
  }
  if (!options.silent) {
    std::string what = entries.size() == 2 ? entries[0] + " and " + entries[1] : entries[0];
    MessageBox(0, what + " in " + file + " succeeded.", kCaption, mb::kOk | mb::kIconInformation);
  }
  return 0;
}

}  // namespace

// Reads all arguments before acting on them, so a switch applies to files named before it as well
// as after it.
DWord Regsvr32Main(const std::vector<std::string>& args) {
  Options options;
  std::string badFlag;
  for (const auto& arg : args) {
    // A lone "/" or "-" is too short to be a switch and is taken as a file name.
    if (arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-')) {
      const std::string flag = AsciiLower(arg.substr(1));
      if (flag == "s") {
        options.silent = true;
      } else if (flag == "u") {
        options.unregister = true;
      } else if (flag == "n") {
        options.noRegister = true;
      } else if (flag == "c") {
        // Console output: nothing to choose on this host.
      } else if (flag == "i" || flag.rfind("i:", 0) == 0) {
        options.install = true;  // its command line only matters to a real DllInstall
      } else if (badFlag.empty()) {
        // Only the first unknown switch is kept. Reporting it waits until the loop is over,
        // because a later /s must still silence the message.
        badFlag = arg;
      }
    } else if (!arg.empty()) {
      options.files.push_back(arg);
    }
  }
  auto fail = [&](const std::string& text) {
    if (!options.silent) MessageBox(0, text, kCaption, mb::kOk | mb::kIconError);
    return kFailArgs;
  };
  if (!badFlag.empty()) return fail("Unrecognized flag: " + badFlag);
  // With /n alone RunOne would have no entry point to call.
  if (options.noRegister && !options.install) return fail("Unrecognized flag: /n");
  if (options.files.empty()) return fail("To register a module, you must provide a binary name.");
  // A failure doesn't stop the remaining files, and the last failure decides: results 3, 0, 5 give
  // 5, and 3, 0 give 3.
  DWord exitCode = 0;
  for (const auto& file : options.files)
    if (DWord code = RunOne(options, file); code != 0) exitCode = code;
  return exitCode;
}

}  // namespace qb::platform::emu
