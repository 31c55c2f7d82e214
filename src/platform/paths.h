#pragma once
// Windows paths. The core keeps Windows paths ("C:\Users\Ann\file.txt").
#include <string>
#include <string_view>

namespace qb::platform {

// The Windows path of the running executable (GetModuleFileName).
std::string ExePath();

// The name to give a library that opens files itself (the database engine)
// for the file at a Windows path: UTF-8, in the system's own form. On Windows
// that is the path itself.
std::string NativeFileName(std::string_view windowsPath);
// The other way: the Windows path of a file such a library names.
std::string WindowsFileName(std::string_view nativeName);

}  // namespace qb::platform
