// Reading and writing the suite's XML files through pugixml.
#include "organise/xml_files.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "data/write_failures.h"
#include "platform/text.h"
#include "platform/win_types.h"
#include "utils/convert.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace qb::organise::xml {

bool Parse(std::string_view ABytes, pugi::xml_document& ADoc, std::string* AProblem) {
  ADoc.reset();
  if (AProblem != nullptr) AProblem->clear();
  std::string_view content = ABytes;
  for (std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"})
    if (content.substr(0, mark.size()) == mark) content.remove_prefix(mark.size());
  if (content.find_first_not_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos) {
    if (AProblem != nullptr) *AProblem = "the file is empty";
    return false;
  }
  const auto encoding = platform::DetectTextEncoding(ABytes);
  const bool marked = encoding != platform::TextEncoding::kAnsi;
  // XML has no place for control characters: such bytes are a damage, even
  // where the parser would pass over them.
  const bool wide = encoding == platform::TextEncoding::kUtf16Le || encoding == platform::TextEncoding::kUtf16Be;
  if (!wide && utils::HasBinaryBytes(content)) {
    if (AProblem != nullptr) *AProblem = "bytes that are not text";
    return false;
  }
  pugi::xml_parse_result result;
  if (!marked && !platform::IsValidUtf8(ABytes)) {
    // Written in the ANSI code page by an older version.
    const std::string text = platform::AnsiToUtf8(ABytes);
    result = ADoc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  } else {
    result = ADoc.load_buffer(ABytes.data(), ABytes.size(), pugi::parse_default, pugi::encoding_auto);
  }
  if (!result || !ADoc.document_element()) {
    if (AProblem != nullptr)
      *AProblem = !result ? "not readable XML: " + std::string(result.description()) + " at byte " +
                                std::to_string(result.offset)
                          : "no root element";
    ADoc.reset();
    return false;
  }
  return true;
}

bool ParseFile(const std::string& AFileName, std::string_view ABytes, pugi::xml_document& ADoc) {
  std::string problem;
  if (!Parse(ABytes, ADoc, &problem)) {
    utils::ReportDamagedFile(AFileName, problem);
    return false;
  }
  utils::ClearDamagedFile(AFileName);
  return true;
}

void ThrowIfDamaged(const std::string& AFileName) {
  if (const std::string problem = utils::DamagedFileProblem(AFileName); !problem.empty())
    throw std::runtime_error(AFileName + " cannot be read whole: " + problem);
}

bool LoadFile(const std::string& AFileName, pugi::xml_document& ADoc) {
  ADoc.reset();
  if (!utils::FileExists(AFileName)) return false;
  std::string bytes;
  if (!utils::LoadFileBytes(AFileName, bytes)) {
    utils::ReportDamagedFile(AFileName, "the file cannot be read");
    return false;
  }
  return ParseFile(AFileName, bytes, ADoc);
}

std::string ToText(const pugi::xml_document& ADoc) {
  std::ostringstream out;
  ADoc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

bool SaveFile(const pugi::xml_document& ADoc, const std::string& AFileName) {
  if (utils::IsDamagedFile(AFileName)) return false;
  if (utils::SaveFileBytes(AFileName, ToText(ADoc))) return true;
  data::NoteWriteFailure("cannot write " + AFileName, platform::GetLastError());
  return false;
}

namespace {

bool NameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == ':' || c == '.' || c == '-' || u >= 0x80;
}

// The text as UTF-8, decoded as Parse decodes it.
std::string Utf8Text(std::string_view ABytes) {
  if (platform::DetectTextEncoding(ABytes) == platform::TextEncoding::kAnsi && platform::IsValidUtf8(ABytes))
    return std::string(ABytes);
  return platform::DecodeTextFile(ABytes);
}

}  // namespace

bool Salvage(std::string_view ABytes, TSalvage& AResult) {
  AResult.doc.reset();
  AResult.kept = AResult.dropped = 0;
  const std::string text = Utf8Text(ABytes);
  pugi::xml_node root;
  int depth = 0;
  std::size_t chunkStart = std::string::npos;
  auto keep = [&](std::size_t from, std::size_t to) {
    pugi::xml_document part;
    const std::string_view chunk(text.data() + from, to - from);
    if (!utils::HasBinaryBytes(chunk) && part.load_buffer(chunk.data(), chunk.size(), pugi::parse_default, pugi::encoding_utf8) &&
        part.document_element() && !part.document_element().next_sibling()) {
      root.append_copy(part.document_element());
      ++AResult.kept;
    } else {
      ++AResult.dropped;
    }
  };
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t lt = text.find('<', p);
    if (lt == std::string::npos) break;
    auto skipTo = [&](std::string_view end) {
      const std::size_t e = text.find(end, lt);
      return e == std::string::npos ? text.size() : e + end.size();
    };
    if (text.compare(lt, 4, "<!--") == 0) { p = skipTo("-->"); continue; }
    if (text.compare(lt, 9, "<![CDATA[") == 0) { p = skipTo("]]>"); continue; }
    if (text.compare(lt, 2, "<?") == 0 || text.compare(lt, 2, "<!") == 0) { p = skipTo(">"); continue; }
    // A tag: its end is the first ">" outside quotes.
    std::size_t q = lt + 1;
    char quote = 0;
    for (; q < text.size(); ++q) {
      if (quote) {
        if (text[q] == quote) quote = 0;
      } else if (text[q] == '"' || text[q] == '\'') {
        quote = text[q];
      } else if (text[q] == '>' || (text[q] == '<' && q > lt + 1)) {
        break;
      }
    }
    if (q >= text.size() || text[q] == '<') {
      // A tag cut off or broken: whatever record it is in is dropped.
      p = q;
      if (q >= text.size()) break;
      continue;
    }
    const bool closing = text[lt + 1] == '/';
    const bool empty = text[q - 1] == '/';
    std::size_t n = lt + (closing ? 2 : 1);
    std::string name;
    const auto first = n < q ? static_cast<unsigned char>(text[n]) : 0;
    if (std::isalpha(first) || first == '_')
      while (n < q && NameChar(text[n])) name += text[n++];
    p = q + 1;
    if (name.empty()) continue;  // no tag: a stray "<"
    if (!root) {
      if (closing || name.empty()) continue;
      root = AResult.doc.append_child(name.c_str());
      depth = empty ? 0 : 1;
      if (empty) break;
      continue;
    }
    if (closing) {
      if (depth == 2 && chunkStart != std::string::npos) {
        keep(chunkStart, p);
        chunkStart = std::string::npos;
      }
      if (depth > 0) --depth;
      if (depth == 0) break;  // the root's end
      continue;
    }
    if (depth == 1) {
      if (empty) {
        keep(lt, p);
        continue;
      }
      chunkStart = lt;
    }
    if (!empty) ++depth;
  }
  // A record still open where the text ends was cut off.
  if (chunkStart != std::string::npos) ++AResult.dropped;
  return static_cast<bool>(root);
}

pugi::xml_node AddRoot(pugi::xml_document& ADoc, std::string_view AName) {
  std::string name;
  for (std::size_t i = 0; i < AName.size(); ++i) {
    const auto c = static_cast<unsigned char>(AName[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
    const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
    name += letter || (i > 0 && other) ? static_cast<char>(c) : '_';
  }
  if (name.empty()) name = "_";
  return ADoc.append_child(name.c_str());
}

std::string Value(const pugi::xml_node& ANode, const char* AName) { return ANode.child(AName).text().get(); }

int IntValue(const pugi::xml_node& ANode, const char* AName, int ADefault) {
  return utils::StrToIntDef(utils::Trim(Value(ANode, AName)), ADefault);
}

bool BoolValue(const pugi::xml_node& ANode, const char* AName, bool ADefault) {
  return utils::StrToBoolDef(utils::Trim(Value(ANode, AName)), ADefault);
}

std::string Attribute(const pugi::xml_node& ANode, const char* AName) { return ANode.attribute(AName).value(); }

void Add(pugi::xml_node& ANode, const char* AName, std::string_view AValue) {
  ANode.append_child(AName).text().set(std::string(AValue).c_str());
}

void AddInt(pugi::xml_node& ANode, const char* AName, int AValue) { ANode.append_child(AName).text().set(AValue); }

void AddBool(pugi::xml_node& ANode, const char* AName, bool AValue) {
  ANode.append_child(AName).text().set(AValue ? "True" : "False");
}

void AddIfNotEmpty(pugi::xml_node& ANode, const char* AName, std::string_view AValue) {
  if (!AValue.empty()) Add(ANode, AName, AValue);
}

}  // namespace qb::organise::xml
