#pragma once
// The emulated Windows host: what exists only here, and how the host keeps
// what the platform interfaces promise. qbenv, qbfakeapp, the emulator's
// tests and the test fixture include this header; nothing above the platform
// does (the ctest "layering" checks that).
//
// One folder, the host root, holds a whole Windows machine: registry hives,
// drives, the desktop, the process table and the logs below.
//
// Host settings ("<root>/host.conf", Name=Value lines, names ignore case)
// describe the machine: WindowsMajor, WindowsMinor (GetWindowsVersion),
// ComputerName (default "QBHOST"), UserName (default: the login name, else
// "User"), ScreenDPI (default 96), HungAppTimeout (ms, default 5000),
// MappedDrive.<letter> (WNetGetConnection: MappedDrive.N = \\server\share),
// DenyGlobalObjects, AnsiCodePage (GetACP, default 1252), ...
//
// How the facilities are kept here:
// - Files: hidden, system and archive live in the extended attribute
//   "user.DOSATTRIB" (text "0x<hex>"); read-only is "no write bit set". Where
//   the file system has no user extended attributes, setting hidden or system
//   fails with kErrorNotSupported (nothing is kept beside the file). Creation
//   time is the birth time where the file system keeps one, else the
//   last-write time. Share modes: every open takes shared open file
//   description locks on bytes far beyond any real data, one per access right
//   it uses and one per sharing right it refuses; host programs that do not
//   take these locks are not stopped. Folders enumerate sorted by upper-cased
//   name.
// - Access control: a file's list shows as three entries, its owner
//   (S-1-3-0, CREATOR OWNER), its group (S-1-3-1) and Everyone (S-1-1-0),
//   from the mode bits; a folder's default ACL, where the file system keeps
//   one, shows as the inheritance flags of the entries. Writing a list turns
//   an entry for Everyone into the "other" mode bits (reading and writing;
//   folders also searching) and, with inheritance on a folder, a default ACL
//   giving the same below it where the file system supports ACLs. Entries for
//   other trustees are kept as far as the owner and group bits can say them.
// - Processes: the process table lives in the host root; only processes
//   recorded there belong to the machine, the others are never listed nor
//   terminated. Terminating sends SIGKILL.
// - Programs: a Windows path that maps to a host executable is spawned; the
//   system programs the suite starts (regsvr32, TASKKILL, explorer) run inside
//   the calling process (RegisterEmulatedProgram). Every launch request is
//   appended to the launch log. ShellExecute answers 42 on success.
// - Windows: the top-level windows of every process form one desktop kept in
//   the host root (class name, 32-bit handle, owner process, creation order).
// - Message boxes: there is no screen. A box is written as one line to
//   standard error and to the message log, and answered as platform/ui.h says.
// - Shell file operations: confirmations are answered Yes unless
//   QB_SHELL_CONFIRM scripts them: a comma-separated list of "yes"/"no" (or
//   "y"/"n", "6"/"7") taken one per question in this process (a changed list
//   starts again from its first answer), Yes once it runs out. Progress has
//   nothing to show. The Recycle Bin is the folder "Trash" of the host root in
//   the freedesktop trash layout (files/ and info/<name>.trashinfo). Every
//   request is appended to the shell operation log.
// - Registry: hives in the registry-export text format; every write is on
//   disk when the call returns. A key can be marked read-only
//   (SetKeyReadOnly) so tests reach the "cannot be written" paths. One view:
//   a 32-bit library declares its keys where its 32-bit registration would
//   put them.
// - Locale: the user's and the system's default locale are English (United
//   States); the ANSI code page is Windows-1252 unless the host setting
//   AnsiCodePage names another one (ICU converts).
// - COM: the automation servers are emulated with their state in the host.
//   CreateOleObject creates a built-in local server of the class's CLSID
//   (Outlook); else the InprocServer32 library, which must export
//   DllGetClassObject, creates the emulated class it "Serves" or a plain
//   automation object (properties kept in the object); else a LocalServer32
//   naming a program that starts gives a plain automation object (a missing
//   program, or a server program declared not to start, see
//   emulated/com_servers.h, fails with CO_E_SERVER_EXEC_FAILURE). Outlook's
//   security warning state is kept as DWORD values 0/1 named like the
//   properties under HKCU\kOutlookSecurityStateKey.
//
// Libraries. A library on this host is a text file that declares what the
// real library would export and register. Declaration format (UTF-8, or any
// encoding a .reg file may have):
//
//   ; comments start with ";" or "#"
//   EmulatedLibrary: 64
//   Exports: DllRegisterServer, DllUnregisterServer, DllGetClassObject
//   Serves: OutlookSecurityManager
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="Some class"
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//   @="%MODULE%"
//
// - "EmulatedLibrary" must be the first field; its value is the processor
//   width the library was built for (32 or 64). The tool is a 64-bit process:
//   a 32-bit library, or a file that is no such declaration, does not load
//   (ERROR_BAD_EXE_FORMAT), as a foreign DLL would not.
// - "Exports": the entry points, separated by commas or blanks.
// - "Serves" (optional): the emulated automation class the library's class
//   objects create; a library that exports DllGetClassObject without it
//   serves plain automation objects.
// - From the "Windows Registry Editor Version 5.00" line on, the registry
//   entries in regedit's export format. DllRegisterServer writes them
//   ("%MODULE%" in a string value stands for the library's own Windows path);
//   DllUnregisterServer deletes, with all their sub-keys, the declared keys
//   that have no declared key above them. So declaring "[...\CLSID\{guid}]"
//   and "[...\CLSID\{guid}\InprocServer32]" removes "{guid}" whole.
//
// A COM add-in of Outlook declares, for example:
//   [HKEY_CLASSES_ROOT\My.Addin\CLSID]                 @="{guid}"
//   [HKEY_CLASSES_ROOT\CLSID\{guid}\InprocServer32]    @="%MODULE%"
//   [HKEY_CURRENT_USER\Software\Microsoft\Office\Outlook\Addins\My.Addin]
//   "FriendlyName"="My add-in"   "LoadBehavior"=dword:00000003
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/shared/launch_log.h"
#include "platform/shared/message_box_script.h"
#include "platform/win_types.h"

namespace qb::platform {

// --- The host root and its settings

// QB_HOST_ROOT, else $XDG_DATA_HOME/quillbox-host, else ~/.local/share/quillbox-host.
// Created (with its drive_c skeleton) on first use.
std::filesystem::path HostRoot();

// Points this process at another host root (and drops the caches keyed on the
// old one); an empty path goes back to the environment's choice. Tests use it
// through the host fixture.
void SetHostRoot(const std::filesystem::path& root);

// A host setting ("" or the fallback when unset), and setting one.
std::string HostSetting(std::string_view name, std::string_view fallback = {});
void SetHostSetting(std::string_view name, std::string_view value);

// The folder that holds the host's UNC tree: "\\server\share" is
// <UncRoot>/server/share. The host setting "UncRoot" names it (a relative
// name is taken from the host root), so that several hosts, each with its
// own computer name, user and registry, can see one network share; by
// default it is <root>/unc.
std::filesystem::path UncRoot();

// --- Paths

// Host path of a Windows path: "C:" -> <root>/drive_c, other letters ->
// <root>/drive_<letter>, "Z:" -> "/", "\\server\share" -> <UncRoot>/server/share,
// a path without a drive lies on C:. Each component that does not exist under
// its exact name follows an existing entry whose name matches ignoring ASCII
// case, as Windows does. "." and ".." are resolved textually.
std::filesystem::path ToHostPath(std::string_view windowsPath);

// The Windows path of a host path (the inverse mapping; paths outside the
// drives come back under "Z:").
std::string ToWindowsPath(const std::filesystem::path& hostPath);

// ExePath() is QB_EXE_PATH when set (tests place the executable inside an
// emulated install with it), otherwise the executable's host path under Z:.

// --- Processes

// Records a process in the host's process table; the emulated launcher calls
// it for every program it spawns, and each platform process for itself.
// A process that has already ended is not recorded.
void RegisterProcess(DWord pid, DWord parentPid, std::string_view imagePath);
// Records the calling process (image ExePath(), parent its parent) unless
// the table holds it already, e.g. under the path it was launched as.
void RegisterCurrentProcess();
// Records how a process ended, for a launcher that learnt it from the system.
void RecordProcessExit(DWord pid, DWord exitCode);

// --- Programs and the launch log

// A system program emulated inside the platform layer. It runs to its end in
// the calling process and answers an exit code. Names are matched against the
// program's file name ignoring case, with or without ".exe".
using EmulatedProgram = std::function<DWord(const std::vector<std::string>& args)>;
void RegisterEmulatedProgram(std::string_view name, EmulatedProgram program);

// One launch request as the launch log keeps it.
using shared::LaunchRecord;
std::vector<LaunchRecord> ReadLaunchLog();
void ClearLaunchLog();

// --- The desktop

// Every window of the desktop, in creation order.
struct DesktopWindow {
  HWnd handle = 0;
  DWord processId = 0;
  DWord threadId = 0;
  std::string className;
  std::string title;
  bool visible = false;
};
std::vector<DesktopWindow> ListDesktopWindows();

// --- The message log

// One logged box (the record the Win32 backend's message log keeps too).
using shared::LoggedMessage;
std::vector<LoggedMessage> ReadMessageLog();
void ClearMessageLog();
// "caption<TAB>text" with backslash, tab and line breaks escaped.
std::string FormatMessageLogLine(const LoggedMessage& message);

// --- Shell file operations and the Recycle Bin

// One request as the shell operation log keeps it.
struct ShellFileOpRecord {
  unsigned func = 0;
  std::uint16_t flags = 0;
  std::vector<std::string> from;
  std::vector<std::string> to;
  int result = 0;
  bool aborted = false;
};
std::vector<ShellFileOpRecord> ReadShellFileOpLog();
void ClearShellFileOpLog();

// What the Recycle Bin holds, with the Windows paths of where the items were.
struct RecycledItem {
  std::string originalPath;          // Windows path
  std::filesystem::path storedPath;  // host path inside the bin
  std::string deletionDate;          // "YYYY-MM-DDThh:mm:ss", local time
};
std::filesystem::path RecycleBinFolder();
std::vector<RecycledItem> ListRecycleBin();

// --- Registry

namespace reg {
// Marks a key (and everything below it) as impossible to write for the
// suite, so tests can reach the "cannot be written" paths.
Long SetKeyReadOnly(HKey root, std::string_view subKey, bool readOnly);

// The hives' files. A hive whose file cannot be read whole
// (bytes that are not valid text, a line the reader cannot place, a file cut
// short) is neither read nor written: every call on it fails with
// kErrorRegistryCorrupt until it is repaired.
// Success when the hive of a root key loaded whole; otherwise *problem names
// the file, the line and what is wrong.
Long CheckHive(HKey root, std::string* problem);

struct HiveRepair {
  std::string file;        // the hive's file
  std::string savedCopy;   // the damaged original, kept under a name of its own
  std::vector<std::string> dropped;  // "line N: what" for each part that could not be read
  std::size_t keys = 0, values = 0;  // what the repaired hive holds
};
// Keeps every value that can be read from a damaged hive, saves the original
// beside it (never over an earlier copy) and writes the rest back. Nothing to
// do (success, empty report) for a hive that loads whole.
Long RepairHive(HKey root, HiveRepair* report);

// One key block of a registry text, for Import.
struct ImportValue {
  std::string name;
  bool remove = false;
  DWord type = 0;
  std::string data;
};
struct ImportKey {
  HKey root = 0;
  std::string subKey;
  bool remove = false;  // the key with everything below it
  std::vector<ImportValue> values;
  std::size_t line = 0;  // for messages
};
// Applies the blocks in order, each hive in one atomic replacement of its
// file: when anything is refused (a protected key, a bad name, a damaged
// hive) nothing changes, and *problem (optional) says what and where.
Long Import(const std::vector<ImportKey>& keys, std::string* problem = nullptr);
}  // namespace reg

// --- COM

// Where the emulated Outlook keeps its security warning state (under HKCU).
inline constexpr char kOutlookSecurityStateKey[] = "Software\\Microsoft\\Office\\Outlook\\Security";

}  // namespace qb::platform
