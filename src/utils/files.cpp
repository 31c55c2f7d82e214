// Whole text files and the file and folder queries.
#include "utils/files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "platform/durable_file.h"
#include "platform/files.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "utils/pathnames.h"

namespace qb::utils {

namespace pf = qb::platform;

namespace {

// Other suite processes hold these files briefly; about 3.2 s in all.
constexpr int kTextFileTries = 16;
constexpr pf::DWord kTextFileRetryPause = 200;

bool ReadWholeFile(const std::string& fileName, std::string* bytes) {
  // Others may read along, nobody may write meanwhile.
  pf::HFile file = pf::CreateFile(fileName, pf::access::kGenericRead, pf::share::kRead,
                                  pf::disposition::kOpenExisting);
  if (file == pf::kInvalidFileHandle) return false;
  // ReadFile fills what it is asked for unless the file ends, so a short
  // read is the end: no size asked first, no extra read to see the end.
  bytes->clear();
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    pf::DWord got = 0;
    ok = pf::ReadFile(file, buffer, sizeof buffer, &got);
    if (!ok) break;
    bytes->append(buffer, got);
    if (got < sizeof buffer) break;
  }
  pf::CloseFileHandle(file);
  return ok;
}

// Every line ended by CR LF, as a string list's lines give the text back:
// CR LF, a lone CR and a lone LF each end a line, and so does the text's end.
// Text already in that form (what the suite writes) is taken as it is.
// Whether every CR and LF of text stands in a CR LF pair and the text ends
// with one (or is empty). Looked at eight bytes at a time: a byte's mark is
// the high bit of a mask, and each CR's mark moved one byte on must be an
// LF's.
bool EveryBreakIsCrLf(std::string_view text) {
  static_assert(std::endian::native == std::endian::little);
  const std::size_t n = text.size();
  if (n == 0) return true;
  if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') return false;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto marks = [](std::uint64_t word, unsigned char byte) {  // exact: no carry between bytes
    const std::uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLow7) + kLow7) | x) & kHighs;
  };
  std::uint64_t carried = 0;  // an LF is due in the next byte
  std::size_t p = 0;
  for (; p + 8 <= n; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + p, 8);
    const std::uint64_t cr = marks(word, '\r');
    if (marks(word, '\n') != ((cr << 8) | carried)) return false;
    carried = (cr >> 56) & 0x80;
  }
  bool due = carried != 0;
  for (; p < n; ++p) {
    if (due != (text[p] == '\n')) return false;
    due = text[p] == '\r';
  }
  return !due;
}

std::string WithWindowsLineBreaks(std::string text) {
  const std::size_t n = text.size();
  const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  if (EveryBreakIsCrLf(text)) return text;
  std::string out;
  out.reserve(n + n / 8 + 2);
  for (std::size_t p = 0; p < n;) {
    std::size_t end = p;
    while (end < n && !isBreak(text[end])) ++end;
    out.append(text, p, end - p);
    out += "\r\n";
    p = end;
    if (p < n && text[p] == '\r') ++p;
    if (p < n && text[p] == '\n') ++p;
  }
  return out;
}

std::string EncodeText(const std::string& text) {
  const std::string body = WithWindowsLineBreaks(text);
  bool lossy = false;
  std::string ansi = pf::Utf8ToAnsi(body, &lossy);
  if (!lossy) return ansi;
  return pf::EncodeTextFile(body, pf::TextEncoding::kUtf8Bom);
}

// The first durable write into a folder in this process clears what
// writers that ended half way left there; later writes skip the look.
void SweepFolderOnce(const std::string& fileName) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  const std::string folder = platform::UpperCase(ExtractFileDir(fileName));
  {
    std::lock_guard lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  pf::RemoveUnheldFiles(ExtractFileDir(fileName), std::string(pf::kDurableTempMask));
}

bool WriteDurably(const std::string& fileName, const std::string& bytes, pf::DurableWrite mode) {
  if (fileName.empty()) {
    pf::SetLastError(static_cast<pf::DWord>(pf::win::kErrorInvalidName));
    return false;
  }
  if (!DirExists(ExtractFilePath(fileName))) {
    pf::SetLastError(static_cast<pf::DWord>(pf::win::kErrorPathNotFound));
    return false;
  }
  SweepFolderOnce(fileName);
  return pf::WriteFileDurably(fileName, bytes, mode);
}

// Windows keeps DOS times to two seconds.
platform::TDateTime ToDosDateTime(pf::FileTime time) {
  time.value -= time.value % 20000000;
  return pf::FileTimeToLocalDateTime(time);
}

bool FindFirst(std::string_view path, pf::FindData* data) {
  pf::HFind find = pf::FindFirstFile(path, data);
  if (find == pf::kInvalidFindHandle) return false;
  pf::FindClose(find);
  return true;
}

std::int64_t FileAgeMilliseconds(std::string_view fileName) {
  const platform::TDateTime date = GetFileDate(fileName);
  if (date == 0) return -1;
  const double span = std::fabs(platform::Now() - date);
  return std::llround(span * 86400000.0);
}

}  // namespace

// --- Whole text files

bool LoadTextFile(const std::string& fileName, std::string& text) {
  text.clear();
  try {
    for (int attempt = 1; attempt <= kTextFileTries; ++attempt) {
      std::string bytes;
      if (ReadWholeFile(fileName, &bytes)) {
        text = WithWindowsLineBreaks(pf::DecodeTextFile(bytes));
        return true;
      }
      // A missing file (or a folder) fails at once. Asked only after a
      // failed open: asking first would cost every read a second look-up.
      if (!FileExists(fileName)) return false;
      if (attempt < kTextFileTries) pf::Sleep(kTextFileRetryPause);
    }
  } catch (...) {
    text.clear();
  }
  return false;
}

bool SaveTextFile(const std::string& fileName, const std::string& text) {
  try {
    return WriteDurably(fileName, EncodeText(text), pf::DurableWrite::kReplace);
  } catch (...) {
    pf::SetLastError(static_cast<pf::DWord>(pf::win::kErrorNotEnoughMemory));
  }
  return false;
}

bool LoadFileBytes(const std::string& fileName, std::string& bytes) {
  bytes.clear();
  try {
    if (!FileExists(fileName)) return false;
    for (int attempt = 1; attempt <= kTextFileTries; ++attempt) {
      if (ReadWholeFile(fileName, &bytes)) return true;
      bytes.clear();
      if (attempt < kTextFileTries) pf::Sleep(kTextFileRetryPause);
    }
  } catch (...) {
    bytes.clear();
  }
  return false;
}

bool SaveFileBytes(const std::string& fileName, const std::string& bytes) {
  try {
    return WriteDurably(fileName, bytes, pf::DurableWrite::kReplace);
  } catch (...) {
    pf::SetLastError(static_cast<pf::DWord>(pf::win::kErrorNotEnoughMemory));
  }
  return false;
}

bool CreateNewFile(const std::string& fileName, const std::string& bytes) {
  try {
    return WriteDurably(fileName, bytes, pf::DurableWrite::kCreateNew);
  } catch (...) {
    pf::SetLastError(static_cast<pf::DWord>(pf::win::kErrorNotEnoughMemory));
  }
  return false;
}

bool SaveNewTextFile(const std::string& fileName, const std::string& text) {
  try {
    return WriteDurably(fileName, EncodeText(text), pf::DurableWrite::kCreateNew);
  } catch (...) {
    pf::SetLastError(static_cast<pf::DWord>(pf::win::kErrorNotEnoughMemory));
  }
  return false;
}

std::string SysErrorMessage(std::uint32_t code) { return pf::SystemErrorText(code); }

std::string LastErrorMessage() { return SysErrorMessage(pf::GetLastError()); }

int RemoveAbandonedFiles(const std::string& folder, const std::string& mask) {
  try {
    return pf::RemoveUnheldFiles(folder, mask);
  } catch (...) {
    return 0;
  }
}

// --- File and folder queries

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  const pf::DWord attrs = pf::GetFileAttributes(path);
  return attrs != pf::fa::kInvalid && (attrs & pf::fa::kDirectory) == 0;
}

bool DirExists(std::string_view path) {
  if (path.empty()) return false;
  const pf::DWord attrs = pf::GetFileAttributes(path);
  return attrs != pf::fa::kInvalid && (attrs & pf::fa::kDirectory) != 0;
}

bool ForceDirectories(std::string_view path) {
  try {
    std::string dir = RemoveBackslash(path);
    if (dir.empty()) return false;
    if (DirExists(dir)) return true;
    const std::string parent = ExtractFileDir(dir);
    if (parent != dir && !parent.empty() && !ForceDirectories(parent)) return false;
    return pf::CreateDirectory(dir) || DirExists(dir);
  } catch (...) {
    return false;
  }
}

platform::TDateTime GetFolderDate(std::string_view folder) {
  try {
    pf::FindData data;
    if (!FindFirst(RemoveBackslash(folder), &data)) return 0;
    if ((data.attributes & pf::fa::kDirectory) == 0) return 0;
    if (data.attributes & (pf::fa::kHidden | pf::fa::kSystem)) return 0;
    return ToDosDateTime(data.lastWriteTime);
  } catch (...) {
    return 0;
  }
}

platform::TDateTime GetFileDate(std::string_view fileName) {
  try {
    pf::FindData data;
    if (fileName.empty() || !FindFirst(fileName, &data)) return 0;
    if (data.attributes & pf::fa::kDirectory) return 0;
    return ToDosDateTime(data.lastWriteTime);
  } catch (...) {
    return 0;
  }
}

platform::TDateTime GetFileCreationDate(std::string_view path) {
  try {
    pf::FindData data;
    if (path.empty() || !FindFirst(path, &data)) return 0;
    pf::FileTime created = data.creationTime;
    created.value -= created.value % 10000;  // to the millisecond
    return pf::FileTimeToLocalDateTime(created);
  } catch (...) {
    return 0;
  }
}

std::int64_t GetFileAgeSeconds(std::string_view fileName) {
  const std::int64_t ms = FileAgeMilliseconds(fileName);
  return ms < 0 ? -1 : ms / 1000;
}

std::int64_t GetFileAgeMinutes(std::string_view fileName) {
  const std::int64_t ms = FileAgeMilliseconds(fileName);
  return ms < 0 ? -1 : ms / 60000;
}

std::int64_t GetFileAgeDays(std::string_view fileName) {
  const std::int64_t ms = FileAgeMilliseconds(fileName);
  return ms < 0 ? -1 : ms / 86400000;
}

std::int32_t GetFileSize(std::string_view fileName) {
  pf::FileAttributeData data;
  if (fileName.empty() || !pf::GetFileAttributesEx(fileName, &data)) return -1;
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(data.fileSize, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t GetFileSizeKB(std::string_view fileName) {
  const std::int32_t size = GetFileSize(fileName);
  if (size <= 0) return size;
  return std::max<std::int32_t>(size / 1000, 1);
}

bool IsFileInUse(std::string_view fileName) {
  if (!FileExists(fileName)) return false;
  pf::HFile file = pf::CreateFile(fileName, pf::access::kGenericRead | pf::access::kGenericWrite,
                                  pf::share::kNone, pf::disposition::kOpenExisting);
  if (file == pf::kInvalidFileHandle) return true;
  pf::CloseFileHandle(file);
  return false;
}

std::string GetFileSignature(std::string_view fileName, int byteCount) {
  if (byteCount <= 0 || !FileExists(fileName)) return {};
  pf::HFile file = pf::CreateFile(fileName, pf::access::kGenericRead,
                                  pf::share::kRead | pf::share::kWrite, pf::disposition::kOpenExisting);
  if (file == pf::kInvalidFileHandle) return {};
  std::string result;
  std::int64_t size = 0;
  if (pf::GetFileSizeEx(file, &size)) {
    auto want = static_cast<pf::DWord>(std::min<std::int64_t>(byteCount, size));
    std::string bytes(want, '\0');
    pf::DWord got = 0;
    static_cast<void>(pf::ReadFile(file, bytes.data(), want, &got));  // a failure keeps what was read
    static constexpr char kHex[] = "0123456789ABCDEF";
    result.reserve(got * 2);
    for (pf::DWord i = 0; i < got; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      result.push_back(kHex[b >> 4]);
      result.push_back(kHex[b & 0xF]);
    }
  }
  pf::CloseFileHandle(file);
  return result;
}

}  // namespace qb::utils
