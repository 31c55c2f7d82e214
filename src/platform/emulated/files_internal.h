#pragma once
// What the emulated file facilities share between their sources.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qb::platform::emu {

struct OpenFile {
  int fd = -1;
  bool read = false;
  bool write = false;
};

// Wildcard match of upper-cased texts with the DOS rules ("*.*" is everything).
bool DosMatch(std::string_view upperPattern, std::string_view upperName);
// Attributes and times of a host entry (links followed; a dangling link is
// reported as itself). *isDir may be null.
bool StatHost(const std::filesystem::path& host, FileAttributeData* data, bool* isDir);
// The same for an entry of an open folder; host names it for the extended attribute.
bool StatHostAt(int dirFd, const char* name, const std::filesystem::path& host, FileAttributeData* data,
                bool* isDir);
// The hidden, system and archive bits kept in "user.DOSATTRIB".
bool ReadDosAttributes(const std::filesystem::path& host, DWord* bits);
bool ReadDosBits(const char* host, DWord* bits);
bool WriteDosAttributes(const std::filesystem::path& host, DWord bits);
// Some open refuses to share deletion.
bool LockedForDelete(const std::filesystem::path& host);

DWord ErrorFromErrno(int err);

// The host path of a Windows path taken as spelled, without looking at the
// disk: ToHostPath gives the same path whenever an entry of that spelling
// exists. For opening first and resolving letter case only on a miss.
std::string SpelledHostPath(std::string_view windowsPath);

}  // namespace qb::platform::emu
