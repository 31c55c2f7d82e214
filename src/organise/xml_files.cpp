// Reading and writing the suite's XML files through pugixml.
#include "organise/xml_files.h"

#include <sstream>

#include "data/write_failures.h"
#include "platform/text.h"
#include "platform/win_types.h"
#include "utils/convert.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace qb::organise::xml {

bool Parse(std::string_view ABytes, pugi::xml_document& ADoc) {
  ADoc.reset();
  const bool marked = platform::DetectTextEncoding(ABytes) != platform::TextEncoding::kAnsi;
  pugi::xml_parse_result result;
  if (!marked && !platform::IsValidUtf8(ABytes)) {
    // Written in the ANSI code page by an older version.
    const std::string text = platform::AnsiToUtf8(ABytes);
    result = ADoc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  } else {
    result = ADoc.load_buffer(ABytes.data(), ABytes.size(), pugi::parse_default, pugi::encoding_auto);
  }
  if (!result || !ADoc.document_element()) {
    ADoc.reset();
    return false;
  }
  return true;
}

bool LoadFile(const std::string& AFileName, pugi::xml_document& ADoc) {
  ADoc.reset();
  std::string bytes;
  if (!utils::FileExists(AFileName) || !utils::LoadFileBytes(AFileName, bytes)) return false;
  return Parse(bytes, ADoc);
}

std::string ToText(const pugi::xml_document& ADoc) {
  std::ostringstream out;
  ADoc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

bool SaveFile(const pugi::xml_document& ADoc, const std::string& AFileName) {
  if (utils::SaveFileBytes(AFileName, ToText(ADoc))) return true;
  data::NoteWriteFailure("cannot write " + AFileName, platform::GetLastError());
  return false;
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
