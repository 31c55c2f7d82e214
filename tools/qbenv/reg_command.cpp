// qbenv reg: the registry of the emulated host, driven like Windows' reg command.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "platform/registry.h"
#include "platform/registry_exchange.h"
#include "platform/registry_file.h"
#include "platform/text.h"

namespace qbenv {
namespace {

namespace reg = qb::platform::reg;
namespace regfile = qb::platform::regfile;
namespace win = qb::platform::win;
using qb::platform::DWord;
using qb::platform::Long;

constexpr const char* kSuccess = "The operation completed successfully.";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.";
constexpr const char* kAccessDenied = "ERROR: Access is denied.";
constexpr const char* kCancelled = "The operation was canceled by the user.";
constexpr const char* kFileError =
    "ERROR: Error opening the file. There may be a disk or file system error.";
constexpr const char* kRegistryError = "ERROR: Error accessing the registry.";

void Usage(FILE* to) {
  std::fputs(
      "usage: qbenv reg OPERATION ARGS   (as Windows' REG command)\n"
      "  qbenv reg query KEY [/v NAME | /ve] [/s] [/se SEP] [/f DATA [/k] [/d] [/c] [/e]]\n"
      "                      [/t TYPE[,TYPE...]]\n"
      "  qbenv reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]\n"
      "  qbenv reg delete KEY [/v NAME | /ve | /va] [/f]\n"
      "  qbenv reg export KEY FILE [/y]\n"
      "  qbenv reg import FILE\n"
      "  qbenv reg protect KEY       mark KEY and its sub-keys read-only (emulated host only)\n"
      "  qbenv reg unprotect KEY     remove that mark\n"
      "  qbenv reg repair ROOT       keep every readable value of a damaged hive, save the\n"
      "                              original beside it and say what was dropped\n"
      "KEY   ROOT[\\SubKey], ROOT one of HKLM, HKCU, HKCR, HKEY_LOCAL_MACHINE,\n"
      "      HKEY_CURRENT_USER, HKEY_CLASSES_ROOT.\n"
      "TYPE  REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
      "      REG_BINARY, REG_NONE, or (extension of this host) a type code as a\n"
      "      number such as 0x80000009, whose /d DATA is hex bytes: /d 01000000.\n"
      "      REG_DWORD and REG_QWORD take decimal or 0x-hex numbers, REG_BINARY hex\n"
      "      bytes, REG_MULTI_SZ strings split at SEP (default \\0).\n"
      "FILE  a path of this machine. Exports are UTF-16LE with a byte-order mark, as\n"
      "      regedit writes them; imports read UTF-16LE, UTF-8 or ANSI.\n"
      "Without /f (/y for export), overwriting a value, deleting and overwriting a\n"
      "file ask (Yes/No) on standard input; no answer counts as No.\n"
      "An import reads a file whose first line is \"Windows Registry Editor Version\n"
      "5.00\" or \"REGEDIT4\"; another REGEDIT version is accepted and nothing read.\n"
      "Each line it cannot read is skipped with a warning and the rest applied, each\n"
      "hive in one write: when the registry refuses anything, nothing changes.\n"
      "Exit code 0 on success, 1 on failure or bad usage, as Windows' reg.\n",
      to);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Bad usage: one line, and exit code 1 as Windows' reg gives it (scripts check for 1).
int UsageError(const std::string& what, const std::string& op) {
  std::fprintf(stderr, "ERROR: %s Type \"REG %s /?\" for usage.\n", what.c_str(),
               qb::platform::AsciiUpper(op).c_str());
  return 1;
}

int SyntaxError(const std::string& op) { return UsageError("Invalid syntax.", op); }
int KeyError(const std::string& op) { return UsageError("Invalid key name.", op); }

// The hive's own words when it could not be loaded whole.
int CorruptHive(reg::HKey root) {
  std::string problem;
  // Called for the text it puts in problem; the status is not needed, because the caller already
  // knows that the hive is corrupt.
  reg::CheckHive(root, &problem);
  return Fail("ERROR: The registry hive is damaged and was left as it is: " + problem +
              "\nRun \"qbenv reg repair " + reg::RootKeyName(root) +
              "\" to keep every value that can be read.");
}

// Turns a registry status into one line on stderr and exit code 1; rc must not be 0, which would
// also be reported as an error. A caller that passes no root gets the general message for a
// corrupt hive, since CorruptHive has to know which hive to check and name.
int RegistryError(Long rc, reg::HKey root = 0) {
  if (rc == win::kErrorAccessDenied) return Fail(kAccessDenied);
  if (rc == win::kErrorFileNotFound || rc == win::kErrorKeyDeleted) return Fail(kNotFound);
  if (rc == win::kErrorRegistryCorrupt && root) return CorruptHive(root);
  if (rc == win::kErrorDiskFull) return Fail("ERROR: There is not enough space on the disk.");
  if (rc == win::kErrorInvalidParameter) return Fail("ERROR: The parameter is incorrect.");
  return Fail(kRegistryError);
}

int Done() {
  std::printf("%s\n", kSuccess);
  return 0;
}

// Asks on stdout, reads the answer from stdin; end of input is No.
bool Confirm(const std::string& prompt) {
  for (;;) {
    std::printf("%s", prompt.c_str());
    // The prompt has no line end, so it could stay in the buffer while the program already waits
    // for the answer.
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) {
      std::printf("\n");
      return false;
    }
    // Case, a trailing carriage return and trailing spaces do not count, so "YES \r" is yes.
    // Anything else, such as an empty line, asks again.
    auto a = qb::platform::AsciiLower(answer);
    while (!a.empty() && (a.back() == '\r' || a.back() == ' ')) a.pop_back();
    if (a == "y" || a == "yes") return true;
    if (a == "n" || a == "no") return false;
  }
}

int Cancelled() {
  std::printf("%s\n", kCancelled);
  return 0;
}

// A parsed key: root and sub go to the registry calls, full is for output. HKLM\Software gives sub
// "Software" and full "HKEY_LOCAL_MACHINE\Software".
struct KeyName {
  reg::HKey root = 0;
  std::string sub;   // below the root, as typed
  std::string full;  // full root name, then the sub-key as typed
};

// Splits KEY into its parts and returns false for an unknown root or misplaced backslashes. The
// root is stored before the sub-key is checked, so a key that was refused must not be used.
bool ParseKeyName(const std::string& text, KeyName* key) {
  if (text.rfind("\\\\", 0) == 0) return false;  // no remote machines here
  std::string rootName, sub;
  regfile::SplitKeyName(text, &rootName, &sub);
  key->root = reg::RootKeyFromName(rootName);
  if (!key->root) return false;
  // One trailing backslash is allowed below a root key, as reg allows it.
  if (!sub.empty() && sub.back() == '\\') {
    // "Software\" becomes "Software", while "Software\\" still ends in a backslash after one is
    // taken off and is refused.
    sub.pop_back();
    if (sub.empty() || sub.back() == '\\') return false;
  } else if (sub.empty() && text.back() == '\\') {
    return false;
  }
  key->sub = sub;
  key->full = reg::RootKeyName(key->root) + (sub.empty() ? "" : "\\" + sub);
  return true;
}

// One parsed command line: switches that take an argument keep it.
struct Options {
  std::vector<std::string> positional;
  // Names are lower-case without the leading / or -. No second part means the switch came without
  // an argument, which differs from an empty one: /v alone against /v "".
  std::vector<std::pair<std::string, std::optional<std::string>>> switches;

  // The pointer leads into switches and is good only until another switch is added.
  const std::pair<std::string, std::optional<std::string>>* Find(const std::string& name) const {
    for (const auto& s : switches)
      if (s.first == name) return &s;
    return nullptr;
  }
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // Gives "" for a missing switch, one without an argument and one with an empty argument alike;
  // use Has or Find where these differ.
  std::string Arg(const std::string& name) const {
    auto* s = Find(name);
    return s && s->second ? *s->second : std::string();
  }
};

// A lone / or - is an ordinary word. A negative number such as -5 counts as a switch here.
bool IsSwitch(const std::string& a) { return a.size() >= 2 && (a[0] == '/' || a[0] == '-'); }

// withArg: switches followed by an argument; optionalArg: the argument may be missing.
bool ParseOptions(const Args& args, std::size_t from, const std::vector<std::string>& flags,
                  const std::vector<std::string>& withArg,
                  const std::vector<std::string>& optionalArg, Options* out) {
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    for (const auto& x : list)
      if (x == s) return true;
    return false;
  };
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!IsSwitch(a)) {
      out->positional.push_back(a);
      continue;
    }
    std::string name = qb::platform::AsciiLower(a.substr(1));
    if (name == "reg:32" || name == "reg:64") {
      // Both spellings are kept under the one name reg:, so a second one, even of the other width,
      // is refused.
      if (out->Has("reg:")) return false;
      out->switches.push_back({"reg:", std::nullopt});  // one view here
      continue;
    }
    // Refusing repeats here is what lets Find stop at the first match.
    if (out->Has(name)) return false;
    if (contains(flags, name)) {
      out->switches.push_back({name, std::nullopt});
    } else if (contains(withArg, name)) {
      if (i + 1 >= args.size()) return false;
      // A required argument is taken whatever it looks like, so /d -1 stores "-1" and /d /f stores
      // "/f".
      out->switches.push_back({name, args[++i]});
    } else if (contains(optionalArg, name)) {
      // An optional argument is taken only when it does not look like a switch: in /v /f text the
      // v stays without a name and /f is read in the next round.
      if (i + 1 < args.size() && !IsSwitch(args[i + 1])) out->switches.push_back({name, args[++i]});
      else out->switches.push_back({name, std::nullopt});
    } else {
      return false;
    }
  }
  return true;
}

// ---- Types and data -----------------------------------------------------------

struct TypeEntry {
  const char* name;
  DWord code;
};
// TypeName takes the first entry with a code and ParseType any matching name. REG_DWORD therefore
// has to stand before REG_DWORD_LITTLE_ENDIAN: both read as 4, and 4 is shown as REG_DWORD.
constexpr TypeEntry kTypes[] = {
    {"REG_NONE", 0},
    {"REG_SZ", 1},
    {"REG_EXPAND_SZ", 2},
    {"REG_BINARY", 3},
    {"REG_DWORD", 4},
    {"REG_DWORD_BIG_ENDIAN", 5},
    {"REG_LINK", 6},
    {"REG_MULTI_SZ", 7},
    {"REG_RESOURCE_LIST", 8},
    {"REG_FULL_RESOURCE_DESCRIPTOR", 9},
    {"REG_RESOURCE_REQUIREMENTS_LIST", 10},
    {"REG_QWORD", 11},
    {"REG_DWORD_LITTLE_ENDIAN", 4},  // the same type as REG_DWORD
};

// A code outside the table is shown as hex, for example 0x80000009, a form ParseType reads back.
// The longest such text is ten characters and the terminator, well within buf.
std::string TypeName(DWord type) {
  for (const auto& t : kTypes)
    if (t.code == type) return t.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", type);
  return buf;
}

// Reads decimal or 0x-hex digits up to max, with no sign, spaces or trailing text; *value is
// written only on success. max must be at least 15, the largest digit, or the subtraction in the
// overflow test would wrap.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t* value) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    pos = 2;
    base = 16;
  }
  std::uint64_t v = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : 99;
    if (d >= base) return false;
    // Tests before multiplying, so v never overflows. With max 255, "256" reaches v 25 and digit
    // 6: (255 - 6) / 10 is 24, and 25 is above it. For "255" the limit is 250 / 10 = 25, and the
    // digit is accepted.
    if (v > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  *value = v;
  return true;
}

// "REG_SZ", ... or a number such as 0x80000009.
bool ParseType(const std::string& text, DWord* type, bool numericAllowed = true) {
  for (const auto& t : kTypes) {
    if (qb::platform::SameTextAscii(text, t.name)) {
      *type = t.code;
      return true;
    }
  }
  std::uint64_t v = 0;
  // Numbers are tried after the names and must fit 32 bits; "0x80000009" passes, while an unknown
  // name such as REG_FOO fails on its first letter.
  if (!numericAllowed || !ParseNumber(text, 0xFFFFFFFFu, &v)) return false;
  *type = static_cast<DWord>(v);
  return true;
}

// Turns hex digits into raw bytes, ignoring commas and spaces: "1,02" leaves the digits 102, is
// padded to 0102 and gives the bytes 01 02. On false, bytes may hold the part already read.
bool ParseHexBytes(std::string text, std::string* bytes) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  if (digits.size() % 2) digits.insert(digits.begin(), '0');  // reg pads the first byte
  bytes->clear();
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    std::uint64_t b = 0;
    // The prefix makes ParseNumber read the pair as hex. An 0x typed in the data is not accepted,
    // because its x is no digit.
    if (!ParseNumber("0x" + digits.substr(i, 2), 0xFF, &b)) return false;
    bytes->push_back(static_cast<char>(b));
  }
  return true;
}

// UTF-16LE bytes with a two-byte terminator: "A" becomes 41 00 00 00.
std::string Utf16Z(const std::string& text) {
  std::string bytes = qb::platform::Utf8ToUtf16LeBytes(text);
  bytes.append(2, '\0');
  return bytes;
}

// REG_MULTI_SZ text split at a one-character separator (or the two
// characters \0): empty strings are refused, except one trailing separator and
// a text that is a single separator (one empty string).
bool BuildMultiString(const std::string& text, const std::string& separator, std::string* bytes) {
  bytes->clear();
  if (!text.empty()) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      // The separator must not be empty: find would return start each time and the loop would
      // never end. Add passes one character or the two-character default.
      auto at = text.find(separator, start);
      parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + separator.size();
    }
    // With a comma as separator, "a,b," splits into a, b and an empty part, which is dropped here.
    // A lone "," splits into two empty parts; one is left and is stored as one empty string.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    for (const auto& part : parts) {
      // An empty string inside the list would read as its end, so "a,,b" is refused.
      if (part.empty() && parts.size() > 1) return false;
      *bytes += Utf16Z(part);
    }
  }
  // The closing empty string; for empty text these two bytes are all that is stored.
  bytes->append(2, '\0');
  return true;
}

// The bytes reg add stores for /t TYPE /d DATA; false with *why when the data
// does not fit the type.
bool BuildData(DWord type, const std::optional<std::string>& data, const std::string& separator,
               std::string* bytes, std::string* why) {
  const std::string text = data.value_or("");
  switch (type) {
    case reg::kRegSz:
    case reg::kRegExpandSz:
    case reg::kRegNone:
      *bytes = Utf16Z(text);
      return true;
    case reg::kRegMultiSz:
      if (!BuildMultiString(text, separator, bytes)) {
        *why = "REG_MULTI_SZ data may not hold empty strings.";
        return false;
      }
      return true;
    case reg::kRegDword:
    case reg::kRegDwordBigEndian:  // stored as REG_DWORD is, as Windows does
    case reg::kRegQword: {
      const bool qword = type == reg::kRegQword;
      std::uint64_t v = 0;
      if (!data && !qword) {
        *why = "REG_DWORD needs /d DATA.";
        return false;
      }
      // Only a REG_QWORD gets here without data, and v is then stored as 0.
      bool ok = !data;
      // A minus sign is read for decimal REG_QWORD only. "-0x1" goes to the other branch and fails
      // there on the minus; the size test keeps text[2] from being read when there are just two
      // characters.
      if (data && qword && text.size() > 1 && text[0] == '-' && text[1] >= '0' && text[1] <= '9' &&
          (text.size() < 3 || (text[2] != 'x' && text[2] != 'X'))) {
        ok = ParseNumber(text.substr(1), ~0ull, &v);
        // Two's complement: "-1" gives v = 1 and then 0xFFFFFFFFFFFFFFFF.
        v = ~v + 1;  // as wcstoull negates
      } else if (data) {
        ok = ParseNumber(text, qword ? ~0ull : 0xFFFFFFFFull, &v);
      }
      if (!ok) {
        *why = std::string(qword ? "REG_QWORD" : "REG_DWORD") +
               " data must be a number in range, decimal or 0x-hex.";
        return false;
      }
      *bytes = qword ? qb::platform::LittleEndianBytes<std::uint64_t>(v)
                     : qb::platform::LittleEndianBytes(static_cast<std::uint32_t>(v));
      return true;
    }
    default:
      if (!ParseHexBytes(text, bytes)) {
        *why = "binary data must be hex digits.";
        return false;
      }
      return true;
  }
}

std::string HexUpper(const std::string& data) {
  std::string out;
  char buf[4];
  // The unsigned type matters: a negative char would be widened with its sign and print more than
  // two digits.
  for (unsigned char c : data) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

// The data column of reg query.
std::string DataText(DWord type, const std::string& data, const std::string& separator) {
  switch (type) {
    case reg::kRegSz:
    case reg::kRegExpandSz: {
      std::string text = qb::platform::Utf16LeBytesToUtf8(data);
      // Cut at the first NUL, so neither the stored terminator nor text after it is printed; with
      // no NUL the whole string stays.
      return text.substr(0, text.find('\0'));
    }
    case reg::kRegDword:
    case reg::kRegQword: {
      const std::size_t size = type == reg::kRegDword ? 4 : 8;
      // A number stored in the wrong length is shown as plain hex, so a two-byte REG_DWORD 01 00
      // prints 0100.
      if (data.size() != size) break;
      const std::uint64_t v = size == 4 ? qb::platform::ReadLittleEndian<std::uint32_t>(data)
                                        : qb::platform::ReadLittleEndian<std::uint64_t>(data);
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
      return buf;
    }
    case reg::kRegMultiSz: {
      std::string text = qb::platform::Utf16LeBytesToUtf8(data);
      std::vector<std::string> parts;
      std::size_t start = 0;
      while (start < text.size()) {
        auto nul = text.find('\0', start);
        if (nul == start) break;  // the empty string ends the list
        parts.push_back(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos) break;
        start = nul + 1;
      }
      std::string out;
      for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
      return out;
    }
    default:
      break;
  }
  return HexUpper(data);
}

std::string Row(const std::string& name, DWord type, const std::string& data,
                const std::string& separator) {
  return "    " + (name.empty() ? std::string("(Default)") : name) + "    " + TypeName(type) +
         "    " + DataText(type, data, separator) + "\n";
}

// ---- Key walking ------------------------------------------------------------------

class Key {
 public:
  // Key owns one open handle and closes it when it goes out of scope. Copying is off because two
  // owners would close the same handle. Open or create once per object, as another call would
  // overwrite h_ with the first handle still open.
  Key() = default;
  ~Key() {
    if (h_) reg::CloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  Long Open(reg::HKey root, const std::string& sub, DWord access = reg::kKeyRead) {
    return reg::OpenKey(root, sub, access, &h_);
  }
  Long Create(reg::HKey root, const std::string& sub, DWord access) {
    return reg::CreateKey(root, sub, access, &h_);
  }
  reg::HKey get() const { return h_; }

  struct ValueItem {
    std::string name;
    DWord type = 0;
    std::string data;
  };
  std::vector<ValueItem> Values() const {
    std::vector<ValueItem> out;
    ValueItem v;
    // Reads on until EnumValue reports anything but 0, so an error ends the list just as its end
    // does. The result is a copy, which lets Delete remove values while walking it.
    for (DWord i = 0; reg::EnumValue(h_, i, &v.name, &v.type, &v.data) == 0; ++i) out.push_back(v);
    return out;
  }
  std::vector<std::string> SubKeys() const {
    std::vector<std::string> out;
    std::string name;
    for (DWord i = 0; reg::EnumKey(h_, i, &name) == 0; ++i) out.push_back(name);
    return out;
  }

 private:
  reg::HKey h_ = 0;
};

std::string Join(const std::string& parent, const std::string& child) {
  return parent.empty() ? child : parent + "\\" + child;
}

// Deletes a key with everything below it, last sub-key first.
Long DeleteTree(reg::HKey root, const std::string& sub) {
  {
    // The block closes this handle before the key itself is deleted. Children go first: for A with
    // B and C the order is A\C, A\B, A. An error stops the walk at once, and what was deleted by
    // then stays deleted.
    Key key;
    if (Long rc = key.Open(root, sub)) return rc;
    auto children = key.SubKeys();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (Long rc = DeleteTree(root, Join(sub, *it))) return rc;
  }
  return reg::DeleteKey(root, sub);
}

// ---- query ----------------------------------------------------------------------

struct QuerySettings {
  // Unset means that no single value was asked for, and "" names the default value or, for a bare
  // /v with /f, any value.
  std::optional<std::string> valueName;  // /v NAME, or "" for /ve
  bool recurse = false;
  std::string separator = "\\0";
  std::vector<DWord> types;  // empty: all
  std::optional<std::string> pattern;  // /f
  // All three places are searched unless /k, /d or a bare /v narrows them.
  bool searchKeys = true, searchNames = true, searchData = true;
  bool caseSensitive = false, exact = false;
};

bool TypeWanted(const QuerySettings& q, DWord type) {
  if (q.types.empty()) return true;
  for (DWord t : q.types)
    if (t == type) return true;
  return false;
}

// Needs a pattern, so it may be called only for /f. The star works just as the whole pattern and
// matches even an empty text; in "Quill*" it is an ordinary character.
bool Matches(const QuerySettings& q, const std::string& text) {
  const std::string& p = *q.pattern;
  if (p == "*") return true;
  if (q.exact) return q.caseSensitive ? text == p : qb::platform::SameTextI(text, p);
  if (q.caseSensitive) return text.find(p) != std::string::npos;
  return qb::platform::FoldCase(text).find(qb::platform::FoldCase(p)) != std::string::npos;
}

void ListKey(const QuerySettings& q, reg::HKey root, const std::string& sub,
             const std::string& shown, bool top, std::string* out) {
  Key key;
  // A sub-key that cannot be opened is left out silently with all below it; Query has already
  // opened the starting key and reported any error there.
  if (key.Open(root, sub)) return;
  std::string rows;
  for (const auto& v : key.Values())
    if (TypeWanted(q, v.type)) rows += Row(v.name, v.type, v.data, q.separator);
  // The starting key is named only when it has values to show.
  if (!top || !rows.empty()) *out += shown + "\n" + rows + "\n";
  for (const auto& child : key.SubKeys()) {
    if (q.recurse) ListKey(q, root, Join(sub, child), shown + "\\" + child, false, out);
    else *out += shown + "\\" + child + "\n";
  }
}

// /v or /ve together with /s: every key holding that value.
void FindValue(const QuerySettings& q, reg::HKey root, const std::string& sub,
               const std::string& shown, std::string* out, int* matches) {
  Key key;
  if (key.Open(root, sub)) return;
  DWord type = 0;
  std::string data;
  if (reg::QueryValue(key.get(), *q.valueName, &type, &data) == 0 && TypeWanted(q, type)) {
    std::string name = *q.valueName;
    // Shows the name as it is stored: /v path prints Path if that is the value's spelling.
    for (const auto& v : key.Values())
      if (qb::platform::SameTextI(v.name, name)) name = v.name;
    *out += shown + "\n" + Row(name, type, data, q.separator) + "\n";
    ++*matches;
  }
  for (const auto& child : key.SubKeys())
    FindValue(q, root, Join(sub, child), shown + "\\" + child, out, matches);
}

// /f: key names, value names and data that match.
void Search(const QuerySettings& q, reg::HKey root, const std::string& sub, const std::string& shown,
            std::string* out, int* matches) {
  Key key;
  if (key.Open(root, sub)) return;
  std::string rows;
  for (const auto& v : key.Values()) {
    if (!TypeWanted(q, v.type)) continue;
    // With /v NAME only that value is examined; the empty name of a bare /v leaves all of them in.
    if (q.valueName && !q.valueName->empty() && !qb::platform::SameTextI(v.name, *q.valueName))
      continue;
    // Data is compared as it is displayed, so a REG_DWORD of 16 is found by 0x10 and not by 16. A
    // value that matches by name and data is one row and one match.
    bool hit = (q.searchNames && Matches(q, v.name)) ||
               (q.searchData && Matches(q, DataText(v.type, v.data, q.separator)));
    if (!hit) continue;
    rows += Row(v.name, v.type, v.data, q.separator);
    ++*matches;
  }
  if (!rows.empty()) *out += shown + "\n" + rows + "\n";
  for (const auto& child : key.SubKeys()) {
    // Only sub-key names are tested, not the starting key's own. With /t no key can match, as a
    // key has no type.
    if (q.searchKeys && q.types.empty() && Matches(q, child)) {
      *out += shown + "\\" + child + "\n";
      ++*matches;
    }
    if (q.recurse) Search(q, root, Join(sub, child), shown + "\\" + child, out, matches);
  }
}

int Query(const Args& args) {
  const std::string op = "query";
  if (args.size() < 2) return SyntaxError(op);
  KeyName name;
  if (!ParseKeyName(args[1], &name)) return KeyError(op);
  Options o;
  if (!ParseOptions(args, 2, {"ve", "s", "k", "d", "c", "e"}, {"se", "f", "t"}, {"v"}, &o) ||
      !o.positional.empty())
    return SyntaxError(op);
  QuerySettings q;
  if (o.Has("v") && o.Has("ve")) return SyntaxError(op);
  if (o.Has("v")) {
    auto* v = o.Find("v");
    if (!v->second && !o.Has("f")) return SyntaxError(op);  // a name is needed unless searching
    q.valueName = v->second.value_or("");
  }
  if (o.Has("ve")) q.valueName = "";
  q.recurse = o.Has("s");
  if (o.Has("se")) {
    q.separator = o.Arg("se");
    if (q.separator.empty()) return SyntaxError(op);
  }
  if (o.Has("t")) {
    std::string list = o.Arg("t");
    std::size_t start = 0;
    // REG_SZ,REG_DWORD gives types 1 and 4. An empty item, as after a trailing comma, is no type
    // and makes the line bad usage.
    for (;;) {
      auto comma = list.find(',', start);
      DWord t = 0;
      if (!ParseType(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                     &t))
        return SyntaxError(op);
      q.types.push_back(t);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if ((o.Has("k") || o.Has("d") || o.Has("c") || o.Has("e")) && !o.Has("f")) return SyntaxError(op);
  if (o.Has("f")) {
    q.pattern = o.Arg("f");
    if (q.pattern->empty()) q.pattern = "*";
    // Any of /k, /d and a bare /v limits the search to the places named: /k alone leaves key names
    // only. /v with a name does not narrow the places, it picks the value to examine.
    if (o.Has("k") || o.Has("d") || (o.Has("v") && !o.Find("v")->second)) {
      q.searchKeys = o.Has("k");
      q.searchData = o.Has("d");
      q.searchNames = o.Has("v") && !o.Find("v")->second;
    }
    q.caseSensitive = o.Has("c");
    q.exact = o.Has("e");
    if (q.valueName && q.valueName->empty() && o.Has("ve")) return SyntaxError(op);
  }

  Key key;
  // Opening the key here turns a missing or denied key into a message and exit code 1; the walks
  // below would pass over it silently.
  if (Long rc = key.Open(name.root, name.sub)) return RegistryError(rc, name.root);
  std::string out = "\n";
  int matches = 0;
  if (q.pattern) {
    Search(q, name.root, name.sub, name.full, &out, &matches);
    std::fputs(out.c_str(), stdout);
    std::printf("End of search: %d match(es) found.\n", matches);
    return matches ? 0 : 1;
  }
  if (q.valueName && q.recurse) {
    FindValue(q, name.root, name.sub, name.full, &out, &matches);
    std::fputs(out.c_str(), stdout);
    std::printf("End of search: %d match(es) found.\n", matches);
    return matches ? 0 : 1;
  }
  if (q.valueName) {
    DWord type = 0;
    std::string data;
    Long rc = reg::QueryValue(key.get(), *q.valueName, &type, &data);
    // The default value of an existing key may be unset; that is shown as such and is no error,
    // while any other missing name is.
    if (rc == win::kErrorFileNotFound && q.valueName->empty()) {
      out += name.full + "\n    (Default)    REG_SZ    (value not set)\n\n";
    } else if (rc != 0) {
      return RegistryError(rc, name.root);
    } else {
      std::string shownName = *q.valueName;
      for (const auto& v : key.Values())
        if (qb::platform::SameTextI(v.name, shownName)) shownName = v.name;
      if (TypeWanted(q, type)) out += name.full + "\n" + Row(shownName, type, data, q.separator) + "\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
  }
  ListKey(q, name.root, name.sub, name.full, true, &out);
  std::fputs(out.c_str(), stdout);
  return 0;
}

// ---- add / delete -----------------------------------------------------------------

int Add(const Args& args) {
  const std::string op = "add";
  if (args.size() < 2) return SyntaxError(op);
  KeyName name;
  if (!ParseKeyName(args[1], &name)) return KeyError(op);
  Options o;
  if (!ParseOptions(args, 2, {"ve", "f"}, {"v", "t", "s", "d"}, {}, &o) || !o.positional.empty())
    return SyntaxError(op);
  if (o.Has("v") && o.Has("ve")) return SyntaxError(op);
  DWord type = reg::kRegSz;
  if (o.Has("t") && !ParseType(o.Arg("t"), &type)) return SyntaxError(op);
  std::string separator = o.Has("s") ? o.Arg("s") : "\\0";
  // A separator is accepted just for REG_MULTI_SZ and must be one byte long; the default is the
  // two characters \0.
  if (o.Has("s") && (type != reg::kRegMultiSz || separator.size() != 1)) return SyntaxError(op);
  // Without /v or /ve the default value is set, an empty REG_SZ unless /t and /d say otherwise.
  const std::string valueName = o.Arg("v");
  std::optional<std::string> data;
  // Kept apart from an empty /d: a REG_QWORD without /d is stored as 0, while one with an empty /d
  // is refused.
  if (o.Has("d")) data = o.Arg("d");
  const std::string dataText = data.value_or("");
  // Everything typed is checked before the key is created, so a refused line leaves no empty key
  // behind.
  for (const std::string* text : std::initializer_list<const std::string*>{&name.sub, &valueName, &dataText}) {
    if (!qb::platform::IsValidUtf8(*text))
      return UsageError("Names and data must be UTF-8 text: there is no such Windows name.", op);
  }
  if (qb::platform::Utf16Length(valueName) > reg::kMaxValueNameLength)
    return UsageError("A value name is limited to " + std::to_string(reg::kMaxValueNameLength) +
                          " characters.", op);
  std::size_t start = 0;
  // Measures each part between backslashes. For Software\Quillbox the rounds start at 0 and 9; the
  // last part ends at the text's size, 17, and start 18 ends the loop.
  for (std::size_t slash; start <= name.sub.size(); start = slash + 1) {
    slash = name.sub.find('\\', start);
    if (slash == std::string::npos) slash = name.sub.size();
    if (qb::platform::Utf16Length(name.sub.substr(start, slash - start)) > reg::kMaxKeyNameLength)
      return UsageError("Each part of a key name is limited to " +
                            std::to_string(reg::kMaxKeyNameLength) + " characters.", op);
  }
  std::string bytes, why;
  if (!BuildData(type, data, separator, &bytes, &why)) return UsageError(why, op);

  Key key;
  if (Long rc = key.Create(name.root, name.sub, reg::kKeyRead | reg::kKeyWrite)) return RegistryError(rc, name.root);
  // Asks only when the value is really there; the null outputs mean that just the status is
  // wanted. /f skips both the lookup and the question.
  if (!o.Has("f") && reg::QueryValue(key.get(), valueName, nullptr, nullptr, nullptr) == 0 &&
      !Confirm("Value " + (valueName.empty() ? std::string("(Default)") : valueName) +
               " exists, overwrite(Yes/No)? "))
    return Cancelled();
  if (Long rc = reg::SetValue(key.get(), valueName, type, bytes.data(), static_cast<DWord>(bytes.size())))
    return RegistryError(rc, name.root);
  return Done();
}

int Delete(const Args& args) {
  const std::string op = "delete";
  if (args.size() < 2) return SyntaxError(op);
  KeyName name;
  if (!ParseKeyName(args[1], &name)) return KeyError(op);
  Options o;
  if (!ParseOptions(args, 2, {"ve", "va", "f"}, {"v"}, {}, &o) || !o.positional.empty())
    return SyntaxError(op);
  if (o.Has("v") + o.Has("ve") + o.Has("va") > 1) return SyntaxError(op);
  const bool wholeKey = !o.Has("v") && !o.Has("ve") && !o.Has("va");
  if (wholeKey && name.sub.empty()) return KeyError(op);  // a root key cannot go

  Key key;
  if (Long rc = key.Open(name.root, name.sub, wholeKey ? reg::kKeyRead : reg::kKeyRead | reg::kKeySetValue))
    return RegistryError(rc, name.root);
  const bool force = o.Has("f");
  if (o.Has("v") || o.Has("ve")) {
    std::string valueName = o.Arg("v");
    // Checked before the question, so nobody is asked about a value that is not there.
    if (reg::QueryValue(key.get(), valueName, nullptr, nullptr, nullptr) != 0) return Fail(kNotFound);
    if (!force && !Confirm("Delete the registry value " +
                           (valueName.empty() ? std::string("(Default)") : valueName) + " (Yes/No)? "))
      return Cancelled();
    if (Long rc = reg::DeleteValue(key.get(), valueName)) return RegistryError(rc, name.root);
    return Done();
  }
  if (o.Has("va")) {
    if (!force && !Confirm("Delete all values under the registry key " + name.full + " (Yes/No)? ")) return Cancelled();
    // Values() was copied before the first deletion, so removing entries cannot shift the walk. A
    // failure leaves the earlier ones deleted.
    for (const auto& v : key.Values())
      if (Long rc = reg::DeleteValue(key.get(), v.name)) return RegistryError(rc, name.root);
    return Done();
  }
  if (!force && !Confirm("Permanently delete the registry key " + name.full + " (Yes/No)? ")) return Cancelled();
  if (Long rc = DeleteTree(name.root, name.sub)) return RegistryError(rc, name.root);
  return Done();
}

// ---- export / import ------------------------------------------------------------

void ExportKey(reg::HKey root, const std::string& sub, const std::string& shown,
               regfile::Document* doc) {
  Key key;
  if (key.Open(root, sub)) return;
  regfile::Section section;
  section.key = shown;
  // The false says that the entry is no deletion; the data is moved, since the list is a
  // temporary.
  for (auto& v : key.Values()) section.entries.push_back({v.name, false, v.type, std::move(v.data)});
  doc->sections.push_back(std::move(section));
  for (const auto& child : key.SubKeys()) ExportKey(root, Join(sub, child), shown + "\\" + child, doc);
}

int Export(const Args& args) {
  const std::string op = "export";
  // FILE has a fixed place and switches start at 3, so a host path beginning with / is not read as
  // a switch.
  if (args.size() < 3) return SyntaxError(op);
  KeyName name;
  if (!ParseKeyName(args[1], &name)) return KeyError(op);
  Options o;
  if (!ParseOptions(args, 3, {"y"}, {}, {}, &o) || !o.positional.empty()) return SyntaxError(op);
  const std::filesystem::path file = args[2];
  {
    // Tested before the question and the write, so a bad key leaves an existing file alone.
    Key key;
    if (Long rc = key.Open(name.root, name.sub)) return RegistryError(rc, name.root);
  }
  std::error_code ec;
  if (!o.Has("y") && std::filesystem::exists(file, ec) &&
      !Confirm("File " + args[2] + " already exists. Overwrite (Yes/No)? "))
    return Cancelled();
  regfile::Document doc;
  ExportKey(name.root, name.sub, name.full, &doc);
  // The whole text is built in memory and handed over in one write, with Windows line ends and a
  // byte-order mark.
  if (!qb::platform::emu::AtomicWriteFile(
          file, regfile::EncodeUtf16LeWithBom(regfile::exchange::WriteExport(doc, "\r\n"))))
    return Fail(kFileError);
  return Done();
}

int Import(const Args& args) {
  const std::string op = "import";
  if (args.size() < 2) return SyntaxError(op);
  const std::string path = args[1];  // a host path may start with '/'
  Options o;
  if (!ParseOptions(args, 2, {}, {}, {}, &o) || !o.positional.empty()) return SyntaxError(op);
  std::string bytes;
  if (!qb::platform::emu::ReadWholeFile(path, &bytes)) return Fail(kFileError);
  regfile::Document doc;
  std::vector<regfile::ParseError> skipped;
  // The header decides: refused ends with exit code 1, ignored with a warning and success, and
  // otherwise doc holds the sections and skipped the lines that could not be read.
  const auto header = regfile::exchange::ParseImport(regfile::DecodeFileBytes(bytes), &doc, &skipped);
  if (header == regfile::exchange::ImportHeader::kRefused) {
    std::fprintf(stderr, "%s: not a registry file: the first line must be \"%s\" or \"%s\"\n",
                 path.c_str(), std::string(regfile::kHeader).c_str(), std::string(regfile::kHeader4).c_str());
    return Fail(kRegistryError);
  }
  if (header == regfile::exchange::ImportHeader::kIgnored) {
    std::fprintf(stderr, "%s: warning: another REGEDIT version: nothing was imported\n", path.c_str());
    return Done();
  }
  // As reg: a line that cannot be read is skipped, with a warning here, and the rest applied.
  for (const auto& e : skipped)
    std::fprintf(stderr, "%s:%zu: warning: skipped: %s\n", path.c_str(), e.line, e.message.c_str());
  std::vector<reg::ImportKey> keys;
  for (const auto& section : doc.sections) {
    KeyName key;
    if (!ParseKeyName(section.key, &key)) {
      std::fprintf(stderr, "%s:%zu: warning: skipped: unknown key %s and its values\n", path.c_str(),
                   section.line, section.key.c_str());
      continue;
    }
    reg::ImportKey k;
    k.root = key.root;
    k.subKey = key.sub;
    k.remove = section.remove;
    k.line = section.line;
    for (const auto& e : section.entries) k.values.push_back({e.name, e.remove, e.type, e.data});
    keys.push_back(std::move(k));
  }
  std::string problem;
  if (Long rc = reg::Import(keys, &problem)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    // The batch may span several hives, so the message cannot name one and leaves ROOT for the
    // user to fill in.
    if (rc == win::kErrorRegistryCorrupt)
      return Fail("ERROR: The registry hive is damaged and was left as it is. Run \"qbenv reg repair ROOT\".");
    return RegistryError(rc);
  }
  return Done();
}

int Repair(const Args& args) {
  const std::string op = "repair";
  if (args.size() != 2) return SyntaxError(op);
  KeyName name;
  if (!ParseKeyName(args[1], &name) || !name.sub.empty()) return KeyError(op);
  reg::HiveRepair report;
  if (Long rc = reg::RepairHive(name.root, &report)) {
    // Printed on failure too, so the user can find the copy if one was already made.
    if (!report.savedCopy.empty()) std::printf("The original is kept as %s\n", report.savedCopy.c_str());
    return RegistryError(rc, name.root);
  }
  // Success without a saved copy means that the file was left alone.
  if (report.savedCopy.empty()) {
    std::printf("%s loads whole: nothing to repair.\n", report.file.c_str());
    return 0;
  }
  for (const auto& d : report.dropped) std::printf("Dropped %s\n", d.c_str());
  std::printf("Repaired %s: %zu keys and %zu values kept; the original is kept as %s\n",
              report.file.c_str(), report.keys, report.values, report.savedCopy.c_str());
  return 0;
}

int Protect(const Args& args, bool readOnly) {
  const std::string op = readOnly ? "protect" : "unprotect";
  if (args.size() != 2) return SyntaxError(op);
  KeyName name;
  if (!ParseKeyName(args[1], &name)) return KeyError(op);
  if (Long rc = reg::SetKeyReadOnly(name.root, name.sub, readOnly)) return RegistryError(rc, name.root);
  return Done();
}

bool IsHelp(const std::string& a) { return a == "/?" || a == "-?" || a == "/h" || a == "-h" || a == "--help"; }

}  // namespace

int RegCommand(const Args& args) {
  if (args.empty()) {
    std::fputs("ERROR: Invalid syntax. Type \"qbenv reg /?\" for usage.\n", stderr);
    return 1;
  }
  // A help word anywhere on the line wins, so usage is printed and no operation runs.
  for (const auto& a : args) {
    if (IsHelp(a)) {
      Usage(stdout);
      return 0;
    }
  }
  // The operation is matched without regard to case. The handlers get the full list with the
  // operation still at args[0].
  const std::string op = qb::platform::AsciiLower(args[0]);
  if (op == "query") return Query(args);
  if (op == "add") return Add(args);
  if (op == "delete") return Delete(args);
  if (op == "export") return Export(args);
  if (op == "import") return Import(args);
  if (op == "protect") return Protect(args, true);
  if (op == "unprotect") return Protect(args, false);
  if (op == "repair") return Repair(args);
  std::fprintf(stderr, "ERROR: Invalid syntax: unknown operation '%s'. Type \"qbenv reg /?\" for usage.\n",
               args[0].c_str());
  return 1;
}

}  // namespace qbenv
