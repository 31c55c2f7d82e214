/*
 * Pins how TStringList turns items into text and back, looks them up, and edits them. The text
 * cases cover comma text, delimited text with a chosen delimiter and quote, and text split into
 * lines; comma text is also read back to prove that it returns the same items. The remaining cases
 * change one list step by step, so each expectation depends on the calls before it.
 */
#include "utils/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb::utils {
namespace {

using Items = std::vector<std::string>;

TEST(StringListCommaText, Writes) {
  // Items are quoted when they hold a blank, a control character, a quote or the comma; bytes
  // above ASCII don't need it. A single empty item is written as two quotes, since otherwise it
  // would look like an empty list.
  struct Case {
    Items items;
    std::string text;
  } cases[] = {
      {{"a b", "c"}, "\"a b\",c"},
      {{""}, "\"\""},
      {{}, ""},
      {{"a", "", ""}, "a,,"},
      {{"", "a"}, ",a"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"x,y", "z"}, "\"x,y\",z"},
      {{"tab\there"}, "\"tab\there\""},
      {{"\x01"}, "\"\x01\""},
      {{"caf\xC3\xA9", "plain"}, "caf\xC3\xA9,plain"},
  };
  for (const auto& c : cases) {
    TStringList list(c.items);
    EXPECT_EQ(list.CommaText(), c.text);
    // What is written reads back as the same items.
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(back.Strings(), c.items) << c.text;
  }
}

TEST(StringListCommaText, Reads) {
  // Outside quotes a blank separates items just as a comma does. A comma at the very end adds an
  // empty item, but one followed only by blanks doesn't: "a," gives two items and "a, " gives one.
  struct Case {
    std::string text;
    Items items;
  } cases[] = {
      {"a b,c", {"a", "b", "c"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},
      {"  a , b ", {"a", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"unterminated", {"unterminated"}},
      {"\"a\"b", {"a", "b"}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {"a,  ,b", {"a", "", "b"}},
      {"", {}},
      {"   ", {}},
      {"\"\"", {""}},
      {"\"\",\"\"", {"", ""}},
      // A NUL ends the text (it used to add empty items until memory ran out).
      {std::string("\x2c\x22\x00\x00", 4), {"", ""}},
      {std::string("a,b\0c,d", 7), {"a", "b"}},
      {std::string("\0", 1), {}},
  };
  for (const auto& c : cases) {
    // The list starts filled to show that reading replaces the old items, even when the text holds
    // none.
    TStringList list{"old"};
    list.SetCommaText(c.text);
    EXPECT_EQ(list.Strings(), c.items) << "[" << c.text << "]";
  }
}

TEST(StringListDelimitedText, UsesTheListsDelimiterAndQuote) {
  TStringList list{"Invoices", "Tax 2014", "a*b"};
  list.SetQuoteChar('*');
  // The chosen quote character is doubled inside an item, so a*b becomes *a**b*. The reading list
  // must be given the same quote character to undo this.
  EXPECT_EQ(list.DelimitedText(), "Invoices,*Tax 2014*,*a**b*");
  TStringList back;
  back.SetQuoteChar('*');
  back.SetDelimitedText(list.DelimitedText());
  EXPECT_EQ(back.Strings(), list.Strings());

  TStringList strict;
  strict.SetDelimiter('|');
  // In strict mode only the delimiter separates, so blanks stay part of the items and don't cause
  // quoting on the way out.
  strict.SetStrictDelimiter(true);
  strict.SetDelimitedText(" a b | c");
  EXPECT_EQ(strict.Strings(), (Items{" a b ", " c"}));
  EXPECT_EQ(strict.DelimitedText(), " a b | c");
}

TEST(StringListText, JoinsWithCrLfAndSplitsAtAnyLineBreak) {
  // Each item is followed by a line break, the last one included. That is why "a\r\n" reads as one
  // item and takes a second break to add an empty one.
  EXPECT_EQ(TStringList({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
  EXPECT_EQ(TStringList().Text(), "");
  struct Case {
    std::string text;
    Items items;
  } cases[] = {
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(list.Strings(), c.items);
  }
}

TEST(StringList, IndexOfIgnoresLetterCaseUnlessCaseSensitive) {
  TStringList list{"Alpha", "\xC3\x84rger", "alpha"};
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf("\xC3\xA4RGER"), 1);  // Ärger / äRGER
  EXPECT_EQ(list.IndexOf("beta"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("alpha"), 2);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
}

TEST(StringList, NamesAndValues) {
  TStringList list{"NoName", "Key=v1", "key=v2", "Other=a=b", "=blank"};
  EXPECT_EQ(list.IndexOfName("KEY"), 1);
  EXPECT_EQ(list.IndexOfName("NoName"), -1);
  // The line "=blank" has an empty name and is found. "NoName" has no equals sign, so it is
  // skipped here although Name(0) is also empty.
  EXPECT_EQ(list.IndexOfName(""), 4);
  EXPECT_EQ(list.Value("key"), "v1");
  EXPECT_EQ(list.Value("other"), "a=b");
  EXPECT_EQ(list.Value("missing"), "");
  EXPECT_EQ(list.Name(0), "");
  EXPECT_EQ(list.ValueFromIndex(0), "");
  EXPECT_EQ(list.Name(3), "Other");

  list.SetValue("KEY", "new");  // replaces the first line in place, with the new spelling
  EXPECT_EQ(list[1], "KEY=new");
  EXPECT_EQ(list[2], "key=v2");
  list.SetValue("Added", "x");
  EXPECT_EQ(list[list.Count() - 1], "Added=x");
  list.SetValue("key", "");  // deletes the first line of that name only
  EXPECT_EQ(list.Strings(), (Items{"NoName", "key=v2", "Other=a=b", "=blank", "Added=x"}));
  list.SetValue("absent", "");
  EXPECT_EQ(list.Count(), 5);
}

TEST(StringList, SortedListsKeepOrderAndHandleDuplicates) {
  TStringList list{"pear", "Apple", "fig"};
  list.SetSorted(true);
  EXPECT_EQ(list.Strings(), (Items{"Apple", "fig", "pear"}));
  EXPECT_EQ(list.Add("banana"), 1);
  EXPECT_EQ(list.Add("APPLE"), 0);  // ignored duplicate
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf("PEAR"), 3);
  int at = -1;
  EXPECT_FALSE(list.Find("cherry", at));
  // On a miss, Find still sets the position where the text would go: in Apple, banana, fig, pear,
  // cherry belongs at 2.
  EXPECT_EQ(at, 2);
  // A position chosen by the caller could break the order, so Insert is refused on a sorted list.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  list.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(list.Add("fig"), EStringListError);
  list.SetDuplicates(TDuplicates::dupAccept);
  list.Add("Fig");
  EXPECT_EQ(list.Count(), 5);
}

TEST(StringList, EditingAndBounds) {
  // Step by step: a b c d, then z a b c d, then z a c d, then a c d z, and the exchange gives c a
  // d z. Inserting at Count appends; beyond it is an error.
  TStringList list{"a", "b", "c"};
  list.Insert(3, "d");
  list.Insert(0, "z");
  list.Delete(2);  // "b"
  list.Move(0, 3);
  list.Exchange(0, 1);
  EXPECT_EQ(list.Strings(), (Items{"c", "a", "d", "z"}));
  EXPECT_THROW(list[4], EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(6, "x"), EStringListError);
  // Adding a list to itself must double it once, from 4 to 8, and not chase its own growing end.
  list.AddStrings(list);
  EXPECT_EQ(list.Count(), 8);
}

}  // namespace
}  // namespace qb::utils
