// Starting programs on the emulated host.
#include "platform/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/emulated/host_internal.h"
#include "platform/emulated/host.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

// POSIX leaves it to the program to declare this variable. Spawn copies the child's environment
// from it.
extern char** environ;

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

// What a process handle stands for. Once done is set, exitCode is final and pid is no longer
// asked.
struct ProcessEntry {
  pid_t pid = 0;  // 0 for an emulated program, which has already ended
  bool done = false;
  DWord exitCode = 0;
};

// Guards the handle table, the next handle number and the Programs map. It is not recursive, so a
// function that locks it must not be called with it held.
std::mutex g_mutex;
std::map<HProcess, ProcessEntry> g_handles;
// Handles are numbers of this table and not process ids: 0x1000, 0x1004 and so on. 0 means no
// handle.
HProcess g_nextHandle = 0x1000;

// Built on first use, so a program can be registered during static initialization, whatever order
// the source files are initialized in.
std::map<std::string, EmulatedProgram>& Programs() {
  static std::map<std::string, EmulatedProgram> programs;
  return programs;
}

// Locks g_mutex itself, so call it without the lock.
HProcess NewHandle(const ProcessEntry& entry) {
  std::lock_guard lock(g_mutex);
  HProcess handle = g_nextHandle;
  g_nextHandle += 4;
  g_handles[handle] = entry;
  return handle;
}

// Either slash separates, whichever comes last: "C:\a/b.exe" gives "b.exe".
std::string FileNamePart(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Leaves out the slash itself, and is empty for a bare name. FindEmulated relies on both.
std::string FolderPart(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The key under which programs are registered and looked up: "C:\Windows\System32\RegSvr32.EXE"
// and "regsvr32" both give "regsvr32".
std::string ProgramKey(std::string_view name) {
  std::string key = AsciiLower(FileNamePart(name));
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".exe") == 0) key.resize(key.size() - 4);
  return key;
}

// A system program is emulated when named bare or from the Windows folders.
const EmulatedProgram* FindEmulated(std::string_view file) {
  // Comes before the lock below, because RegisterEmulatedProgram takes the same mutex.
  emu::RegisterSystemPrograms();
  std::string folder = AsciiLower(FolderPart(file));
  if (!folder.empty() && folder != "c:\\windows\\system32" && folder != "c:\\windows" &&
      folder != "c:\\windows\\syswow64" && folder != "c:\\windows\\sysnative")
    return nullptr;
  std::lock_guard lock(g_mutex);
  auto it = Programs().find(ProgramKey(file));
  // The pointer outlives the lock: adding other programs to a std::map doesn't move its elements,
  // and none are removed here.
  return it == Programs().end() ? nullptr : &it->second;
}

bool HostExists(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Where Windows would find a program named without a folder.
std::string ResolveProgram(std::string_view file, std::string_view directory) {
  std::string name(file);
  // A name with a folder or a drive is not searched for, and no ".exe" is added to it.
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  std::vector<std::string> folders;
  if (!directory.empty()) folders.emplace_back(directory);
  folders.emplace_back("C:\\Windows\\System32");
  folders.emplace_back("C:\\Windows");
  // "notepad" is tried as it stands and then as "notepad.exe". A name with a dot anywhere in it is
  // tried only as it stands.
  const bool hasExt = name.find('.') != std::string::npos;
  for (const auto& folder : folders) {
    for (const std::string& candidate : {name, hasExt ? std::string() : name + ".exe"}) {
      if (candidate.empty()) continue;
      std::string full = folder + "\\" + candidate;
      if (HostExists(ToHostPath(full))) return full;
    }
  }
  // Nothing was found. The caller still gets a path to check, and its own existence test then
  // reports the failure.
  return directory.empty() ? name : std::string(directory) + "\\" + name;
}

// Reads a key's unnamed value as text. A missing key, a missing value and a value of another type
// all give an empty string, which Launch treats as no association.
std::string ReadDefaultString(reg::HKey root, const std::string& key) {
  reg::HKey handle = 0;
  if (reg::OpenKey(root, key, reg::kKeyRead, &handle) != win::kErrorSuccess) return {};
  DWord type = 0;
  std::string data;
  Long rc = reg::QueryValue(handle, "", &type, &data);
  reg::CloseKey(handle);
  if (rc != win::kErrorSuccess || (type != reg::kRegSz && type != reg::kRegExpandSz)) return {};
  std::string text = Utf16LeBytesToUtf8(data);
  // The stored data can include its terminating null, which must not end up inside a command line.
  auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

void AppendLaunchLog(const LaunchRecord& record) {
  const std::string line = shared::LaunchLogLine(record);
  // The lock is on a file of its own, so it still holds when ClearLaunchLog deletes the log
  // itself.
  emu::FileLock lock(HostRoot() / "launch.log.lock", true);
  if (FILE* f = std::fopen((HostRoot() / "launch.log").c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

// The result of a launch attempt. The code starts as "file not found", so an early return with an
// untouched Outcome reports that error.
struct Outcome {
  std::intptr_t code = se::kErrFnf;
  HProcess process = 0;
};

// Starts a host program with its own arguments, environment and folder. The child learns its
// Windows path and host root from environment variables.
Outcome Spawn(const fs::path& hostExe, const std::string& windowsExe, const std::vector<std::string>& args,
              std::string_view directory, bool elevated, bool wantHandle) {
  std::vector<std::string> argStrings{hostExe.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  // These pointers lead into argStrings, so that vector must be complete before the first one is
  // taken and must not change until the spawn. The same goes for envStrings and envp.
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // Inherited values are dropped because the child's own are added below. With two entries of
    // one name, the child might read the wrong one.
    if (entry.rfind("QB_EXE_PATH=", 0) == 0 || entry.rfind("QB_ELEVATED=", 0) == 0 ||
        entry.rfind("QB_HOST_ROOT=", 0) == 0)
      continue;
    envStrings.push_back(std::move(entry));
  }
  envStrings.push_back("QB_EXE_PATH=" + windowsExe);
  envStrings.push_back("QB_HOST_ROOT=" + HostRoot().string());
  if (elevated) envStrings.push_back("QB_ELEVATED=1");
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string cwd;
  if (!directory.empty()) {
    cwd = ToHostPath(directory).string();
    // A folder that doesn't exist is ignored, and the child starts in this process's current
    // folder.
    if (HostExists(cwd)) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  }
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, hostExe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) {
    outcome.code = rc == EACCES ? se::kErrAccessDenied : rc == ENOEXEC ? se::kErrBadFormat : se::kErrFnf;
    return outcome;
  }
  RegisterProcess(static_cast<DWord>(pid), GetCurrentProcessId(), windowsExe);
  outcome.code = se::kSuccess;
  ProcessEntry entry;
  entry.pid = pid;
  // Without a handle nobody waits; a handle kept in the table still lets the
  // child be reaped when this process asks for it later.
  HProcess handle = NewHandle(entry);
  if (wantHandle) outcome.process = handle;
  return outcome;
}

// Calls the program inside this process, so it has ended by the time this returns. The launch
// counts as a success whatever the exit code; the code can be read only through the handle.
Outcome RunEmulated(const EmulatedProgram& program, const std::vector<std::string>& args, bool wantHandle) {
  DWord code = program(args);
  Outcome outcome;
  outcome.code = se::kSuccess;
  // Marked done from the start, so Poll doesn't pass pid 0 to waitpid, where it would mean any
  // child of the process group.
  if (wantHandle) outcome.process = NewHandle(ProcessEntry{0, true, code});
  return outcome;
}

// Declared ahead because Launch hands a document's command line to it.
Outcome LaunchCommandLine(std::string_view commandLine, std::string_view directory, bool elevated,
                          bool wantHandle);

// Tries the possibilities in a fixed order: an emulated program, a missing file, a folder, an
// executable, and last a document opened through its registered type.
Outcome Launch(std::string_view verb, std::string_view file, std::string_view parameters,
               std::string_view directory, bool wantHandle) {
  Outcome outcome;
  if (file.empty()) return outcome;
  const bool elevated = SameTextAscii(verb, "runas");
  auto args = SplitArguments(parameters);
  if (auto* program = FindEmulated(file)) return RunEmulated(*program, args, wantHandle);

  std::string windowsPath = ResolveProgram(file, directory);
  fs::path host = ToHostPath(windowsPath);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    // A missing folder is reported as "path not found", a missing file in an existing folder as
    // "file not found".
    outcome.code = HostExists(host.parent_path()) ? se::kErrFnf : se::kErrPnf;
    return outcome;
  }
  if (S_ISDIR(st.st_mode)) {
    // Explorer opens the folder; nothing runs that could be waited for.
    outcome.code = se::kSuccess;
    // The process stays 0 even if the caller asked for a handle.
    return outcome;
  }
  std::string ext = AsciiLower(fs::path(FileNamePart(windowsPath)).extension().string());
  const bool isProgram = ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".cmd";
  // A file without an extension may be a host program. If it isn't executable, it goes on as a
  // document and ends in "no association".
  if (isProgram || ext.empty()) {
    if (::access(host.c_str(), X_OK) == 0) return Spawn(host, windowsPath, args, directory, elevated, wantHandle);
    if (isProgram) {
      outcome.code = se::kErrBadFormat;
      return outcome;
    }
  }
  // A document: its type's command under HKEY_CLASSES_ROOT.
  std::string progId = ext.empty() ? std::string() : ReadDefaultString(reg::kHKeyClassesRoot, ext);
  // "runas" only asks for elevation, so the command is looked up under "open". For example, if
  // ".txt" names "txtfile", the key is txtfile\shell\open\command.
  std::string useVerb = verb.empty() || elevated ? std::string("open") : std::string(verb);
  std::string command =
      progId.empty() ? std::string()
                     : ReadDefaultString(reg::kHKeyClassesRoot, progId + "\\shell\\" + useVerb + "\\command");
  if (command.empty()) {
    outcome.code = se::kErrNoAssoc;
    return outcome;
  }
  bool placed = false;
  for (const char* token : {"%1", "%L", "%l"}) {
    for (auto pos = command.find(token); pos != std::string::npos; pos = command.find(token)) {
      command.replace(pos, 2, windowsPath);
      placed = true;
    }
  }
  if (auto pos = command.find("%*"); pos != std::string::npos) command.replace(pos, 2, std::string(parameters));
  // A command without a placeholder gets the document as its last argument, quoted so that a path
  // with spaces remains one argument.
  if (!placed) command += " " + QuoteArgument(windowsPath);
  // The handler is launched like any other command line, so it can be an emulated program too.
  return LaunchCommandLine(command, directory, elevated, wantHandle);
}

// Starts the program named by the first word and passes on the rest. Unlike Launch it opens no
// folders or documents: a file that isn't executable gives "bad format".
Outcome LaunchCommandLine(std::string_view commandLine, std::string_view directory, bool elevated,
                          bool wantHandle) {
  Outcome outcome;
  auto args = SplitCommandLine(commandLine);
  if (args.empty()) return outcome;
  std::string program = args.front();
  args.erase(args.begin());
  if (auto* emulated = FindEmulated(program)) return RunEmulated(*emulated, args, wantHandle);
  std::string windowsPath = ResolveProgram(program, directory);
  fs::path host = ToHostPath(windowsPath);
  if (!HostExists(host)) return outcome;
  if (::access(host.c_str(), X_OK) != 0) {
    outcome.code = se::kErrBadFormat;
    return outcome;
  }
  return Spawn(host, windowsPath, args, directory, elevated, wantHandle);
}

// Gives 0 for a success, and also for a failure code not listed here.
DWord ErrorFromCode(std::intptr_t code) {
  switch (code) {
    case se::kErrFnf: return static_cast<DWord>(win::kErrorFileNotFound);
    case se::kErrPnf: return static_cast<DWord>(win::kErrorPathNotFound);
    case se::kErrAccessDenied: return static_cast<DWord>(win::kErrorAccessDenied);
    case se::kErrBadFormat: return static_cast<DWord>(win::kErrorBadFormat);
    case se::kErrNoAssoc: return static_cast<DWord>(win::kErrorNoAssociation);
    default: return 0;
  }
}

// Collects the exit status of a spawned child without blocking.
bool Poll(ProcessEntry& entry) {
  // waitpid reports a child's end only once, so the stored result answers later calls.
  if (entry.done) return true;
  int status = 0;
  pid_t r = ::waitpid(entry.pid, &status, WNOHANG);
  if (r == entry.pid) {
    entry.done = true;
    // A child ended by a signal has no exit status and is given 1. While the child is still
    // running, waitpid returns 0 and neither branch applies.
    entry.exitCode = WIFEXITED(status) ? static_cast<DWord>(WEXITSTATUS(status)) : 1;
  } else if (r == -1 && errno == ECHILD) {
    // Not our child (or already reaped): alive as long as the pid answers.
    if (::kill(entry.pid, 0) != 0) {
      entry.done = true;
    }
  }
  return entry.done;
}

}  // namespace

// The name is reduced to its key, so registering "Foo.exe" replaces an earlier "foo".
void RegisterEmulatedProgram(std::string_view name, EmulatedProgram program) {
  std::lock_guard lock(g_mutex);
  Programs()[ProgramKey(name)] = std::move(program);
}

std::intptr_t ShellExecute(HWnd /*owner*/, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int show) {
  Outcome outcome = Launch(verb, file, parameters, directory, false);
  AppendLaunchLog({"ShellExecute", std::string(verb), std::string(file), std::string(parameters),
                   std::string(directory), show, outcome.code});
  // Set last, so that nothing done while logging can replace the error the caller will read.
  SetLastError(ErrorFromCode(outcome.code));
  return outcome.code;
}

bool ShellExecuteEx(ShellExecuteInfo& info) {
  const bool wantHandle = (info.mask & see::kMaskNoCloseProcess) != 0;
  Outcome outcome = Launch(info.verb, info.file, info.parameters, info.directory, wantHandle);
  info.instApp = outcome.code;
  // Is 0 unless the mask asked for a handle and a process or emulated program was run. Opening a
  // folder therefore returns true with no process.
  info.process = outcome.process;
  AppendLaunchLog({"ShellExecuteEx", info.verb, info.file, info.parameters, info.directory, info.show,
                   outcome.code});
  SetLastError(ErrorFromCode(outcome.code));
  // By the convention of ShellExecute, codes up to 32 are errors.
  return outcome.code > 32;
}

DWord WinExec(std::string_view commandLine, int show) {
  Outcome outcome = LaunchCommandLine(commandLine, {}, false, false);
  AppendLaunchLog({"WinExec", "", std::string(commandLine), "", "", show, outcome.code});
  SetLastError(ErrorFromCode(outcome.code));
  // Any success becomes 33, the lowest value above the error range.
  return outcome.code > 32 ? 33 : static_cast<DWord>(outcome.code);
}

// Doesn't wait. False means an unknown handle, and exitCode is then left as it was.
bool GetExitCodeProcess(HProcess process, DWord* exitCode) {
  std::lock_guard lock(g_mutex);
  auto it = g_handles.find(process);
  if (it == g_handles.end()) return false;
  *exitCode = Poll(it->second) ? it->second.exitCode : win::kStillActive;
  return true;
}

// Releases the lock while the process is being ended, so that other threads can go on using the
// table.
bool TerminateProcess(HProcess process, DWord exitCode) {
  pid_t pid = 0;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_handles.find(process);
    // A process that has already ended is refused. This also stops emulated programs, whose pid is
    // 0, from getting any further.
    if (it == g_handles.end() || Poll(it->second)) return false;
    pid = it->second.pid;
  }
  if (!TerminateProcessById(static_cast<DWord>(pid), exitCode)) return false;
  std::lock_guard lock(g_mutex);
  // Looked up again because the handle may have been closed while the lock was free.
  auto it = g_handles.find(process);
  if (it != g_handles.end()) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child has been waited for by now, so the result is stored here and Poll won't ask for
    // that pid again.
    it->second.done = true;
    it->second.exitCode = exitCode;
  }
  return true;
}

// Polls every 5 ms, taking the lock only for each check. False means either a timeout or an
// unknown handle; a timeout of 0 checks just once.
bool WaitForProcess(HProcess process, DWord milliseconds) {
  const auto start = GetTickCount64();
  while (true) {
    DWord code = 0;
    if (!GetExitCodeProcess(process, &code)) return false;
    if (code != win::kStillActive) return true;
    // 0xFFFFFFFF is the Windows value for waiting without limit.
    if (milliseconds != 0xFFFFFFFFu && GetTickCount64() - start >= milliseconds) return false;
    Sleep(5);
  }
}

// Only forgets the entry; the process itself runs on. False for a handle that is unknown or
// already closed.
bool CloseProcessHandle(HProcess process) {
  std::lock_guard lock(g_mutex);
  return g_handles.erase(process) > 0;
}

std::vector<LaunchRecord> ReadLaunchLog() {
  std::vector<LaunchRecord> records;
  std::string content;
  {
    emu::FileLock lock(HostRoot() / "launch.log.lock", false);
    // A log that can't be read gives an empty list. The lock covers just the reading and is
    // released before the parsing.
    if (!emu::ReadWholeFile(HostRoot() / "launch.log", &content)) return records;
  }
  return shared::ParseLaunchLog(content);
}

void ClearLaunchLog() {
  emu::FileLock lock(HostRoot() / "launch.log.lock", true);
  std::error_code ec;
  // With the error code argument, remove doesn't throw, and a log that doesn't exist is no error.
  fs::remove(HostRoot() / "launch.log", ec);
}

}  // namespace qb::platform
