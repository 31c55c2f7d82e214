#pragma once
// Windows paths and the files behind them. The core keeps Windows paths
// ("C:\Users\Ann\file.txt"); only the platform turns them into host paths.
#include <filesystem>
#include <string>
#include <string_view>

namespace qb::platform {

// Host path of a Windows path: "C:" -> <root>/drive_c, other letters ->
// <root>/drive_<letter>, "Z:" -> "/", "\\server\share" -> <root>/unc/server/share,
// a path without a drive lies on C:. Each component that does not exist under
// its exact name follows an existing entry whose name matches ignoring ASCII
// case, as Windows does. "." and ".." are resolved textually.
std::filesystem::path ToHostPath(std::string_view windowsPath);

// The Windows path of a host path (the inverse mapping; paths outside the
// drives come back under "Z:").
std::string ToWindowsPath(const std::filesystem::path& hostPath);

// Windows path of the running executable: QB_EXE_PATH when set, otherwise the
// executable's host path under Z:.
std::string ExePath();

}  // namespace qb::platform
