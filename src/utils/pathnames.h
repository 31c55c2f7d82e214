#pragma once
// Windows path and name rules of the suite's core. Paths are Windows paths
// (UTF-8) with the backslash as separator; nothing here touches the files.
#include <array>
#include <string>
#include <string_view>

namespace qb::utils {

// Characters that may not appear in a file, folder or item name, in this order.
inline constexpr std::array<std::string_view, 9> kForbiddenNameChars = {
    "\\", "/", ":", "*", "?", "\"", "<", ">", "|"};

// The platform's path pieces. The file name starts after the last "\" or ":";
// the extension is the part from the last "." of the file name (empty when
// the name has no dot).
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // up to and with the last "\" or ":"
std::string ExtractFileDir(std::string_view path);   // without the trailing "\" except at a root
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// The path ending in one "\" (an empty path gives "\").
std::string AddBackslash(std::string_view path);
// The name inside the folder: folder, one "\", name.
std::string JoinPath(std::string_view folder, std::string_view name);
// The path with one trailing "\" removed, if it has one.
std::string RemoveBackslash(std::string_view path);

// Name of the folder directly below the root on the way to the path; the
// path's own name when it lies directly below the root; empty for the root
// itself. Only the root's length is used: the path is not checked to lie
// below it.
std::string GetChildFolderName(std::string_view path, std::string_view root);

// Whether both paths name the same place: trimmed, one trailing "\" dropped,
// ASCII letters compared ignoring case.
bool SamePath(std::string_view a, std::string_view b);
// Whether the paths are the same or (as the flags allow) one lies inside the other.
bool PathsOverlap(std::string_view a, std::string_view b, bool bBelowA, bool aBelowB);

// True when the text holds a ":" or a "\\" anywhere.
bool IsFullPath(std::string_view text);
// True for a UNC path or a path on a drive mapped to a network share.
bool IsNetworkPath(std::string_view path);
// Whether a ".." of the path would climb above its root: the drive, or a UNC
// path's server and share (Windows keeps such a path at the root instead).
bool ClimbsAboveRoot(std::string_view path);
// True when the path contains the Windows folder (ignoring ASCII case).
bool IsInWindowsFolder(std::string_view path);

// Whether the name may be used as a file, folder or item name: not "." or
// ".." and none of the forbidden characters ("\" allowed with the flag). An
// empty name is valid; callers that need a name check that themselves.
bool IsValidName(std::string_view name, bool allowBackslash);
// The trimmed name with every forbidden character removed.
std::string CleanName(std::string_view name);

// The extension with a leading "."; an empty text or a lone "." gives "".
std::string NormalizeExt(std::string_view extension);
std::string RemoveDots(std::string_view text);

// The path without its last extension; unchanged when the dot belongs to a
// folder or the name is only an extension (".profile").
std::string RemoveExt(std::string_view path);
// The file name without folder and extension.
std::string GetBareName(std::string_view path);
// The path with the suffix inserted before the extension.
std::string AddNameSuffix(std::string_view path, std::string_view suffix);

// The environment variable's value with trailing blanks removed; empty when
// it is undefined or empty.
std::string GetEnvVar(std::string_view name);
// SYSTEMDRIVE, or "c:" when that holds no ":".
std::string GetSystemDrive();

}  // namespace qb::utils
