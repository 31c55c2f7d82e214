#pragma once
// Helpers shared by the settings record tests: expected key tables written
// out independently of the code, and texts built from them.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace qb::data::test {

// One key of a record text: its type ('B', 'I', 'S') and its default as written.
struct KeyRow {
  std::string key;
  char type;
  std::string def;
};

// The lines of a text written with CR LF after every line.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, p - start));
    start = p + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

inline std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Distinct values per key. Booleans take bit `pass` of the key's index, so
// over a few passes every pair of Boolean keys differs at least once.
// Date-times ('D') are written as the suite writes them (M/d/yyyy h:mm:ss AM/PM).
inline std::string DistinctValue(const KeyRow& row, std::size_t index, int pass) {
  switch (row.type) {
    case 'B': return ((index >> pass) & 1) ? "1" : "0";
    case 'I': return std::to_string(static_cast<int>(index) * 7 - 300 + pass);
    case 'D': {
      const int minute = static_cast<int>(index % 60);
      return std::to_string(index % 12 + 1) + "/" + std::to_string(pass + 1) + "/2021 " +
             std::to_string(index % 11 + 1) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute) +
             ":0" + std::to_string(pass % 10) + (index % 2 ? " PM" : " AM");
    }
    default: return "v" + std::to_string(index) + "p" + std::to_string(pass) + " x=y";
  }
}

inline std::vector<std::string> KeyLines(const std::vector<KeyRow>& rows, int pass) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < rows.size(); ++i)
    lines.push_back(rows[i].key + "=" + DistinctValue(rows[i], i, pass));
  return lines;
}

inline std::vector<std::string> DefaultLines(const std::vector<KeyRow>& rows) {
  std::vector<std::string> lines;
  for (const auto& row : rows) lines.push_back(row.key + "=" + row.def);
  return lines;
}

// Restores an environment variable at the end of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) qb::test::SetEnv(name, value);
    else qb::test::UnsetEnv(name);
  }
  ~ScopedEnv() {
    if (old_) qb::test::SetEnv(name_, *old_);
    else qb::test::UnsetEnv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace qb::data::test

#include <functional>
#include <stdexcept>

#include "platform/datetime.h"
#include "utils/datetime.h"

namespace qb::data::test {

// A record member reached by its own name, so tests can check that the key
// written for a member is the member's name.
template <class R>
struct MemberRow {
  std::string name;
  std::function<void(R&, const std::string&)> set;
  std::function<std::string(const R&)> get;
};

template <class R>
MemberRow<R> Member(const char* name, bool R::*m) {
  return {name, [m](R& r, const std::string& v) { r.*m = v == "1"; },
          [m](const R& r) { return std::string(r.*m ? "1" : "0"); }};
}
template <class R>
MemberRow<R> Member(const char* name, int R::*m) {
  return {name, [m](R& r, const std::string& v) { r.*m = std::stoi(v); },
          [m](const R& r) { return std::to_string(r.*m); }};
}
template <class R>
MemberRow<R> Member(const char* name, std::string R::*m) {
  return {name, [m](R& r, const std::string& v) { r.*m = v; }, [m](const R& r) { return r.*m; }};
}

// Date-time members through the suite's own date-time text.
template <class R>
MemberRow<R> Member(const char* name, double R::*m) {
  return {name,
          [m](R& r, const std::string& v) {
            double value = 0;
            if (!utils::TryParseDateTime(v, platform::UserFormatSettings(), &value))
              throw std::runtime_error("test date-time does not parse: " + v);
            r.*m = value;
          },
          [m](const R& r) { return utils::FormatDateTime("c", r.*m, platform::UserFormatSettings()); }};
}

#define QB_MEMBER(R, name) ::qb::data::test::Member<R>(#name, &R::name)

}  // namespace qb::data::test

#include <gtest/gtest.h>

namespace qb::data::test {

// Sets each member (in key order) to its distinct value, writes the record and
// expects the framed key lines; then reads that text into a fresh record and
// expects every member back. `keyFor` gives a member's stored key.
template <class R, class Write, class Read, class Frame>
void ExpectMembersCarryTheirKeys(const std::vector<MemberRow<R>>& members,
                                 const std::vector<KeyRow>& keys, Write write, Read read,
                                 Frame frame, int passes = 6,
                                 std::function<std::string(const std::string&)> keyFor =
                                     [](const std::string& name) { return name; }) {
  ASSERT_EQ(members.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    ASSERT_EQ(keyFor(members[i].name), keys[i].key) << "test tables out of step at " << i;
  for (int pass = 0; pass < passes; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    R record{};
    for (std::size_t i = 0; i < keys.size(); ++i)
      members[i].set(record, DistinctValue(keys[i], i, pass));
    const std::string expected = frame(KeyLines(keys, pass));
    EXPECT_EQ(write(record), expected);
    R back{};
    read(expected, back);
    for (std::size_t i = 0; i < keys.size(); ++i)
      EXPECT_EQ(members[i].get(back), members[i].get(record)) << members[i].name;
  }
}

}  // namespace qb::data::test
