#pragma once
// The working buffer for turning records into section text and back: a
// string list with name=value access, a section extractor, and typed key
// readers (Set...) and writers (Add...) that fix how values look in the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "utils/string_list.h"

namespace qb::utils {

// The lines of a text as TStringList::SetText splits it (at CR LF, CR or LF;
// no empty line after a last line break), as views into the text. Each
// line break is looked for once, however the text's lines end.
class TLineSplitter {
 public:
  explicit TLineSplitter(std::string_view AText) : text_(AText) {}
  bool Next(std::string_view& ALine);

 private:
  std::size_t Find(char c, std::size_t& cached) const;
  std::string_view text_;
  std::size_t p_ = 0;
  std::size_t cr_ = 0;  // the next CR at or after p_ (or the end); 0 until looked for
  std::size_t lf_ = 0;
  bool looked_ = false;
};

class TMyDataUtils : public TStringList {
 public:
  TMyDataUtils() = default;  // CreateEx

  // The body of the section whose complete header (brackets included, e.g.
  // "[Drawers]") starts a line of the text, up to the next header line,
  // trimmed. With AKeepSection the header comes first, joined by one LF; a
  // missing section then gives the header alone.
  std::string GetSectionText(std::string_view AText, std::string_view ASection,
                             bool AKeepSection) const;
  // The same body as a view into the text; empty when the section is missing.
  static std::string_view SectionBody(std::string_view AText, std::string_view ASection);

  // Readers: the value of the name, or the default when it is missing, empty
  // (strings) or does not parse.
  void SetStr(std::string_view AName, std::string& AItem, std::string_view ADefault) const;
  // Decimal, or hexadecimal after "$" or "0x".
  void SetInt(std::string_view AName, std::int32_t& AItem, std::int32_t ADefault) const;
  // A number in the user's locale (0 is false) or True/False in any case.
  void SetBool(std::string_view AName, bool& AItem, bool ADefault) const;
  // The user's locale short date and long time; a default of 0 means now.
  void SetDT(std::string_view AName, platform::TDateTime& AItem,
             platform::TDateTime ADefault) const;

  // The same readers on a value already looked up (empty: missing).
  static void ReadStr(std::string AValue, std::string& AItem, std::string_view ADefault);
  static void ReadInt(const std::string& AValue, std::int32_t& AItem, std::int32_t ADefault);
  static void ReadBool(const std::string& AValue, bool& AItem, bool ADefault);
  static void ReadDT(const std::string& AValue, platform::TDateTime& AItem, platform::TDateTime ADefault);

  // Appends name=value, unless a line consisting of the name alone is there,
  // in which case the name's value is set instead.
  void AddStr(std::string_view AName, std::string_view AValue);
  // These set the name's value: the first line of that name is replaced, or
  // a line is appended.
  void AddInt(std::string_view AName, std::int32_t AValue);
  void AddBool(std::string_view AName, bool AValue);  // "1" or "0"
  // The user's locale short date, a space and the long time (no time at midnight).
  void AddDT(std::string_view AName, platform::TDateTime AValue);
};

// A number as the run-time library reads floating-point text: blanks around
// it, optional sign, digits with the given decimal separator, optional exponent.
bool TryTextToFloat(std::string_view text, char decimalSeparator, double* value);

}  // namespace qb::utils
