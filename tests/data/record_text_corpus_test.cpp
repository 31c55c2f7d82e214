// Record texts as users' files and rows hold them, odd ones included, read
// into records: every field must come out as the recorded set says, so a
// faster reader cannot change what is read. QB_RECORD_RECORD_TEXTS=<file>
// writes the set again (as record_text_corpus_expected.inc) after a
// deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/data_core.h"
#include "data/data_utils.h"
#include "data/db_records.h"
#include "data/settings_store.h"
#include "host_fixture.h"
#include "platform/datetime.h"
#include "record_text_test_util.h"

namespace qb::data {
namespace {

// Matched to the results by position alone: file mode before database mode, then the kinds in test
// order, then the variants in list order. With 10 kinds and 16 variants, database mode, itGroup,
// "lf" is entry 160 + 16 + 1 = 177. Adding or moving a kind or variant shifts the entries after
// it, so the set must be written again.
const char* const kExpected[] = {
#include "record_text_corpus_expected.inc"
};

// Splits at CRLF only and keeps empty lines in the middle. An end after the last line adds no
// empty line: "a\r\nb\r\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The last line gets the end too, so a text without a final line end has to be built by hand.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// Every key line of a fresh record's text given a value of its own: strings
// with blanks, '=' and letters beyond ASCII, numbers for the rest.
std::vector<std::string> BaseLines(TItemType type) {
  TRecRecord record;
  TDataUtils& du = DataUtils();
  std::vector<std::string> lines = Lines(du.PDataToText(type, RecordMember(type, record)));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Only the first '=' parts key from value, which matters because the string values made below
    // contain another one.
    const std::size_t eq = lines[i].find('=');
    if (eq == std::string::npos) continue;
    const std::string key = lines[i].substr(0, eq);
    const std::string value = lines[i].substr(eq + 1);
    std::string fresh;
    if (key == "Name") fresh = "Name " + std::to_string(type) + " Grüße";
    else if (value.find('/') != std::string::npos) fresh = "3/4/2021 5:06:07 PM";
    else if (value == "0" || value == "1" || (!value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-')))
      fresh = std::to_string(static_cast<int>(i) * 7 - 30);
    else fresh = "v" + std::to_string(i) + " a=b ü";
    lines[i] = key + "=" + fresh;
  }
  return lines;
}

// The lines are passed by value, so a variant can edit its copy freely while the same base serves
// the next one.
struct Variant {
  const char* name;
  std::function<std::string(std::vector<std::string>)> make;
};

// Changes ASCII letters only, so the bytes of UTF-8 letters stay whole whatever the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> variants = {
      {"crlf", [](auto l) { return Join(l, "\r\n"); }},
      {"lf", [](auto l) { return Join(l, "\n"); }},
      {"cr", [](auto l) { return Join(l, "\r"); }},
      {"mixed ends and no last end",
       [](auto l) {
         std::string t;
         // Line ends cycle through LF, CR and CRLF by index, and the last line gets none. Where a
         // kind has a tail, the CRLF that opens the tail ends that line.
         for (std::size_t i = 0; i < l.size(); ++i) t += l[i] + (i + 1 == l.size() ? "" : i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n");
         return t;
       }},
      {"empty values",
       [](auto l) {
         // Empties every second line from index 1. Without an '=', find gives npos, npos + 1 wraps
         // to 0, and the whole line becomes empty.
         for (std::size_t i = 1; i < l.size(); i += 2) l[i] = l[i].substr(0, l[i].find('=') + 1);
         return Join(l, "\r\n");
       }},
      {"duplicate keys, first wins",
       [](auto l) {
         std::vector<std::string> out{l[0]};
         for (std::size_t i = 1; i < l.size(); ++i) {
           out.push_back(l[i]);
           out.push_back(l[i].substr(0, l[i].find('=') + 1) + "second " + std::to_string(i));
         }
         return Join(out, "\r\n");
       }},
      {"keys in other letter case",
       [](auto l) {
         for (std::size_t i = 1; i < l.size(); ++i) {
           const std::size_t eq = l[i].find('=');
           if (eq == std::string::npos) continue;
           // Odd lines get their key in capitals and even ones keep it, so both spellings occur in
           // one text; the value is left alone.
           l[i] = (i % 2 ? Upper(l[i].substr(0, eq)) : l[i].substr(0, eq)) + l[i].substr(eq);
         }
         return Join(l, "\r\n");
       }},
      {"reversed order",
       [](auto l) {
         // The header stays in front; only the lines after it are turned round.
         std::reverse(l.begin() + 1, l.end());
         return Join(l, "\r\n");
       }},
      {"non-ASCII names and bytes",
       [](auto l) {
         l.insert(l.begin() + 1, "Näme=not a key");
         l.insert(l.begin() + 2, "NAME\xC3\x9F=sharp s");
         if (l.size() > 4) l[4] += " caf\xE9 \xFF";
         return Join(l, "\r\n");
       }},
      {"a long line",
       [](auto l) {
         for (std::size_t i = 1; i < l.size(); ++i)
           if (l[i].rfind("Name=", 0) != 0 && l[i].find("=v") != std::string::npos) {
             // The closing 'y' makes a cut-off value visible, which a plain run of 'x' would hide.
             // One such line is enough, hence the break.
             l[i] += std::string(5000, 'x') + "y";
             break;
           }
         return Join(l, "\r\n");
       }},
      {"blanks around",
       [](auto l) {
         std::vector<std::string> out{"  \t" + l[0] + "  "};
         for (std::size_t i = 1; i < l.size(); ++i) {
           if (i % 4 == 0) out.push_back("");
           if (i % 5 == 0) out.push_back("no equals sign here");
           if (i % 6 == 0) out.push_back("=starts with equals");
           out.push_back(i % 7 == 3 ? " " + l[i] : i % 7 == 4 ? l[i].substr(0, l[i].find('=')) + " =x" : l[i]);
         }
         out.back() += " \t ";
         return "\r\n\r\n" + Join(out, "\r\n") + "\r\n \r\n";
       }},
      {"headers around and inside",
       [](auto l) {
         std::vector<std::string> out{"Name=before the header", "[Other]", "ID=77"};
         out.push_back(l[0] + "Name=on the header line");
         for (std::size_t i = 1; i < l.size(); ++i) out.push_back(i == 2 ? l[i] + l[0] : l[i]);
         out.push_back(" [Next] ");
         out.push_back("Name=after the next header");
         out.push_back(l[0]);
         out.push_back("Name=in a second copy");
         return Join(out, "\r\n");
       }},
      {"odd numbers",
       [](auto l) {
         // n counts replaced values, not lines, so the 17 forms are used in turn and the 18th
         // number starts again at "$1F". Dates are left out by their '/'.
         static const char* const odd[] = {"$1F", "0x1f", " 12", "+5", "12 ", "99999999999", "-0", "True",
                                           "false", "yes", "2", " 1", "1.0", "1e0", "-", "0X", "\t3"};
         std::size_t n = 0;
         for (std::size_t i = 1; i < l.size(); ++i) {
           const std::size_t eq = l[i].find('=');
           const std::string v = l[i].substr(eq + 1);
           if (!v.empty() && (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '-') && v.find('/') == std::string::npos)
             l[i] = l[i].substr(0, eq + 1) + odd[n++ % std::size(odd)];
         }
         return Join(l, "\r\n");
       }},
      {"empty", [](auto) { return std::string(); }},
      {"header only", [](auto l) { return l[0] + "\r\n\r\n"; }},
      {"header in lower case", [](auto l) {
         for (char& c : l[0]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return Join(l, "\r\n");
       }},
  };
  return variants;
}

// The parts after the record's keys that some kinds carry.
std::string Tail(TItemType type) {
  // Each tail opens with CRLF so that its section header starts a new line even if the text before
  // it has no final end.
  switch (type) {
    case itCabinet:
      return "\r\n[Drawers]\r\nA|C:\\A\r\n\r\n  \r\nB|C:\\B|extra\r\nno bar\r\n|empty name\r\nÜ|C:\\Ü\r\n";
    case itTemplate: return "\r\n[TreeText]\r\nRoot\r\n  Child=1\r\n\r\n  [x]\r\nLast  \r\n";
    case itCustomList: return "\r\n[ListText]\r\none\r\ntwo=2\r\n\r\nthree\r\n";
    case itGroup: return "\r\n[COMData]\r\nA=1\r\n\r\n[POLData]\r\nB=2\r\n";
    default: return {};
  }
}

// What a record holds, as its writer puts it; a moment of reading (a date
// the text did not give) is written as a fixed one.
std::string Dump(TItemType type, TRecRecord& record) {
  // The record itself is changed before it is written, since the current time would differ on each
  // run. Dates within 0.01 of now count as filled in by the reader and become 1; the 2021 dates
  // from the base lines are far from that.
  if (type == itConvertJob) {
    const double now = platform::Now();
    for (auto* t : {&record.RecConvertJob.ScheduleStartTime, &record.RecConvertJob.ScheduleEndTime,
                    &record.RecConvertJob.ScheduleStartTime2, &record.RecConvertJob.ScheduleEndTime2})
      if (std::fabs(*t - now) < 0.01) *t = 1;
  }
  return DataUtils().PDataToText(type, RecordMember(type, record));
}

std::string Escaped(const std::string& s) {
  std::string out = "\"";
  // Unsigned, so bytes from 128 up fail the c < 127 test and are passed to %03o as small positive
  // values.
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      // Holds a backslash, three digits and the closing zero. An octal escape ends after three
      // digits, so a digit that follows in the text is not drawn into it: "ü" becomes \303\274.
      char oct[5];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      out += oct;
      // Closes the literal and opens another on the next line; the compiler joins adjacent
      // literals, so the value is unchanged while the recorded file stays readable.
      if (c == '\n') out += "\"\n\"";
    }
  }
  return out + "\"";
}

class RecordTextCorpusTest : public qb::test::HostFixture {};

TEST_F(RecordTextCorpusTest, EveryKindReadsTheRecordedFields) {
  const TItemType kinds[] = {itUser,    itGroup,    itCabinet,  itTemplate,   itNaming,
                             itFavorite, itScanJob, itOCRJob, itConvertJob, itCustomList};
  std::vector<std::string> got;
  std::vector<std::string> names;
  for (const bool files : {true, false}) {
    // Set before the base lines are made, so writing and reading both run in the same mode.
    SetFileStoreMode(files);
    for (TItemType type : kinds) {
      const std::vector<std::string> base = BaseLines(type);
      for (const Variant& v : Variants()) {
        // "empty" gets no tail, so the reader really sees zero-length text. The variant is picked
        // out by its name, so renaming it would change the input.
        const std::string text = v.make(base) + (std::string(v.name) == "empty" ? "" : Tail(type));
        // A new record per variant, so no field can be left over from the text read before.
        TRecRecord record;
        DataUtils().DataTextToPData(type, text, RecordMember(type, record));
        std::string dump = Dump(type, record);
        // The database's path: the row's head over the text's.
        if (type == itCabinet) {
          TRecItem row;
          row.ID = 9;
          row.Name = "Row name";
          row.Text = text;
          // Replaces the record dumped above, which is why each dump is taken before the next
          // read. All the cabinet's readings go into one string and so fill a single entry of the
          // set.
          record.RecCabinet = DataUtils().RecItemToRecCabinet(row);
          dump += "--- as a row\r\n" + Dump(type, record);
          // The user's view of a cabinet, over a record read before.
          DataUtils().UserTextToPData(type, text, RecordMember(type, record));
          dump += "--- with the user's view\r\n" + Dump(type, record);
          // The list settings of the kind.
          TRecDataItems list;
          DataUtils().TextToRecDataItems(type, text, list);
          dump += "--- as list settings\r\n" + DataUtils().RecDataItemsToText(type, list);
        }
        got.push_back(std::move(dump));
        names.push_back(std::string(files ? "files " : "database ") + std::string(ItemTypeName(type)) + " / " + v.name);
      }
    }
  }
  if (const char* out = std::getenv("QB_RECORD_RECORD_TEXTS")) {
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream file(out, std::ios::binary);
    for (std::size_t i = 0; i < got.size(); ++i) file << "// " << names[i] << "\n" << Escaped(got[i]) << ",\n";
    // Leaves the test here, so a recording run is reported as skipped and is not compared with the
    // old set.
    GTEST_SKIP() << "recorded " << got.size() << " records into " << out;
  }
  // Must stop the test on a mismatch, because the loop below indexes kExpected by the number of
  // results.
  ASSERT_EQ(got.size(), std::size(kExpected));
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], kExpected[i]) << names[i];
}

}  // namespace
}  // namespace qb::data
