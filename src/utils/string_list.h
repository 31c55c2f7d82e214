#pragma once
// The platform's string list as the suite uses it: an ordered list of
// strings, unsorted unless asked, duplicates allowed, with its line text,
// comma text and name=value views. Comparisons ignore letter case unless the
// list is made case-sensitive.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qb::utils {

class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What Add does on a sorted list when the string is already there.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items);
  explicit TStringList(std::vector<std::string> items);
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList(TStringList&&) = default;
  TStringList& operator=(const TStringList&) = default;
  TStringList& operator=(TStringList&&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Index out of range raises EStringListError, as the platform's list does.
  const std::string& operator[](int index) const;
  void Put(int index, std::string value);

  // On a sorted list the string goes to its sorted place; the result is its index.
  int Add(std::string value);
  void AddStrings(const TStringList& other);
  void Insert(int index, std::string value);  // not on a sorted list
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Exchange(int a, int b);
  void Move(int from, int to);

  int IndexOf(std::string_view value) const;
  // Binary search of a sorted list: true when found; index is where it is or
  // where it would go.
  bool Find(std::string_view value, int& index) const;

  // Lines joined by CR LF, with CR LF after the last one.
  std::string Text() const;
  // Splits at CR, LF or CR LF.
  void SetText(std::string_view text);

  // Double quotes group, commas or blanks separate.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  // The same with the list's Delimiter and QuoteChar; StrictDelimiter makes
  // only the delimiter separate (blanks stay inside items).
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool on) { strictDelimiter_ = on; }

  // Name=value lines, split at the first "="; a line without "=" has no name.
  std::string Name(int index) const;
  std::string ValueFromIndex(int index) const;
  int IndexOfName(std::string_view name) const;
  std::string Value(std::string_view name) const;  // empty when absent
  // A non-empty value replaces the first line of that name or appends one;
  // an empty value deletes the first line of that name.
  void SetValue(std::string_view name, std::string_view value);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool on);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  void Sort();
  // Stable sort with a three-way comparison (<0, 0, >0); the list stays unsorted.
  void CustomSort(const std::function<int(const std::string&, const std::string&)>& compare);

  const std::vector<std::string>& Strings() const { return items_; }
  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }

  bool operator==(const TStringList& other) const { return items_ == other.items_; }

 protected:
  int CompareStrings(std::string_view a, std::string_view b) const;
  bool SameString(std::string_view a, std::string_view b) const;

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  bool strictDelimiter_ = false;
};

// The delimited form on its own (the list's rules with the given characters).
std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter, char quote,
                            bool strict);
std::vector<std::string> FromDelimitedText(std::string_view text, char delimiter, char quote,
                                           bool strict);

}  // namespace qb::utils
