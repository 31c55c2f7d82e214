// Folder listings and walks, free file names and numbers.
#include <limits>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qb::utils {

namespace pf = qb::platform;

namespace {

// A link that leads back up the tree must not make a walk endless.
constexpr int kMaxWalkDepth = 256;

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

bool IsOrdinaryFile(pf::DWord attributes) {
  return (attributes & (pf::fa::kDirectory | pf::fa::kHidden | pf::fa::kSystem)) == 0;
}

// Calls onEntry for every entry but "." and ".."; onEntry returns false to
// stop. Listings ask only for what they look at: names for the folder bit,
// kinds to tell ordinary files, which saves the host a look per entry.
template <typename F>
void Enumerate(const std::string& pattern, pf::FindDetail detail, F&& onEntry) {
  pf::FindData data;
  pf::HFind find = pf::FindFirstFileEx(pattern, detail, &data);
  if (find == pf::kInvalidFindHandle) return;
  do {
    if (IsDots(data.fileName)) continue;
    if (!onEntry(data)) break;
  } while (pf::FindNextFile(find, &data));
  pf::FindClose(find);
}

// One entry of a folder, as far as the listings need it.
struct Entry {
  std::string name;
  pf::DWord attributes;
};

// The folder's entries ("*.*"), read once for every pass a listing makes.
std::vector<Entry> ReadEntries(const std::string& base) {
  std::vector<Entry> entries;
  Enumerate(base + "*.*", pf::FindDetail::kKind, [&](const pf::FindData& data) {
    entries.push_back({data.fileName, data.attributes});
    return true;
  });
  return entries;
}

std::string ExtensionPattern(std::string_view folder, std::string_view extension) {
  std::string ext = Trim(extension);
  if (ext.empty()) return AddBackslash(folder) + "*.*";
  if (ext[0] != '.') ext.insert(ext.begin(), '.');
  return AddBackslash(folder) + "*" + ext;
}

enum class WalkResult { kDone, kMissing, kAborted };

WalkResult Walk(std::string_view folder, const TStringList* exclusions,
                const TFolderCallback& callback, int depth) {
  // Below the top a folder comes from its parent's entries; one that vanished
  // since lists as empty.
  if (depth == 0 && !DirExists(folder)) return WalkResult::kMissing;
  const std::string base = AddBackslash(folder);
  std::vector<std::string> subFolders;
  bool aborted = false;
  Enumerate(base + "*.*", pf::FindDetail::kNames, [&](const pf::FindData& data) {
    std::string path = base + data.fileName;
    if (data.attributes & pf::fa::kDirectory) {
      subFolders.push_back(std::move(path));
      return true;
    }
    if (callback) callback(path, false, aborted);
    return !aborted;
  });
  if (aborted) return WalkResult::kAborted;
  if (exclusions) {
    std::erase_if(subFolders, [&](const std::string& path) {
      for (const auto& excluded : *exclusions)
        if (pf::SameTextI(excluded, path)) return true;
      return false;
    });
  }
  for (const auto& sub : subFolders) {
    if (callback) callback(sub, true, aborted);
    if (aborted) return WalkResult::kAborted;
    // A folder that vanished meanwhile is no reason to stop the walk.
    if (depth < kMaxWalkDepth && Walk(sub, exclusions, callback, depth + 1) == WalkResult::kAborted)
      return WalkResult::kAborted;
  }
  return WalkResult::kDone;
}

// The folder's files (as ListFiles), then each sub-folder's (as ListSubFolders
// finds them), with the same calls back; the folder is read once when no
// extension narrows its files.
void ListRecursive(TStringList& list, std::string_view folder, std::string_view extension,
                   const TAbortCallback& callback, int depth) {
  if (depth == 0 && !DirExists(folder)) return;
  const std::string base = AddBackslash(folder);
  const std::vector<Entry> entries = ReadEntries(base);
  bool abort = false;
  if (Trim(extension).empty()) {
    for (const auto& entry : entries) {
      if (!IsOrdinaryFile(entry.attributes)) continue;
      list.Add(base + entry.name);
      if (callback) callback(abort);
      if (abort) break;
    }
  } else {
    ListFiles(list, folder, extension, callback);
  }
  abort = false;
  if (callback) callback(abort);
  if (abort) return;
  std::vector<std::string> subFolders;
  for (const auto& entry : entries) {
    if (entry.attributes & pf::fa::kDirectory) subFolders.push_back(entry.name);
    if (callback) callback(abort);
    if (abort) break;
  }
  // Stopping the sub-folder listing stops only that listing.
  abort = false;
  if (depth >= kMaxWalkDepth) return;
  for (const auto& name : subFolders) {
    ListRecursive(list, base + name, extension, callback, depth + 1);
    if (callback) callback(abort);
    if (abort) return;
  }
}

// StrToIntDef(text, 0) for the decimal texts a number suffix holds.
long long ToNumber(const std::string& text) {
  if (text.empty()) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return 0;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  return negative ? -value : value;
}

}  // namespace

void ListSubFolders(TStringList& list, std::string_view folder, const TAbortCallback& callback) {
  try {
    if (!DirExists(folder)) return;
    bool abort = false;
    Enumerate(std::string(folder) + "\\*.*", pf::FindDetail::kNames, [&](const pf::FindData& data) {
      if (data.attributes & pf::fa::kDirectory) list.Add(data.fileName);
      if (callback) callback(abort);
      return !abort;
    });
  } catch (...) {
  }
}

void ListSubFoldersByPrefix(TStringList& list, std::string_view folder, std::string_view prefix) {
  try {
    if (!DirExists(folder)) return;
    const std::string pattern = Trim(prefix).empty() ? std::string(folder) + "\\*.*"
                                                     : AddBackslash(folder) + std::string(prefix) + "*.*";
    Enumerate(pattern, pf::FindDetail::kNames, [&](const pf::FindData& data) {
      if (data.attributes & pf::fa::kDirectory) list.Add(data.fileName);
      return true;
    });
  } catch (...) {
  }
}

void ListFiles(TStringList& list, std::string_view folder, std::string_view extension,
               const TAbortCallback& callback) {
  try {
    if (!DirExists(folder)) return;
    const std::string base = AddBackslash(folder);
    bool abort = false;
    Enumerate(ExtensionPattern(folder, extension), pf::FindDetail::kKind, [&](const pf::FindData& data) {
      if (!IsOrdinaryFile(data.attributes)) return true;
      list.Add(base + data.fileName);
      if (callback) callback(abort);
      return !abort;
    });
  } catch (...) {
  }
}

void ListFileNames(TStringList& list, std::string_view folder, std::string_view prefix,
                   std::string_view extension) {
  try {
    if (!DirExists(folder)) return;
    std::string ext(extension);
    if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
    Enumerate(AddBackslash(folder) + std::string(prefix) + "*" + ext, pf::FindDetail::kKind,
              [&](const pf::FindData& data) {
      if (IsOrdinaryFile(data.attributes)) list.Add(data.fileName);
      return true;
    });
  } catch (...) {
  }
}

bool ForEachFile(std::string_view folder, std::string_view extension, const TFolderCallback& callback) {
  try {
    if (!DirExists(folder)) return false;
    const std::string base = AddBackslash(folder);
    bool abort = false;
    Enumerate(ExtensionPattern(folder, extension), pf::FindDetail::kKind, [&](const pf::FindData& data) {
      if (!IsOrdinaryFile(data.attributes)) return true;
      if (callback) callback(base + data.fileName, false, abort);
      return !abort;
    });
    return !abort;
  } catch (...) {
    return false;
  }
}

bool WalkFolderTree(std::string_view folder, const TStringList* exclusions,
                    const TFolderCallback& callback) {
  try {
    return Walk(folder, exclusions, callback, 0) == WalkResult::kDone;
  } catch (...) {
    return false;
  }
}

void ListFilesRecursive(TStringList& list, std::string_view folder, std::string_view extension,
                        const TAbortCallback& callback) {
  try {
    ListRecursive(list, folder, extension, callback, 0);
  } catch (...) {
  }
}

std::string GetUniqueFileName(std::string_view path, std::string_view reusablePath) {
  try {
    std::string candidate(path);
    const std::string stem = RemoveExt(path);
    const std::string ext = ExtractFileExt(path);
    for (long long counter = 2; FileExists(candidate) && !SamePath(candidate, reusablePath); ++counter)
      candidate = stem + "_" + std::to_string(counter) + ext;
    return candidate;
  } catch (...) {
    return std::string(path);
  }
}

std::string GetNextNumbers(std::string_view prefix, std::string_view folder, std::string_view extension,
                           int digits, bool fillGaps, bool folders, int count) {
  try {
    if (!DirExists(AddBackslash(folder))) return {};
    long long limit = 1;
    for (int i = 0; i < std::min(digits, 18); ++i) limit *= 10;

    TStringList candidates;
    if (folders) ListSubFoldersByPrefix(candidates, folder, prefix);
    else ListFileNames(candidates, folder, prefix, extension);

    // Numbers in numeric order (a sorted set, so order holds past six digits too).
    std::set<long long> used;
    const std::size_t prefixUnits = pf::Utf16Length(prefix);
    for (int i = candidates.Count() - 1; i >= 0; --i) {
      const std::u16string bare = pf::Utf8ToUtf16(GetBareName(candidates[i]));
      const std::string rest =
          Trim(bare.size() > prefixUnits ? pf::Utf16ToUtf8(bare.substr(prefixUnits)) : std::string());
      const long long number = ToNumber(rest);
      if (number > 0 && (static_cast<int>(rest.size()) <= digits || number > limit - 1))
        used.insert(number);
    }

    std::string result;
    long long current = 0;
    for (int i = 0; i < std::max(count, 1); ++i) {
      if (!used.empty()) {
        if (fillGaps) {
          for (long long value : used) {
            if (value - 1 > current) break;
            current = value;
          }
        } else {
          current = *used.rbegin();
        }
      }
      if (i > 0) result += ",";
      result += ZeroPad(current + 1, digits);
      used.insert(current + 1);
    }
    return result;
  } catch (...) {
    return {};
  }
}

}  // namespace qb::utils
