// The ANSI conversions follow the code page the backend reports.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <random>
#include <string>

#include "platform/emulated/host.h"
#include "platform/text.h"
#include "host_fixture.h"

namespace qb::test {
namespace {

namespace pf = qb::platform;

class AnsiCodePageTest : public HostFixture {};

TEST_F(AnsiCodePageTest, WesternEuropeanUnlessTheMachineSaysOtherwise) {
  EXPECT_EQ(pf::GetACP(), 1252u);
  EXPECT_EQ(pf::AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");  // café €
  pf::SetHostSetting("AnsiCodePage", "bogus");
  EXPECT_EQ(pf::GetACP(), 1252u);
}

TEST_F(AnsiCodePageTest, ConversionsUseTheReportedPage) {
  struct Case {
    const char* page;
    pf::DWord number;
    std::string ansi;   // bytes in that page
    std::string utf8;   // the same text
    std::string alien;  // a character the page cannot hold
  } cases[] = {
      {"1252", 1252, "\xE9", "\xC3\xA9", "\xD0\xB9"},        // é; й is not Western
      {"1251", 1251, "\xE9", "\xD0\xB9", "\xC3\xA9"},        // й; é is not Cyrillic
      {"1253", 1253, "\xE1", "\xCE\xB1", "\xD0\xB9"},        // α
      {"932", 932, "\x82\xA0", "\xE3\x81\x82", "\xD0\xAF\xC3\xA9"},  // あ; é is not in Shift-JIS
      {"65001", 65001, "\xC3\xA9", "\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    pf::SetHostSetting("AnsiCodePage", c.page);
    EXPECT_EQ(pf::GetACP(), c.number);
    EXPECT_EQ(pf::AnsiToUtf8(c.ansi), c.utf8);
    bool lossy = true;
    EXPECT_EQ(pf::Utf8ToAnsi(c.utf8, &lossy), c.ansi);
    EXPECT_FALSE(lossy);
    if (!c.alien.empty()) {
      const std::string out = pf::Utf8ToAnsi(c.alien, &lossy);
      EXPECT_TRUE(lossy);
      EXPECT_NE(out.find('?'), std::string::npos);
    }
  }
}

// What ICU's converter makes of a text, as the host converted before it had
// tables of its own: bad UTF-8 read as U+FFFD, '?' for what the page lacks,
// lossy when the bytes do not read back as the text.
struct IcuReference {
  UConverter* conv = nullptr;
  explicit IcuReference(pf::DWord page) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string name = page == 65001 ? "UTF-8" : (page >= 1250 && page <= 1258 ? "windows-" : "cp") + std::to_string(page);
    conv = ucnv_open(name.c_str(), &status);
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv, "?", 1, &status);
  }
  ~IcuReference() { ucnv_close(conv); }
  std::string ToUtf8(std::string_view bytes) const {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), conv, status);
    std::string out;
    return u.toUTF8String(out);
  }
  std::string FromUtf8(std::string_view text, bool* lossy) const {
    const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out(text.size() * 4 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv);
    out.resize(static_cast<std::size_t>(
        ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), u.getBuffer(), u.length(), &status)));
    std::string normal;
    u.toUTF8String(normal);
    *lossy = ToUtf8(out) != normal;
    return out;
  }
};

std::string Utf8Of(char32_t c) {
  std::string out;
  return icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
}

// The single-byte pages convert by tables of their own; every byte and every
// character must come out as ICU's converter has it, with the same "cannot
// hold" answer.
TEST_F(AnsiCodePageTest, TheSingleBytePagesConvertEveryByteAndCharacterAsIcuDoes) {
  for (pf::DWord page = 1250; page <= 1258; ++page) {
    SCOPED_TRACE(page);
    pf::SetHostSetting("AnsiCodePage", std::to_string(page));
    const IcuReference icu(page);
    ASSERT_NE(icu.conv, nullptr);
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      all += byte;
      ASSERT_EQ(pf::AnsiToUtf8(byte), icu.ToUtf8(byte)) << "byte " << b;
    }
    EXPECT_EQ(pf::AnsiToUtf8(all), icu.ToUtf8(all));
    int failures = 0;
    for (char32_t c = 1; c <= 0x10FFFF && failures < 10; c = c == 0xFFFF ? 0x10000 : c + 1) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (c > 0x10000 && c % 97 != 0 && !(c >= 0xE0000 && c <= 0xE0FFF) && !(c >= 0x1D170 && c <= 0x1D17F) &&
          !(c >= 0x1BC9F && c <= 0x1BCA4))
        continue;  // beyond the BMP: a sample, and every character ICU drops
      const std::string text = Utf8Of(c);
      bool lossy = false, icuLossy = false;
      const std::string ours = pf::Utf8ToAnsi(text, &lossy);
      const std::string theirs = icu.FromUtf8(text, &icuLossy);
      if (ours != theirs || lossy != icuLossy) {
        ++failures;
        ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(c) << ": " << ours.size() << " bytes, lossy "
                      << lossy << "; ICU " << theirs.size() << " bytes, lossy " << icuLossy;
      }
    }
  }
}

// Whole texts, bad UTF-8 and bytes of every value among them, on the table
// pages and on pages ICU still converts (a multi-byte page and UTF-8): the
// same bytes, text and answer as ICU's.
TEST_F(AnsiCodePageTest, TextsWithBadBytesConvertAsIcuDoes) {
  std::mt19937 random(27);
  std::vector<std::string> texts = {"", "plain ASCII text\r\n", "caf\xC3\xA9 \xE2\x82\xAC \xC5\x91 \xD0\xB9",
                                    "\xF0\x9F\x98\x80 \xF3\xA0\x80\x81 \xE2\x80\x8B\xCD\x8F",
                                    "\xC3\x28 \xA0\xA1 \xE2\x28\xA1 \xF0\x28\x8C\xBC \xED\xA0\x80 \xF8\x88\x80\x80\x80 \xC0\xAF"};
  for (int n = 0; n < 300; ++n) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      const auto r = random() % 4;
      text += r == 0 ? static_cast<char>(random() % 256) : r == 1 ? 'a' : static_cast<char>(0x80 + random() % 0x80);
    }
    texts.push_back(text);
  }
  for (pf::DWord page : {1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 932u, 936u, 65001u}) {
    SCOPED_TRACE(page);
    pf::SetHostSetting("AnsiCodePage", std::to_string(page));
    const IcuReference icu(page);
    ASSERT_NE(icu.conv, nullptr);
    for (const std::string& text : texts) {
      bool lossy = false, icuLossy = false;
      EXPECT_EQ(pf::Utf8ToAnsi(text, &lossy), icu.FromUtf8(text, &icuLossy)) << testing::PrintToString(text);
      EXPECT_EQ(lossy, icuLossy) << testing::PrintToString(text);
      EXPECT_EQ(pf::AnsiToUtf8(text), icu.ToUtf8(text)) << testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace qb::test
