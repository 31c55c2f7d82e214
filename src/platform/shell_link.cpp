// Shortcut files in the shell-link binary format.
#include "platform/shell_link.h"

#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/text.h"

namespace qb::platform {

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// LinkFlags.
constexpr std::uint32_t kHasLinkTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;

// LinkInfoFlags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;

constexpr std::uint32_t kDriveFixed = 3;

std::string AnsiZ(std::string_view text) { return Utf8ToAnsi(text) + '\0'; }
std::string WideZ(std::string_view text) { return Utf8ToUtf16LeBytes(text) + std::string(2, '\0'); }

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool Has(std::size_t at, std::size_t n) const { return at <= data_.size() && n <= data_.size() - at; }
  std::uint16_t U16(std::size_t at) const { return ReadLittleEndian<std::uint16_t>(data_, at); }
  std::uint32_t U32(std::size_t at) const { return ReadLittleEndian<std::uint32_t>(data_, at); }
  std::uint64_t U64(std::size_t at) const { return ReadLittleEndian<std::uint64_t>(data_, at); }
  // NUL-terminated ANSI text starting at, limited to the end.
  bool AnsiZAt(std::size_t at, std::size_t end, std::string* out) const {
    if (at >= end || end > data_.size()) return false;
    auto nul = data_.find('\0', at);
    if (nul == std::string_view::npos || nul >= end) return false;
    *out = AnsiToUtf8(data_.substr(at, nul - at));
    return true;
  }
  bool WideZAt(std::size_t at, std::size_t end, std::string* out) const {
    if (end > data_.size()) return false;
    for (std::size_t i = at; i + 1 < end; i += 2) {
      if (data_[i] == '\0' && data_[i + 1] == '\0') {
        *out = Utf16LeBytesToUtf8(data_.substr(at, i - at));
        return true;
      }
    }
    return false;
  }
  std::string_view Slice(std::size_t at, std::size_t n) const { return data_.substr(at, n); }
  std::size_t Size() const { return data_.size(); }

 private:
  std::string_view data_;
};

bool IsUnc(std::string_view path) {
  return path.size() > 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

// "\\server\share" and the rest below it.
void SplitUnc(std::string_view path, std::string* share, std::string* suffix) {
  std::size_t slashes = 0, i = 2;
  for (; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      if (++slashes == 2) break;
    }
  }
  *share = std::string(path.substr(0, i));
  *suffix = i < path.size() ? std::string(path.substr(i + 1)) : std::string();
}

std::string BuildLinkInfo(const ShellLink& link) {
  // One form per link: the local path when there is one.
  const bool local = !link.localPath.empty();
  const bool network = !local && !link.networkPath.empty();
  std::string info(0x24, '\0');
  std::uint32_t flags = (local ? kVolumeIdAndLocalBasePath : 0) |
                        (network ? kCommonNetworkRelativeLinkAndPathSuffix : 0);
  StoreLittleEndian<std::uint32_t>(info, 4, 0x24);
  StoreLittleEndian<std::uint32_t>(info, 8, flags);
  std::string share, suffix;
  if (network) SplitUnc(link.networkPath, &share, &suffix);
  if (local) {
    StoreLittleEndian<std::uint32_t>(info, 12, static_cast<std::uint32_t>(info.size()));  // VolumeID
    std::string volume;
    AppendLittleEndian<std::uint32_t>(volume, 0);  // size, set below
    AppendLittleEndian<std::uint32_t>(volume, kDriveFixed);
    AppendLittleEndian<std::uint32_t>(volume, 0);     // serial number
    AppendLittleEndian<std::uint32_t>(volume, 0x10);  // label offset
    volume.push_back('\0');
    StoreLittleEndian<std::uint32_t>(volume, 0, static_cast<std::uint32_t>(volume.size()));
    info += volume;
    StoreLittleEndian<std::uint32_t>(info, 16, static_cast<std::uint32_t>(info.size()));
    info += AnsiZ(link.localPath);
  }
  if (network) {
    StoreLittleEndian<std::uint32_t>(info, 20, static_cast<std::uint32_t>(info.size()));
    std::string cnrl(0x1C, '\0');
    StoreLittleEndian<std::uint32_t>(cnrl, 8, 0x1C);  // NetNameOffset; above 0x14, so the unicode offsets follow
    cnrl += AnsiZ(share);
    StoreLittleEndian<std::uint32_t>(cnrl, 20, static_cast<std::uint32_t>(cnrl.size()));
    cnrl += WideZ(share);
    StoreLittleEndian<std::uint32_t>(cnrl, 0, static_cast<std::uint32_t>(cnrl.size()));
    info += cnrl;
  }
  // The common path suffix: what follows the share (empty for a local path).
  StoreLittleEndian<std::uint32_t>(info, 24, static_cast<std::uint32_t>(info.size()));
  info += AnsiZ(network ? suffix : std::string());
  if (local) {
    StoreLittleEndian<std::uint32_t>(info, 28, static_cast<std::uint32_t>(info.size()));
    info += WideZ(link.localPath);
  }
  StoreLittleEndian<std::uint32_t>(info, 32, static_cast<std::uint32_t>(info.size()));
  info += WideZ(network ? suffix : std::string());
  StoreLittleEndian<std::uint32_t>(info, 0, static_cast<std::uint32_t>(info.size()));
  return info;
}

bool ParseLinkInfo(const Reader& r, std::size_t at, ShellLink* link, std::size_t* next) {
  if (!r.Has(at, 0x1C)) return false;
  const std::uint32_t size = r.U32(at);
  const std::uint32_t headerSize = r.U32(at + 4);
  if (size < 0x1C || !r.Has(at, size) || headerSize < 0x1C || headerSize > size) return false;
  const std::size_t end = at + size;
  const std::uint32_t flags = r.U32(at + 8);
  const std::uint32_t localOffset = r.U32(at + 16);
  const std::uint32_t networkOffset = r.U32(at + 20);
  const std::uint32_t suffixOffset = r.U32(at + 24);
  const bool unicode = headerSize >= 0x24;
  const std::uint32_t localOffsetW = unicode ? r.U32(at + 28) : 0;
  const std::uint32_t suffixOffsetW = unicode ? r.U32(at + 32) : 0;

  std::string suffix;
  if (!(suffixOffsetW && r.WideZAt(at + suffixOffsetW, end, &suffix)) && suffixOffset)
    r.AnsiZAt(at + suffixOffset, end, &suffix);
  if (flags & kVolumeIdAndLocalBasePath) {
    std::string base;
    if (!(localOffsetW && r.WideZAt(at + localOffsetW, end, &base)) &&
        !(localOffset && r.AnsiZAt(at + localOffset, end, &base)))
      return false;
    link->localPath = base + suffix;
  }
  if ((flags & kCommonNetworkRelativeLinkAndPathSuffix) && networkOffset) {
    const std::size_t cn = at + networkOffset;
    if (!r.Has(cn, 0x14) || cn + r.U32(cn) > end) return false;
    const std::size_t cnEnd = cn + r.U32(cn);
    const std::uint32_t netNameOffset = r.U32(cn + 8);
    const std::uint32_t netNameOffsetW = netNameOffset > 0x14 && r.Has(cn, 0x1C) ? r.U32(cn + 20) : 0;
    std::string share;
    if (!(netNameOffsetW && r.WideZAt(cn + netNameOffsetW, cnEnd, &share)) &&
        !r.AnsiZAt(cn + netNameOffset, cnEnd, &share))
      return false;
    link->networkPath = suffix.empty() ? share : share + "\\" + suffix;
  }
  *next = end;
  return true;
}

// Long name of a file entry item from its 0xBEEF0004 extension block.
bool ExtensionLongName(const Reader& r, std::size_t from, std::size_t end, std::string* name) {
  for (std::size_t at = from; at + 8 <= end; at += 2) {
    if (r.U32(at + 4) != 0xBEEF0004) continue;
    const std::uint16_t size = r.U16(at);
    const std::uint16_t version = r.U16(at + 2);
    if (size < 8 || at + size > end) return false;
    std::size_t offset = 18;
    if (version >= 7) offset += 18;
    if (version >= 3) offset += 2;
    if (version >= 9) offset += 4;
    if (version >= 8) offset += 4;
    return version >= 3 && r.WideZAt(at + offset, at + size, name) && !name->empty();
  }
  return false;
}

// The file-system path an ID list names: a drive item, then file entries.
bool IdListPath(const Reader& r, std::size_t at, std::size_t end, std::string* path) {
  std::string result;
  bool haveDrive = false;
  while (at + 2 <= end) {
    const std::uint16_t size = r.U16(at);
    if (size == 0) break;
    if (size < 3 || at + size > end) return false;
    const std::size_t itemEnd = at + size;
    const unsigned type = static_cast<unsigned char>(r.Slice(at + 2, 1)[0]);
    if (type == 0x1F) {
      // A shell folder (My Computer): nothing of the path.
    } else if ((type & 0x70) == 0x20) {
      std::string drive;
      if (!r.AnsiZAt(at + 3, itemEnd, &drive)) return false;
      result = drive;
      haveDrive = true;
    } else if ((type & 0x70) == 0x30) {
      if (!haveDrive || size < 15) return false;
      std::string name;
      const bool unicodeName = (type & 0x04) != 0;
      std::size_t nameEnd = itemEnd;
      if (unicodeName) {
        if (!r.WideZAt(at + 14, itemEnd, &name)) return false;
      } else {
        if (!r.AnsiZAt(at + 14, itemEnd, &name)) return false;
        nameEnd = at + 14 + Utf8ToAnsi(name).size() + 1;
        std::string longName;
        if (ExtensionLongName(r, nameEnd + (nameEnd - at) % 2, itemEnd, &longName)) name = longName;
      }
      if (!result.empty() && result.back() != '\\') result += '\\';
      result += name;
    } else {
      return false;
    }
    at = itemEnd;
  }
  if (!haveDrive) return false;
  *path = result;
  return true;
}

std::string NormalizeDots(const std::string& path) {
  std::vector<std::string> parts;
  std::string prefix;
  std::size_t start = 0;
  if (IsUnc(path)) {
    prefix = "\\\\";
    start = 2;
  }
  std::string current;
  auto flush = [&] {
    if (current == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!current.empty() && current != ".") {
      parts.push_back(current);
    }
    current.clear();
  };
  for (std::size_t i = start; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') flush();
    else current.push_back(path[i]);
  }
  flush();
  std::string out = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

}  // namespace

void ShellLink::SetPath(std::string_view given) {
  // As Windows: one pair of enclosing quotes goes, and a drive letter is
  // stored in capitals.
  std::string unquoted(given);
  if (unquoted.size() >= 2 && unquoted.front() == '"' && unquoted.back() == '"')
    unquoted = unquoted.substr(1, unquoted.size() - 2);
  if (unquoted.size() >= 2 && unquoted[1] == ':' && unquoted[0] >= 'a' && unquoted[0] <= 'z')
    unquoted[0] = static_cast<char>(unquoted[0] - 'a' + 'A');
  const std::string_view path = unquoted;
  if (IsUnc(path)) {
    networkPath = std::string(path);
    localPath.clear();
  } else {
    localPath = std::string(path);
    networkPath.clear();
  }
  FileAttributeData data;
  if (GetFileAttributesEx(path, &data)) {
    fileAttributes = data.attributes;
    creationTime = data.creationTime;
    accessTime = data.lastAccessTime;
    writeTime = data.lastWriteTime;
    fileSize = static_cast<DWord>(data.fileSize);
  } else {
    fileAttributes = 0;
    creationTime = accessTime = writeTime = FileTime{};
    fileSize = 0;
  }
}

std::string ShellLink::GetPath(DWord flags) const {
  if ((flags & slgp::kUncPriority) && !networkPath.empty()) return networkPath;
  return localPath.empty() ? networkPath : localPath;
}

std::string EncodeShellLink(const ShellLink& link) {
  std::uint32_t flags = kIsUnicode;
  const bool hasInfo = !link.localPath.empty() || !link.networkPath.empty();
  if (hasInfo) flags |= kHasLinkInfo;
  else flags |= kForceNoLinkInfo;
  if (!link.description.empty()) flags |= kHasName;
  if (!link.relativePath.empty()) flags |= kHasRelativePath;
  if (!link.workingDirectory.empty()) flags |= kHasWorkingDir;
  if (!link.arguments.empty()) flags |= kHasArguments;
  if (!link.iconLocation.empty()) flags |= kHasIconLocation;

  std::string out;
  AppendLittleEndian<std::uint32_t>(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
  AppendLittleEndian<std::uint32_t>(out, flags);
  AppendLittleEndian<std::uint32_t>(out, link.fileAttributes);
  AppendLittleEndian<std::uint64_t>(out, link.creationTime.value);
  AppendLittleEndian<std::uint64_t>(out, link.accessTime.value);
  AppendLittleEndian<std::uint64_t>(out, link.writeTime.value);
  AppendLittleEndian<std::uint32_t>(out, link.fileSize);
  AppendLittleEndian<std::uint32_t>(out, static_cast<std::uint32_t>(link.iconIndex));
  AppendLittleEndian<std::uint32_t>(out, static_cast<std::uint32_t>(link.showCommand));
  AppendLittleEndian<std::uint16_t>(out, link.hotKey);
  AppendLittleEndian<std::uint16_t>(out, 0);
  AppendLittleEndian<std::uint32_t>(out, 0);
  AppendLittleEndian<std::uint32_t>(out, 0);
  if (hasInfo) out += BuildLinkInfo(link);
  for (const std::string* s : {&link.description, &link.relativePath, &link.workingDirectory,
                               &link.arguments, &link.iconLocation}) {
    if (s->empty()) continue;
    const std::string wide = Utf8ToUtf16LeBytes(*s);
    AppendLittleEndian<std::uint16_t>(out, static_cast<std::uint16_t>(std::min<std::size_t>(wide.size() / 2, 0xFFFF)));
    out += wide.substr(0, std::min<std::size_t>(wide.size(), 0xFFFF * 2));
  }
  AppendLittleEndian<std::uint32_t>(out, 0);  // terminal block of the extra data
  return out;
}

bool DecodeShellLink(std::string_view bytes, ShellLink* link) {
  Reader r(bytes);
  if (!r.Has(0, kHeaderSize) || r.U32(0) != kHeaderSize ||
      std::memcmp(bytes.data() + 4, kLinkClsid, sizeof kLinkClsid) != 0)
    return false;
  ShellLink result;
  const std::uint32_t flags = r.U32(20);
  result.fileAttributes = r.U32(24);
  result.creationTime.value = r.U64(28);
  result.accessTime.value = r.U64(36);
  result.writeTime.value = r.U64(44);
  result.fileSize = r.U32(52);
  result.iconIndex = static_cast<std::int32_t>(r.U32(56));
  result.showCommand = static_cast<int>(r.U32(60));
  result.hotKey = r.U16(64);
  std::size_t at = kHeaderSize;
  std::string idListPath;
  if (flags & kHasLinkTargetIdList) {
    if (!r.Has(at, 2)) return false;
    const std::uint16_t size = r.U16(at);
    if (!r.Has(at + 2, size)) return false;
    if (!IdListPath(r, at + 2, at + 2 + size, &idListPath)) idListPath.clear();
    at += 2 + static_cast<std::size_t>(size);
  }
  if ((flags & kHasLinkInfo) && !(flags & kForceNoLinkInfo)) {
    if (!ParseLinkInfo(r, at, &result, &at)) return false;
  } else if (flags & kHasLinkInfo) {
    if (!r.Has(at, 4) || !r.Has(at, r.U32(at))) return false;
    at += r.U32(at);
  }
  if (result.localPath.empty() && result.networkPath.empty() && !idListPath.empty())
    result.localPath = idListPath;
  const bool unicode = (flags & kIsUnicode) != 0;
  const std::pair<std::uint32_t, std::string*> strings[] = {
      {kHasName, &result.description},       {kHasRelativePath, &result.relativePath},
      {kHasWorkingDir, &result.workingDirectory}, {kHasArguments, &result.arguments},
      {kHasIconLocation, &result.iconLocation}};
  for (auto [flag, target] : strings) {
    if (!(flags & flag)) continue;
    if (!r.Has(at, 2)) return false;
    const std::size_t count = r.U16(at);
    const std::size_t bytesLong = unicode ? count * 2 : count;
    if (!r.Has(at + 2, bytesLong)) return false;
    *target = unicode ? Utf16LeBytesToUtf8(r.Slice(at + 2, bytesLong)) : AnsiToUtf8(r.Slice(at + 2, bytesLong));
    at += 2 + bytesLong;
  }
  *link = std::move(result);
  return true;
}

Long LoadShellLink(std::string_view linkPath, ShellLink* link) {
  HFile file = CreateFile(linkPath, access::kGenericRead, share::kRead | share::kWrite,
                          disposition::kOpenExisting);
  if (file == kInvalidFileHandle) return static_cast<Long>(GetLastError());
  std::string bytes;
  std::int64_t size = 0;
  bool ok = GetFileSizeEx(file, &size) && size >= 0 && size < (16 << 20);
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    DWord got = 0;
    ok = ReadFile(file, bytes.data(), static_cast<DWord>(bytes.size()), &got);
    bytes.resize(got);
  }
  CloseFileHandle(file);
  if (!ok) return win::kErrorAccessDenied;
  if (!DecodeShellLink(bytes, link)) return win::kErrorBadFormat;
  if (link->localPath.empty() && link->networkPath.empty() && !link->relativePath.empty()) {
    // Only a path relative to where the link lies.
    std::string folder(linkPath);
    auto slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    link->localPath = NormalizeDots(folder + link->relativePath);
  }
  return win::kErrorSuccess;
}

Long SaveShellLink(std::string_view linkPath, const ShellLink& link) {
  const std::string bytes = EncodeShellLink(link);
  const DWord old = GetFileAttributes(linkPath);
  const DWord keep = old == fa::kInvalid ? 0 : old & (fa::kHidden | fa::kSystem);
  HFile file = CreateFile(linkPath, access::kGenericWrite, share::kNone, disposition::kCreateAlways,
                          fa::kNormal | keep);
  if (file == kInvalidFileHandle) return static_cast<Long>(GetLastError());
  DWord put = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWord>(bytes.size()), &put) && put == bytes.size();
  Long error = ok ? win::kErrorSuccess : static_cast<Long>(GetLastError());
  CloseFileHandle(file);
  return error;
}

}  // namespace qb::platform
