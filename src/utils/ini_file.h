#pragma once
// INI files: the platform's INI-file class over the private-profile functions,
// and the extended INI file the suite shares between threads and processes,
// with its lock and its whole-file ("Fast") operations.
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "utils/string_list.h"

namespace qb::utils {

// A profile write failed: "Unable to write to <file>".
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole-file operations could not read or write the file.
class EFileStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public EFileStreamError {
 public:
  using EFileStreamError::EFileStreamError;
};
class EFCreateError : public EFileStreamError {
 public:
  using EFileStreamError::EFileStreamError;
};

// The platform's INI-file class: every call goes to the file through the
// private-profile functions.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  // Flushes the profile buffers for the file.
  virtual ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // Values longer than 2047 characters come back cut.
  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view defaultValue) const;
  // "0x" in front is read as hexadecimal; text that is no number gives the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view ident,
                           std::int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
  // The writes raise EIniFileException when the file cannot be written.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  // Section names in file order (the list is cleared first).
  void ReadSections(TStringList& strings) const;
  // Key names of the section (the list is cleared first).
  void ReadSection(std::string_view section, TStringList& strings) const;
  // key=value lines of the section (the list is cleared first).
  void ReadSectionValues(std::string_view section, TStringList& strings) const;
  // A section without keys counts as absent.
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  // Raises EIniFileException on failure.
  void EraseSection(std::string_view section);
  // Failures are ignored.
  void DeleteKey(std::string_view section, std::string_view ident);
  // Flushes the profile buffers; raises EIniFileException on failure.
  void UpdateFile();

 private:
  std::string fileName_;
};

// Every operation holds the object's lock for its whole duration. The
// operations made of several file accesses also hold the file's profile lock,
// so other processes' profile writes do not come in between.
class TIniFileEx : public TIniFile {
 public:
  explicit TIniFileEx(std::string AFileName);
  ~TIniFileEx() override;

  // The object's lock, for callers that hold it across several operations
  // (recursive). lock/unlock let std::lock_guard use it.
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }
  void lock() { Lock(); }
  void unlock() { Unlock(); }

  // Puts an empty line before every section header that follows a non-empty
  // line (from the third line on). Never raises.
  void AddEmptyLineBeforeSections();
  void DeleteKeyEx(std::string_view Section, std::string_view Ident);
  // Erases the section only when it holds a key.
  void EraseSectionEx(std::string_view Section);
  void ReadSectionsEx(TStringList& Strings);
  // Replaces the section key by key through the profile functions; the
  // section moves to the end of the file.
  void WriteSectionValuesEx(std::string_view Section, const TStringList& Strings);
  // Replaces the section by appending its header and the lines unchanged to
  // the file's text. The file must exist (EFOpenError otherwise).
  void WriteSectionValuesFast(std::string_view Section, const TStringList& Strings);
  void WriteStringEx(std::string_view Section, std::string_view Ident, std::string_view Value);
  void WriteIntegerEx(std::string_view Section, std::string_view Ident, std::int32_t Value);
  void WriteBoolEx(std::string_view Section, std::string_view Ident, bool Value);
  // Leaves the list untouched when the section name is blank.
  void ReadSectionValuesEx(std::string_view Section, TStringList& Strings);
  // Appends the section's trimmed non-blank lines as they stand in the file,
  // up to the next header. The file must exist (EFOpenError otherwise).
  void ReadSectionValuesFast(std::string_view Section, TStringList& Strings);
  std::string ReadStringEx(std::string_view Section, std::string_view Ident,
                           std::string_view Default);
  std::int32_t ReadIntegerEx(std::string_view Section, std::string_view Ident,
                             std::int32_t Default);
  bool ReadBoolEx(std::string_view Section, std::string_view Ident, bool Default);

 private:
  std::string FFileName;
  std::recursive_mutex FLock;
};

}  // namespace qb::utils
