// The private-profile functions are Windows' own. Around them: the names and
// values that would break a file's line structure are refused before Windows
// sees them, and a named mutex per file serialises the suite's writers with a
// caller's own read-modify-write (ProfileFileLock).
#include "platform/profile.h"

#include <cstdio>
#include <vector>

#include "platform/text.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

using win32::Wide;

bool IsProfileSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsProfileSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

// A full path for the file: relative names are Windows' folder's, as the
// profile functions take them.
std::wstring FullPath(std::string_view fileName) {
  std::wstring name = win32::WidePath(fileName);
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = ::GetFullPathNameW(name.c_str(), MAX_PATH * 4, buffer, nullptr);
  return n > 0 && n < MAX_PATH * 4 ? std::wstring(buffer, n) : name;
}

// One mutex per file for every process of the session; names ignore case.
std::wstring MutexName(std::string_view fileName) {
  std::string key = FoldCase(win32::Narrow(FullPath(fileName)));
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\QbProfile-%016llx", static_cast<unsigned long long>(h));
  return name;
}

class FileMutex {
 public:
  explicit FileMutex(std::string_view fileName)
      : h_(::CreateMutexW(nullptr, FALSE, MutexName(fileName).c_str())) {
    if (h_) {
      DWORD r = ::WaitForSingleObject(h_, INFINITE);
      held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
  }
  ~FileMutex() {
    if (held_) ::ReleaseMutex(h_);
    if (h_) ::CloseHandle(h_);
  }
  FileMutex(const FileMutex&) = delete;
  FileMutex& operator=(const FileMutex&) = delete;

 private:
  HANDLE h_;
  bool held_ = false;
};

// Whether the file still has a section of that name.
bool HasSection(const std::wstring& file, std::string_view name) {
  std::vector<wchar_t> buffer(4096);
  DWORD n = 0;
  while ((n = ::GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str())) + 2 >=
             buffer.size() &&
         buffer.size() < (1u << 24))
    buffer.resize(buffer.size() * 4);
  std::wstring_view names(buffer.data(), n);
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find(L'\0', start);
    if (end == names.npos) end = names.size();
    if (SameTextI(Trim(win32::Narrow(names.substr(start, end - start))), name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

struct ProfileFileLock::Impl {
  explicit Impl(std::string_view fileName) : mutex(fileName) {}
  FileMutex mutex;
};

ProfileFileLock::ProfileFileLock(std::string_view fileName) : impl_(new Impl(fileName)) {}
ProfileFileLock::~ProfileFileLock() { delete impl_; }

DWord GetPrivateProfileString(ProfileArg section, ProfileArg key, ProfileArg defaultValue, std::string* returned,
                              DWord bufferChars, std::string_view fileName) {
  std::wstring s = section ? Wide(*section) : std::wstring();
  std::wstring k = key ? Wide(*key) : std::wstring();
  std::wstring d = defaultValue ? Wide(*defaultValue) : std::wstring();
  std::wstring f = win32::WidePath(fileName);
  std::vector<wchar_t> buffer(bufferChars ? bufferChars : 1, L'\0');
  DWORD n = ::GetPrivateProfileStringW(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr,
                                       defaultValue ? d.c_str() : nullptr, buffer.data(), bufferChars, f.c_str());
  // Windows cuts at the buffer's end even between the two halves of a
  // surrogate pair; a lone half would come back as U+FFFD.
  if (n > 0 && IS_HIGH_SURROGATE(buffer[n - 1])) --n;
  std::wstring_view got(buffer.data(), n);
  std::wstring names;
  if (!section || !key) {
    // A name list: an empty name ("=value") would read as the list's end.
    for (std::size_t start = 0; start < got.size();) {
      std::size_t end = got.find(L'\0', start);
      if (end == got.npos) end = got.size();
      if (end > start) names.append(got.substr(start, end - start)).append(end < got.size() ? 1 : 0, L'\0');
      start = end + 1;
    }
    got = names;
    n = static_cast<DWORD>(names.size());
  }
  if (returned) *returned = win32::Narrow(got);
  return n;
}

bool WritePrivateProfileString(ProfileArg section, ProfileArg key, ProfileArg value, std::string_view fileName) {
  std::wstring f = win32::WidePath(fileName);
  if (!section && !key && !value) {
    // Windows answers FALSE after a flush; nothing failed.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, f.c_str());
    return true;
  }
  if (!section) return false;
  std::string_view sectionName = Trim(*section);
  if (sectionName.empty() || HasLineBreakOrNul(sectionName)) return false;
  if (key) {
    std::string_view keyName = Trim(*key);
    if (keyName.empty() || HasLineBreakOrNul(keyName) || keyName.find('=') != keyName.npos || keyName.front() == '[')
      return false;
  }
  if (value && HasLineBreakOrNul(*value)) return false;
  std::wstring s = Wide(*section);
  std::wstring k = key ? Wide(*key) : std::wstring();
  std::wstring v = value ? Wide(*value) : std::wstring();
  FileMutex lock(fileName);
  if (!::WritePrivateProfileStringW(s.c_str(), key ? k.c_str() : nullptr, value ? v.c_str() : nullptr, f.c_str()))
    return false;
  // Windows deletes the first section of the name; a second one would then
  // bring back values that were just deleted.
  if (!key) {
    for (int round = 0; round < 64 && HasSection(f, sectionName); ++round)
      if (!::WritePrivateProfileStringW(s.c_str(), nullptr, nullptr, f.c_str())) return false;
  }
  return true;
}

}  // namespace qb::platform
