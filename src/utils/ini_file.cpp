/*
 * Reads and writes INI files in two ways: through Windows' private-profile functions, one key or
 * name list per call, and by loading the whole file as lines and writing it back in the encoding
 * it had. The base class uses only the first way and takes no lock. The derived class wraps it
 * with a mutex in the object, adding a lock on the file where an operation needs several accesses.
 * The mutex comes first and the file lock second; keep that order, as the reverse could deadlock
 * two threads. Threads sharing an object must use the derived class's own methods, since the
 * inherited ones skip the mutex.
 */
#include "utils/ini_file.h"

#include <optional>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "utils/convert.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace qb::utils {

namespace pf = qb::platform;

namespace {

// Counts the closing NUL, which leaves 2047 characters for the value itself.
constexpr pf::DWord kValueBufferChars = 2048;
constexpr pf::DWord kNameListBufferChars = 16384;

[[noreturn]] void RaiseWriteError(const std::string& fileName) {
  throw EIniFileException("Unable to write to " + fileName);
}

// A list answer of the profile functions (names each followed by NUL), asked
// again with a larger buffer while it does not fit.
void ReadNameList(const std::string& fileName, pf::ProfileArg section, TStringList& strings) {
  strings.Clear();
  pf::DWord size = kNameListBufferChars;
  std::string buffer;
  for (;;) {
    pf::DWord n = pf::GetPrivateProfileString(section, std::nullopt, std::nullopt, &buffer, size,
                                              fileName);
    // A list that was cut fills the buffer up to its two closing NULs, so n equals size - 2. With
    // 16384, an answer of 16381 is accepted and 16382 is asked again. Growth ends at 1 << 28,
    // seven steps on, where the answer is taken even if cut.
    if (n + 2 < size || size >= (1u << 28)) break;
    size *= 4;
  }
  std::size_t start = 0;
  // Each NUL closes one name: "A\0BC\0" gives "A" at i = 1 and "BC" at i = 4. Characters after the
  // last NUL are dropped.
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (buffer[i] != '\0') continue;
    strings.Add(buffer.substr(start, i - start));
    start = i + 1;
  }
}

// The whole file as lines, with the byte-order mark it had, so that it can be
// written back in the same encoding.
struct FileLines {
  TStringList lines;
  pf::TextEncoding encoding = pf::TextEncoding::kAnsi;  // kAnsi: no mark
};

// The text arrives already decoded, so the mark has to be fetched by a second read of the file.
// Callers hold the file's profile lock to keep both reads on the same content.
FileLines ReadFileLines(const std::string& fileName) {
  FileLines file;
  std::string text;
  if (!LoadTextFile(fileName, text)) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  file.lines.SetText(text);
  std::string signature = GetFileSignature(fileName, 3);
  // The signature is hex, two digits a byte, so a UTF-8 mark is six digits and a UTF-16 mark four.
  // A file too short for a mark matches none and stays kAnsi.
  if (signature.rfind("EFBBBF", 0) == 0) file.encoding = pf::TextEncoding::kUtf8Bom;
  else if (signature.rfind("FFFE", 0) == 0) file.encoding = pf::TextEncoding::kUtf16Le;
  else if (signature.rfind("FEFF", 0) == 0) file.encoding = pf::TextEncoding::kUtf16Be;
  return file;
}

// kAnsi goes through SaveTextFile, which switches to UTF-8 with a mark when the code page cannot
// hold the text; a file read without a mark can therefore gain one here.
void WriteFileLines(const std::string& fileName, const FileLines& file) {
  const std::string text = file.lines.Text();
  // Both ways are durable and wait for a reader that holds the file.
  const bool ok = file.encoding == pf::TextEncoding::kAnsi
                      ? SaveTextFile(fileName, text)
                      : SaveFileBytes(fileName, pf::EncodeTextFile(text, file.encoding));
  if (!ok) throw EFCreateError("Cannot create file \"" + fileName + "\". " + LastErrorMessage());
}

// First line equal to the header, ignoring letter case, untrimmed; -1 when none.
int FindHeaderLine(const TStringList& lines, std::string_view header) {
  for (int i = 0; i < lines.Count(); ++i)
    if (pf::SameTextI(lines[i], header)) return i;
  return -1;
}

// Expects trimmed text and looks only at its two ends: "[]" passes, while a lone "[" or "[A] ;x"
// does not.
bool IsHeader(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

}  // namespace

// ---------------------------------------------------------------- TIniFile

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() {
  // A destructor cannot report; UpdateFile is there for callers that must know.
  if (!fileName_.empty())
    static_cast<void>(pf::WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, fileName_));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) const {
  std::string value;
  pf::GetPrivateProfileString(section, ident, defaultValue, &value, kValueBufferChars, fileName_);
  return value;
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                   std::int32_t defaultValue) const {
  std::string text = ReadString(section, ident, "");
  // "0x1F" becomes "$1F", the hexadecimal form StrToIntDef reads, giving 31. A bare "0x" has no
  // digits and is passed on unchanged.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  return StrToIntDef(text, defaultValue);
}

// The value is read as a number: any non-zero one is true, while a word such as "yes" is no number
// and gives the default.
bool TIniFile::ReadBool(std::string_view section, std::string_view ident,
                        bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  if (!pf::WritePrivateProfileString(section, ident, value, fileName_)) RaiseWriteError(fileName_);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident,
                            std::int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

// Without a section the profile function lists section names; with a section but no key, as in
// ReadSection, it lists that section's keys.
void TIniFile::ReadSections(TStringList& strings) const {
  ReadNameList(fileName_, std::nullopt, strings);
}

void TIniFile::ReadSection(std::string_view section, TStringList& strings) const {
  ReadNameList(fileName_, section, strings);
}

// Takes the key names first, then looks up each value by name in a separate access. A key listed
// twice therefore gets the same value both times, and long values are cut as in ReadString.
void TIniFile::ReadSectionValues(std::string_view section, TStringList& strings) const {
  TStringList keys;
  ReadSection(section, keys);
  strings.Clear();
  for (const auto& key : keys) strings.Add(key + "=" + ReadString(section, key, ""));
}

bool TIniFile::SectionExists(std::string_view section) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

// Searches the key names rather than the value, so a key with an empty value still counts as
// present.
bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

// Passing no key removes the whole section, header included; passing a key without a value, as
// DeleteKey does, removes just that key.
void TIniFile::EraseSection(std::string_view section) {
  if (!pf::WritePrivateProfileString(section, std::nullopt, std::nullopt, fileName_))
    RaiseWriteError(fileName_);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  // Deleting is quiet: a key that cannot go is as good as one already gone.
  static_cast<void>(pf::WritePrivateProfileString(section, ident, std::nullopt, fileName_));
}

void TIniFile::UpdateFile() {
  if (!pf::WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, fileName_))
    RaiseWriteError(fileName_);
}

// ---------------------------------------------------------------- TIniFileEx

TIniFileEx::TIniFileEx(std::string AFileName) : TIniFile(AFileName), FFileName(std::move(AFileName)) {}

// The base destructor's flush runs after FLock is gone, so no other thread may still be using the
// object.
TIniFileEx::~TIniFileEx() = default;

void TIniFileEx::AddEmptyLineBeforeSections() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  try {
    pf::ProfileFileLock fileLock(FFileName);
    TStringList sections;
    ReadSections(sections);
    if (sections.Count() < 2) return;
    FileLines file = ReadFileLines(FFileName);
    bool changed = false;
    // Each header is searched afresh because an insertion shifts the lines below it. With "[A]",
    // "x=1", "[B]", B is found at 2 after a non-empty line, so the blank goes in at 2 and B moves
    // to 3.
    for (const auto& name : sections) {
      int line = FindHeaderLine(file.lines, "[" + name + "]");
      if (line >= 2 && !Trim(file.lines[line - 1]).empty()) {
        file.lines.Insert(line, "");
        changed = true;
      }
    }
    // One write at the end, and none when nothing changed; an error before it leaves the file as
    // it was.
    if (changed) WriteFileLines(FFileName, file);
  } catch (...) {
  }
}

// A single profile call, so the object's mutex is enough and no file lock is taken; the other
// one-call wrappers below work the same way.
void TIniFileEx::DeleteKeyEx(std::string_view Section, std::string_view Ident) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  DeleteKey(Section, Ident);
}

void TIniFileEx::EraseSectionEx(std::string_view Section) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Held over both the check and the erase, so no other process's profile write falls between
  // them.
  pf::ProfileFileLock fileLock(FFileName);
  if (SectionExists(Section)) EraseSection(Section);
}

void TIniFileEx::ReadSectionsEx(TStringList& Strings) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  ReadSections(Strings);
}

void TIniFileEx::WriteSectionValuesEx(std::string_view Section, const TStringList& Strings) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  pf::ProfileFileLock fileLock(FFileName);
  if (SectionExists(Section)) EraseSection(Section);
  for (const auto& line : Strings) {
    // Splits at the first '=': "a=b=c" stores "b=c" under "a", and "a=" stores an empty value.
    // Lines without '=' or with a blank name are skipped, so comments in the list are not written.
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string_view name = std::string_view(line).substr(0, eq);
    if (Trim(name).empty()) continue;
    WriteString(Section, name, std::string_view(line).substr(eq + 1));
  }
}

void TIniFileEx::WriteSectionValuesFast(std::string_view Section, const TStringList& Strings) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  pf::ProfileFileLock fileLock(FFileName);
  // The erase must come before the file is read; otherwise the lines written back would still
  // contain the old section.
  if (SectionExists(Section)) EraseSection(Section);
  FileLines file = ReadFileLines(FFileName);
  file.lines.Add("[" + std::string(Section) + "]");
  // The lines are not parsed, so comments and lines without '=' are kept, unlike in
  // WriteSectionValuesEx.
  file.lines.AddStrings(Strings);
  WriteFileLines(FFileName, file);
}

void TIniFileEx::WriteStringEx(std::string_view Section, std::string_view Ident,
                               std::string_view Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  WriteString(Section, Ident, Value);
}

void TIniFileEx::WriteIntegerEx(std::string_view Section, std::string_view Ident,
                                std::int32_t Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  WriteInteger(Section, Ident, Value);
}

void TIniFileEx::WriteBoolEx(std::string_view Section, std::string_view Ident, bool Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  WriteBool(Section, Ident, Value);
}

void TIniFileEx::ReadSectionValuesEx(std::string_view Section, TStringList& Strings) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (Trim(Section).empty()) return;
  // Covers the key list and the lookups that follow, so the values belong to the keys that were
  // listed.
  pf::ProfileFileLock fileLock(FFileName);
  ReadSectionValues(Section, Strings);
}

void TIniFileEx::ReadSectionValuesFast(std::string_view Section, TStringList& Strings) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FileLines file;
  {
    // The file lock is needed only while reading; the scan below works on a private copy and does
    // not hold up other processes.
    pf::ProfileFileLock fileLock(FFileName);
    file = ReadFileLines(FFileName);
  }
  int line = FindHeaderLine(file.lines, "[" + std::string(Section) + "]");
  if (line < 0) return;
  // From " x = 1 ", "", ";n", "[B]" this adds "x = 1" and ";n", then stops at the header. Strings
  // is not cleared, so a caller reusing a list keeps its earlier entries.
  for (int i = line + 1; i < file.lines.Count(); ++i) {
    std::string trimmed = Trim(file.lines[i]);
    if (IsHeader(trimmed)) break;
    if (!trimmed.empty()) Strings.Add(std::move(trimmed));
  }
}

std::string TIniFileEx::ReadStringEx(std::string_view Section, std::string_view Ident,
                                     std::string_view Default) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return ReadString(Section, Ident, Default);
}

std::int32_t TIniFileEx::ReadIntegerEx(std::string_view Section, std::string_view Ident,
                                       std::int32_t Default) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return ReadInteger(Section, Ident, Default);
}

bool TIniFileEx::ReadBoolEx(std::string_view Section, std::string_view Ident, bool Default) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return ReadBool(Section, Ident, Default);
}

}  // namespace qb::utils
