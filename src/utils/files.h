#pragma once
// File-system helpers of the suite's core: file and folder queries, folder
// listings and walks, whole text files, the shell's file operations with the
// suite's option sets, attributes, access rights and shortcut files.
//
// Paths are Windows paths (UTF-8). No function lets an error escape: failures
// come back as false, an empty text, 0 or -1.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "utils/string_list.h"

namespace qb::utils {

// Called after every entry of a listing; setting the flag stops the listing.
using TAbortCallback = std::function<void(bool& abort)>;
// The entry's full path, whether it is a folder, and the abort flag.
using TFolderCallback = std::function<void(const std::string& path, bool isFolder, bool& abort)>;

// --- Whole text files
// Read with byte-order-mark detection (UTF-8, UTF-16 LE and BE; no mark:
// the ANSI code page). The text is the file's lines, each followed by CR LF.
// A file held by another process is retried: 16 tries, 200 ms apart; a
// missing file fails at once and leaves the text empty.
bool LoadTextFile(const std::string& fileName, std::string& text);
// Every write below is durable: the bytes go to a temporary file beside the
// target, which is flushed and moved into place with write-through, so a
// reader never meets half a file and a crash or a full disk leaves the old
// file whole. On failure the thread's last error holds Windows' code
// (LastErrorMessage gives its text). A target another process holds open is
// waited for (16 tries, 200 ms apart); a full disk or a refused access fails
// at once, as do an empty path and a missing folder. The first write into a
// folder removes the temporary files that writers which ended before they
// were done left there.
//
// Splits the text at CR, LF or CR LF and writes each line followed by CR LF
// in the ANSI code page, without a mark. A text the code page cannot hold is
// written as UTF-8 with its mark instead, so nothing is lost.
bool SaveTextFile(const std::string& fileName, const std::string& text);
// The file's bytes as they are (XML and other self-describing files); retried
// as LoadTextFile is.
bool LoadFileBytes(const std::string& fileName, std::string& bytes);
// Replaces the file with the bytes as they are.
bool SaveFileBytes(const std::string& fileName, const std::string& bytes);
// Makes a new file holding the bytes; false when a file of that name exists
// already (another process or computer got there first) or it cannot be
// written. Appears whole or not at all.
bool CreateNewFile(const std::string& fileName, const std::string& bytes);
// As SaveTextFile, but only into a file this call creates: false when a file
// of that name exists already (another writer got there first).
bool SaveNewTextFile(const std::string& fileName, const std::string& text);
// Windows' text for a system error code: "There is not enough space on the
// disk." for 112, "Access is denied." for 5.
std::string SysErrorMessage(std::uint32_t code);
// The same for the calling thread's last error.
std::string LastErrorMessage();
// Deletes the files of the folder matching the mask (DOS wildcards) that no
// running writer holds open; how many went.
int RemoveAbandonedFiles(const std::string& folder, const std::string& mask);

// --- File and folder queries
// A file (not a folder) of that name exists.
bool FileExists(std::string_view path);
// A folder of that name exists; links are followed.
bool DirExists(std::string_view path);
// Creates the folder and every missing folder above it; true when it exists afterwards.
bool ForceDirectories(std::string_view path);
// Last write of the folder's own entry, local time, to two seconds; 0 when
// missing, hidden or system.
platform::TDateTime GetFolderDate(std::string_view folder);
// Last write of the file, local time, to two seconds; 0 when missing (a
// folder counts as missing).
platform::TDateTime GetFileDate(std::string_view fileName);
// Creation time of the first match of the path (wildcards allowed, hidden and
// system entries included), local time with milliseconds; 0 when none.
platform::TDateTime GetFileCreationDate(std::string_view path);
// Whole seconds, minutes or days between now and GetFileDate; -1 when missing.
std::int64_t GetFileAgeSeconds(std::string_view fileName);
std::int64_t GetFileAgeMinutes(std::string_view fileName);
std::int64_t GetFileAgeDays(std::string_view fileName);
// Size in bytes (files of 2 GiB or more give 2147483647); -1 when missing.
std::int32_t GetFileSize(std::string_view fileName);
// GetFileSize / 1000, a non-empty file giving at least 1; -1 and 0 pass through.
std::int32_t GetFileSizeKB(std::string_view fileName);
// True when the file exists and cannot be opened for reading and writing
// with no sharing.
bool IsFileInUse(std::string_view fileName);
// The first byteCount bytes (at most the file's size) as upper-case hex.
std::string GetFileSignature(std::string_view fileName, int byteCount);

// --- Listings and walks
// Ordinary files: hidden files, system files and folders are skipped. Entries
// come in the order the file system gives them; "." and ".." never.

// Appends the names of the folder's sub-folders (hidden ones included).
void ListSubFolders(TStringList& list, std::string_view folder, const TAbortCallback& callback = {});
// Appends the names of the sub-folders whose names begin with the prefix.
void ListSubFoldersByPrefix(TStringList& list, std::string_view folder, std::string_view prefix);
// Appends the full paths of the folder's ordinary files (of one extension
// when it is not blank).
void ListFiles(TStringList& list, std::string_view folder, std::string_view extension,
               const TAbortCallback& callback = {});
// Appends the names of the ordinary files matching prefix + "*" + extension.
void ListFileNames(TStringList& list, std::string_view folder, std::string_view prefix,
                   std::string_view extension);
// Calls back for every ordinary file; false when the folder is missing or
// the callback aborted.
bool ForEachFile(std::string_view folder, std::string_view extension, const TFolderCallback& callback);
// Every file and folder below the folder, hidden and system ones included: a
// folder's files first, then each sub-folder followed by its contents.
// Sub-folders named in the exclusion list (full paths, ignoring case) are
// neither reported nor entered. False when missing or aborted.
bool WalkFolderTree(std::string_view folder, const TStringList* exclusions,
                    const TFolderCallback& callback);
// Appends the full paths of the ordinary files of the folder and of every
// folder below it (hidden folders are entered), depth first.
void ListFilesRecursive(TStringList& list, std::string_view folder, std::string_view extension,
                        const TAbortCallback& callback = {});

// --- Free names and numbers
// The path when no file of that name exists or it is the reusable one,
// otherwise the first free "<path without extension>_<n><extension>", n from 2.
std::string GetUniqueFileName(std::string_view path, std::string_view reusablePath);
// The next count free numbers after the prefix in the folder, each padded to
// the digits, comma-separated (see the numbering rules of the naming rules).
std::string GetNextNumbers(std::string_view prefix, std::string_view folder,
                           std::string_view extension, int digits, bool fillGaps, bool folders,
                           int count);

// --- Shell file operations
// Operation codes and option flags of the shell's file operation.
inline constexpr unsigned kFoMove = 1;
inline constexpr unsigned kFoCopy = 2;
inline constexpr unsigned kFoDelete = 3;
inline constexpr unsigned kFoRename = 4;
inline constexpr std::uint16_t kFofSilent = 0x0004;
inline constexpr std::uint16_t kFofNoConfirmation = 0x0010;
inline constexpr std::uint16_t kFofAllowUndo = 0x0040;
inline constexpr std::uint16_t kFofNoConfirmMkDir = 0x0200;
inline constexpr std::uint16_t kFofNoErrorUi = 0x0400;
inline constexpr std::uint16_t kFofNoCopySecurityAttribs = 0x0800;

// Runs the shell's file operation on one source and one target (delete, move
// and rename drop one trailing backslash of the source). True when the shell
// reports success and nothing was aborted.
bool ShellFileOperation(std::string_view source, std::string_view target, std::uint16_t flags,
                        unsigned operation);
// A file or a whole folder tree; to the Recycle Bin unless permanent.
bool DeleteItem(std::string_view path, bool showErrors, bool showProgress, bool permanent,
                bool confirm);
bool CopyItem(std::string_view source, std::string_view target, bool showErrors, bool showProgress,
              bool confirm);
bool MoveItem(std::string_view source, std::string_view target, bool showErrors, bool showProgress,
              bool confirm);
// True when the path is not blank and, afterwards, names no file or folder.
bool RemoveItem(std::string_view path, bool permanent);
// RemoveItem, then up to retries + 1 more attempts one second apart.
bool RemoveItemWithRetries(std::string_view path, int retries, bool permanent);
// Deletes the folder's ordinary files (of the extension) older than the days
// (at least 1); the number deleted.
int DeleteOldFiles(std::string_view folder, std::string_view extension, int days);
// Deletes the folder's ordinary files (of the extension); false when one of
// them could not be deleted.
bool DeleteFilesInFolder(std::string_view folder, std::string_view extension);
// Writes "CanAccess.txt" into the folder and removes it again.
bool CanWriteToFolder(std::string_view folder);

// --- Attributes, access and shortcuts
// True when the hidden attribute was clear and has now been set.
bool HideFile(std::string_view path);
// True when the hidden attribute was set and has now been cleared.
bool UnhideFile(std::string_view path);
// Gives the group Everyone full control of the file or folder, inherited by
// everything below a folder.
bool GrantEveryoneAccess(std::string_view path);
// The target stored in a ".lnk" file (a UNC form preferred); empty on failure.
std::string GetShortcutTarget(std::string_view linkPath);
// Writes a ".lnk" file pointing at the target, working folder the target's
// folder; an existing link is replaced. Failures are ignored.
void CreateShortcut(std::string_view linkPath, std::string_view target);

}  // namespace qb::utils
