#pragma once
// The suite's XML files (cabinet lists, favorites, Outlook folder lists):
// read whole and parsed, written in the readable indented layout and moved
// into place whole. An element value is the text of a child element.
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace qb::organise::xml {

// False when the file is missing (a fresh start), unreadable or does not
// parse. A file that exists but cannot be read whole (empty, cut, malformed)
// is reported as damaged (utils::ReportDamagedFile) and its list stays as it
// was; a file that reads whole again is no longer reported. Files without a
// byte-order mark that are no UTF-8 are read in the ANSI code page.
bool LoadFile(const std::string& AFileName, pugi::xml_document& ADoc);
// The document as text, and back (what LoadFile parses after reading).
// AProblem (optional) says why bytes are no document ("the file is empty",
// the parser's message and where).
std::string ToText(const pugi::xml_document& ADoc);
bool Parse(std::string_view ABytes, pugi::xml_document& ADoc, std::string* AProblem = nullptr);
// As LoadFile, with the bytes already read: parses them and reports or clears
// the file's damage.
bool ParseFile(const std::string& AFileName, std::string_view ABytes, pugi::xml_document& ADoc);
// Raises (std::runtime_error naming the file and what is wrong) when the
// file is reported damaged: a conversion that read it has not converted it.
void ThrowIfDamaged(const std::string& AFileName);
// Refused (false, nothing written) while the file is reported damaged: a list
// that could not read it would write a smaller file over it.
bool SaveFile(const pugi::xml_document& ADoc, const std::string& AFileName);

// What can still be read of a damaged file: the root element with each of
// its child elements (a cabinet, a job, a setting) that parses on its own,
// in their order. Elements cut off or broken are dropped and counted.
struct TSalvage {
  pugi::xml_document doc;
  int kept = 0;
  int dropped = 0;
};
// False when not even the root element's name can be found.
bool Salvage(std::string_view ABytes, TSalvage& AResult);

// A root element named after the file ("Cabinets.xml"); characters an element
// name cannot carry become "_".
pugi::xml_node AddRoot(pugi::xml_document& ADoc, std::string_view AName);

std::string Value(const pugi::xml_node& ANode, const char* AName);
// A decimal number; the default when missing or no number.
int IntValue(const pugi::xml_node& ANode, const char* AName, int ADefault);
// "true"/"false" in any case or a number (0 false); the default otherwise.
bool BoolValue(const pugi::xml_node& ANode, const char* AName, bool ADefault);
std::string Attribute(const pugi::xml_node& ANode, const char* AName);

void Add(pugi::xml_node& ANode, const char* AName, std::string_view AValue);
void AddInt(pugi::xml_node& ANode, const char* AName, int AValue);
void AddBool(pugi::xml_node& ANode, const char* AName, bool AValue);
void AddIfNotEmpty(pugi::xml_node& ANode, const char* AName, std::string_view AValue);

}  // namespace qb::organise::xml
