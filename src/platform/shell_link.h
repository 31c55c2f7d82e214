#pragma once
// Shortcut (.lnk) files in the shell-link binary format, as the shell's link
// object (IShellLink with IPersistFile) reads and writes them.
//
// Written links carry a LinkInfo (the local base path, or for a UNC target
// the network share and the path below it, each also in UTF-16) and the
// unicode strings (relative path, working folder, arguments, icon); no
// LinkTargetIDList. Reading takes the target from LinkInfo (UTF-16 forms
// preferred), else from the ID list's file-system items, else from the
// relative path beside the link.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/win_types.h"

namespace qb::platform {

// IShellLink::GetPath options.
namespace slgp {
constexpr DWord kShortPath = 0x1;
constexpr DWord kUncPriority = 0x2;
constexpr DWord kRawPath = 0x4;
}  // namespace slgp

struct ShellLink {
  std::string localPath;    // "C:\dir\file.txt" (from LinkInfo or the ID list)
  std::string networkPath;  // "\\server\share\dir\file.txt" for a target on a share
  std::string description;
  std::string relativePath;
  std::string workingDirectory;
  std::string arguments;
  std::string iconLocation;
  int iconIndex = 0;
  int showCommand = win::kSwShowNormal;
  std::uint16_t hotKey = 0;
  DWord fileAttributes = 0;  // of the target when the link was made
  FileTime creationTime;
  FileTime accessTime;
  FileTime writeTime;
  DWord fileSize = 0;

  // IShellLink::SetPath: a UNC path goes to networkPath, anything else to
  // localPath; the target's attributes, times and size are taken when it exists.
  // Enclosing quotes are dropped and a drive letter is capitalised, as there.
  void SetPath(std::string_view path);
  // IShellLink::GetPath: with kUncPriority the network form first.
  std::string GetPath(DWord flags = 0) const;
};

// The file's bytes and back. Decoding fails (false) on a wrong header size or
// class identifier, or on a structure that runs past the end.
std::string EncodeShellLink(const ShellLink& link);
[[nodiscard]] bool DecodeShellLink(std::string_view bytes, ShellLink* link);

// IPersistFile::Load and Save: system error codes. Save replaces the file.
[[nodiscard]] Long LoadShellLink(std::string_view linkPath, ShellLink* link);
[[nodiscard]] Long SaveShellLink(std::string_view linkPath, const ShellLink& link);

}  // namespace qb::platform
