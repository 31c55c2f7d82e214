#pragma once
// The suite's XML files (cabinet lists, favorites, Outlook folder lists):
// read whole and parsed, written in the readable indented layout and moved
// into place whole. An element value is the text of a child element.
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace qb::organise::xml {

// False when the file is missing, unreadable or does not parse (a truncated
// or malformed file is skipped as a whole). Files without a byte-order mark
// that are no UTF-8 are read in the ANSI code page.
bool LoadFile(const std::string& AFileName, pugi::xml_document& ADoc);
// The document as text, and back (what LoadFile parses after reading).
std::string ToText(const pugi::xml_document& ADoc);
bool Parse(std::string_view ABytes, pugi::xml_document& ADoc);
bool SaveFile(const pugi::xml_document& ADoc, const std::string& AFileName);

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
