#pragma once
// The Windows private-profile functions (GetPrivateProfileStringW,
// WritePrivateProfileStringW), addressed by a Windows file path.
//
// Behaviours the callers rely on, as Windows has them: section and key names
// match ignoring letter case, the first match wins; values come back without
// the blanks around them and without one pair of enclosing quotes; a value is
// cut to fit the caller's buffer (counted in UTF-16 code units); new sections
// are appended at the end of the file, new keys after the last line of their
// section. Files are read in the ANSI code page, or as Unicode when they start
// with a byte-order mark, and written back in the same form with CR LF.
//
// A bare file name (no folder, no drive) names a file in the Windows folder.
// An empty section name finds the section "[]", an empty key name the line
// "=value"; name lists leave empty names out.
//
// A null argument (std::nullopt) stands for the Win32 NULL pointer.
#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace qb::platform {

using ProfileArg = std::optional<std::string_view>;

// GetPrivateProfileString. The buffer holds bufferChars UTF-16 code units.
// - section and key given: the value, or the default (its trailing spaces
//   removed) when the key is missing; cut to bufferChars - 1 units.
// - key null: the key names of the section; section null: the section names.
//   The names are each followed by a NUL; when they and the final NUL do not
//   fit with a unit to spare, the last one is cut and the result is
//   bufferChars - 2 (a buffer of exactly the list's size included).
// Returns the number of code units placed in the buffer, without the final
// NUL; *returned gets those code units (as UTF-8).
DWord GetPrivateProfileString(ProfileArg section, ProfileArg key, ProfileArg defaultValue,
                              std::string* returned, DWord bufferChars,
                              std::string_view fileName);

// WritePrivateProfileString.
// - all given: sets the value (creating section and key as needed);
// - value null: deletes the key; key null: deletes the section with its keys;
// - section, key and value null: flushes the file's buffers (nothing is
//   buffered here, so it only succeeds).
// False when the file cannot be written (folder missing, file read-only) or
// when a name or value would break the file's line structure (a line break
// anywhere, "=" in a key name, a key name starting with "[", an empty name).
[[nodiscard]] bool WritePrivateProfileString(ProfileArg section, ProfileArg key, ProfileArg value,
                               std::string_view fileName);

// Holds the lock the profile functions take for a file, so that a caller's
// own read-modify-write of the whole file is not interleaved with other
// threads' or processes' profile writes. Recursive on one thread; the profile
// functions called while it is held do not take it again. Release it on the
// thread that took it.
class ProfileFileLock {
 public:
  explicit ProfileFileLock(std::string_view fileName);
  ~ProfileFileLock();
  ProfileFileLock(const ProfileFileLock&) = delete;
  ProfileFileLock& operator=(const ProfileFileLock&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace qb::platform
