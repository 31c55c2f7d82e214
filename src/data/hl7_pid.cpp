// Patient identification: its record text, the HL7 PID segment both ways and
// the import of a drawer's patient XML file.
#include <pugixml.hpp>

#include <array>
#include <vector>

#include "data/data_utils.h"
#include "data/settings_record_fields.h"
#include "platform/text.h"
#include "utils/files.h"
#include "utils/pathnames.h"
#include "utils/string_list.h"
#include "utils/strings.h"

namespace qb::data {

using detail::StrField;

namespace {

constexpr char kFieldSeparator = '|';
constexpr char kComponentSeparator = '^';
constexpr char kQuote = '"';
constexpr std::string_view kSegmentName = "PID";
constexpr char kDataFolder[] = "$QuillboxData$";
constexpr char kXLinkFile[] = "$XLink$.xml";
constexpr char kDataFile[] = "$QuillboxData$.txt";
constexpr char kDataFileKey[] = "HL7PID";

using P = TRecHL7PID;
constexpr std::array kHL7PIDFields{
    StrField("Segment", &P::Segment),
    StrField("SetID", &P::SetID),
    StrField("ExternalID", &P::ExternalID),
    StrField("InternalID", &P::InternalID),
    StrField("AlternateID", &P::AlternateID),
    StrField("LastName", &P::LastName),
    StrField("FirstName", &P::FirstName),
    StrField("MiddleName", &P::MiddleName),
    StrField("Suffix", &P::Suffix),
    StrField("MothersMaidenName", &P::MothersMaidenName),
    StrField("BirthDate", &P::BirthDate),
    StrField("Gender", &P::Gender),
    StrField("Alias", &P::Alias),
    StrField("Race", &P::Race),
    StrField("Address1", &P::Address1),
    StrField("Address2", &P::Address2),
    StrField("City", &P::City),
    StrField("State", &P::State),
    StrField("Zip", &P::Zip),
    StrField("Country", &P::Country),
    StrField("CountryCode", &P::CountryCode),
    StrField("HomePhone", &P::HomePhone),
    StrField("WorkPhone", &P::WorkPhone),
    StrField("Language", &P::Language),
    StrField("MaritalStatus", &P::MaritalStatus),
    StrField("Religion", &P::Religion),
    StrField("AccountNumber", &P::AccountNumber),
    StrField("SSN", &P::SSN),
    StrField("DriversLicence", &P::DriversLicence),
};

// The fields of the segment after "PID", each a list of components (one for
// the plain fields).
using Field = std::vector<std::string P::*>;
const std::array<Field, 20>& SegmentFields() {
  static const std::array<Field, 20> fields = {{
      {&P::SetID},
      {&P::ExternalID},
      {&P::InternalID},
      {&P::AlternateID},
      {&P::LastName, &P::FirstName, &P::MiddleName, &P::Suffix},
      {&P::MothersMaidenName},
      {&P::BirthDate},
      {&P::Gender},
      {&P::Alias},
      {&P::Race},
      {&P::Address1, &P::Address2, &P::City, &P::State, &P::Zip, &P::Country},
      {&P::CountryCode},
      {&P::HomePhone},
      {&P::WorkPhone},
      {&P::Language},
      {&P::MaritalStatus},
      {&P::Religion},
      {&P::AccountNumber},
      {&P::SSN},
      {&P::DriversLicence},
  }};
  return fields;
}

// Joins the parts, quoting those that hold the separator or a quote; empty
// parts at the end are dropped, and white space at the end with them.
std::string JoinParts(const std::vector<std::string>& parts, char separator) {
  std::size_t count = parts.size();
  while (count > 0 && utils::TrimRight(parts[count - 1]).empty()) --count;
  if (count == 0) return {};
  std::vector<std::string> kept(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
  kept.back() = utils::TrimRight(kept.back());
  std::string text;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) text += separator;
    const std::string& part = kept[i];
    if (part.find(separator) != std::string::npos || part.find(kQuote) != std::string::npos)
      text += utils::ToDelimitedText({part}, separator, kQuote, true);
    else
      text += part;
  }
  return text;
}

std::vector<std::string> SplitParts(std::string_view text, char separator) {
  return utils::FromDelimitedText(text, separator, kQuote, true);
}

std::string PartAt(const std::vector<std::string>& parts, std::size_t index) {
  return index < parts.size() ? parts[index] : std::string();
}

// YYYYMMDD reads as month/day/year; any other length is kept.
std::string ReadBirthDate(const std::string& value) {
  if (value.size() != 8) return value;
  return value.substr(4, 2) + "/" + value.substr(6, 2) + "/" + value.substr(0, 4);
}

std::string ReadGender(const std::string& value) {
  if (platform::SameTextI(value, "M")) return "Male";
  if (platform::SameTextI(value, "F")) return "Female";
  return value;
}

std::string AttributeText(const pugi::xml_node& node, const char* name) {
  return utils::Trim(node.attribute(name).as_string());
}

}  // namespace

std::string TDataUtils::RecHL7PIDToText(const TRecHL7PID& R) {
  Clear();
  Add(GetDefaultSection(itHL7PID));
  detail::WriteFields<P>(*this, R, kHL7PIDFields);
  return TakeText();
}

void TDataUtils::TextToRecHL7PID(std::string_view AText, TRecHL7PID& R, bool AIsNew) {
  if (AIsNew) R = TRecHL7PID{};
  // Patient data often arrives as bare key lines.
  if (SectionHasText(AText, itHL7PID))
    LoadSection(AText, itHL7PID);
  else
    SetText(AText);
  detail::ReadFields<P>(*this, R, kHL7PIDFields);
  Clear();
}

std::string TDataUtils::RecHL7PIDToHL7Value(const TRecHL7PID& R) {
  std::vector<std::string> fields{std::string(kSegmentName)};
  for (const Field& field : SegmentFields()) {
    std::vector<std::string> components;
    for (auto member : field) {
      // The segment is one line of text: a line break or NUL inside a value
      // (an imported address, say) becomes a blank instead of cutting the
      // segment short for its reader.
      std::string value = R.*member;
      for (char& c : value)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
      components.push_back(std::move(value));
    }
    fields.push_back(JoinParts(components, kComponentSeparator));
  }
  return JoinParts(fields, kFieldSeparator);
}

TRecHL7PID TDataUtils::HL7ValueToRecHL7PID(std::string_view AText) {
  TRecHL7PID result;
  if (AText.substr(0, kSegmentName.size()) != kSegmentName) return result;
  // The segment ends with its line (what follows is another segment), and
  // text ends at a NUL, as everywhere in the suite's text lists.
  AText = AText.substr(0, AText.find_first_of(std::string_view("\r\n\0", 3)));
  try {
    const std::vector<std::string> fields = SplitParts(AText, kFieldSeparator);
    result.Segment = PartAt(fields, 0);
    for (std::size_t i = 0; i < SegmentFields().size(); ++i) {
      // A plain field is a field of one component, quoted as such.
      const Field& field = SegmentFields()[i];
      const std::vector<std::string> components = SplitParts(PartAt(fields, i + 1), kComponentSeparator);
      for (std::size_t j = 0; j < field.size(); ++j) result.*field[j] = PartAt(components, j);
    }
    result.BirthDate = ReadBirthDate(result.BirthDate);
    result.Gender = ReadGender(result.Gender);
  } catch (...) {
    // What was read so far stays.
  }
  return result;
}

void TDataUtils::XLinkXMLFileToQuillboxDataFile(const std::string& ADrawerPath) {
  try {
    const std::string folder = utils::AddBackslash(ADrawerPath) + kDataFolder;
    const std::string xmlFile = utils::AddBackslash(folder) + kXLinkFile;
    const std::string dataFile = utils::AddBackslash(folder) + kDataFile;
    if (!utils::FileExists(xmlFile) || utils::FileExists(dataFile)) return;

    std::string bytes;
    pugi::xml_document doc;
    // A file that cannot be read or parsed counts as empty.
    // pugixml keeps what it parsed before an error; that is not a document.
    if (utils::LoadFileBytes(xmlFile, bytes) && !doc.load_buffer(bytes.data(), bytes.size())) doc.reset();
    const pugi::xml_node patient = doc.child("Demographic").child("Patient");
    if (!patient) return;

    TRecHL7PID r;
    r.ExternalID = AttributeText(patient, "ChartNumber");
    r.FirstName = AttributeText(patient, "FirstName");
    r.LastName = AttributeText(patient, "LastName");
    r.MiddleName = AttributeText(patient, "MiddleName");
    r.HomePhone = AttributeText(patient, "HomePhone");
    r.WorkPhone = AttributeText(patient, "WorkPhone");
    r.MaritalStatus = AttributeText(patient, "Marital");
    r.Address1 = AttributeText(patient, "Address1");
    r.Address2 = AttributeText(patient, "Address2");
    r.City = AttributeText(patient, "City");
    r.State = AttributeText(patient, "State");
    r.Zip = AttributeText(patient, "ZipCode");
    r.BirthDate = AttributeText(patient, "BirthDate");
    r.SSN = AttributeText(patient, "SSN");
    r.Gender = AttributeText(patient, "Sex");

    utils::TStringList lines;
    lines.Add(std::string(kDataFileKey) + "=" + RecHL7PIDToHL7Value(r));
    // The patient file goes only once its data is safely written.
    if (utils::SaveTextFile(dataFile, lines.Text()) && utils::FileExists(dataFile))
      utils::DeleteItem(xmlFile, false, false, true, false);
  } catch (...) {
  }
}

}  // namespace qb::data
