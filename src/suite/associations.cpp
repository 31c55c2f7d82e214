/*
 * Takes a file extension for the suite under the current user's Explorer FileExts key, or gives it
 * back. Switching on stores the earlier choice in LastUserChoice before overwriting it; switching
 * off puts that value back, but only while the current choice still names the suite. Where
 * IsWindowsVersion6 answers true the choice is UserChoice\Progid, otherwise it is the extension
 * key's Application value.
 */
#include "suite/associations.h"

#include "platform/text.h"
#include "utils/registry_utils.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::suite {

namespace {

const char kSuiteExe[] = "Quillbox.exe";

// Matches part of the text, so both forms written below count: plain "Quillbox.exe" and
// "Applications\Quillbox.exe".
bool NamesSuite(const std::string& value) {
  return platform::FoldCase(value).find(platform::FoldCase(kSuiteExe)) != std::string::npos;
}

// Read into a cleared text: empty when the value does not exist.
std::string Read(const std::string& key, const std::string& name) {
  std::string text;
  utils::RegReadString(utils::kHKeyCurrentUser, key, name, text, false);
  return text;
}

void Write(const std::string& key, const std::string& name, const std::string& text) {
  utils::RegWriteString(utils::kHKeyCurrentUser, key, name, text);
}

// Puts the suite under the first unused letter. With a and b held by other programs it gets c, and
// an MRUList of "ba" becomes "bac", behind the programs already ranked. When all 26 letters are
// taken by others, nothing is written.
void AddToOpenWithList(const std::string& listKey) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 26; ++i) {
    const std::string letter(1, kLetters[i]);
    if (platform::SameTextI(Read(listKey, letter), kSuiteExe)) return;  // the list ignores case
    if (utils::RegValueExists(utils::kHKeyCurrentUser, listKey, letter, false)) continue;
    Write(listKey, letter, kSuiteExe);
    const std::string mru = Read(listKey, "MRUList");
    if (mru.find(letter) == std::string::npos) Write(listKey, "MRUList", mru + letter);
    return;
  }
}

// The choice found before the suite took the extension. The suite's own
// choice is not worth keeping: restoring it would leave the suite in charge.
std::string PreviousChoice(const std::string& value) { return NamesSuite(value) ? std::string() : value; }

}  // namespace

void SetFileAssociation(const std::string& AExt, bool AOn) {
  const auto user = utils::kHKeyCurrentUser;
  const std::string extKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + AExt;
  const std::string choiceKey = extKey + "\\UserChoice";
  const bool version6 = utils::IsWindowsVersion6();

  AddToOpenWithList(extKey + "\\OpenWithList");
  std::string saved = Read(extKey, "LastUserChoice");

  if (AOn && version6) {
    // Filled only while blank, so switching on twice keeps the choice recorded the first time.
    if (utils::Trim(saved).empty()) {
      utils::RegReadString(user, choiceKey, "Progid", saved, false);
      saved = PreviousChoice(saved);
      Write(extKey, "LastUserChoice", saved);
    }
    if (utils::RegKeyExists(user, choiceKey, false)) utils::RegRemoveKey(user, choiceKey, false);
    Write(choiceKey, "Progid", std::string("Applications\\") + kSuiteExe);
  } else if (AOn) {
    if (utils::Trim(saved).empty()) {
      utils::RegReadString(user, extKey, "Application", saved, false);
      saved = PreviousChoice(saved);
      Write(extKey, "LastUserChoice", saved);
    }
    Write(extKey, "Application", kSuiteExe);
  } else if (version6) {
    if (!NamesSuite(Read(choiceKey, "Progid"))) return;  // another program's later choice stays
    if (utils::RegKeyExists(user, choiceKey, false)) utils::RegRemoveKey(user, choiceKey, false);
    // A saved "txtfile" returns to Progid and LastUserChoice goes, so the next switch-on records
    // afresh. With nothing saved, the extension is left without an explicit choice.
    if (!utils::Trim(saved).empty()) {
      if (!NamesSuite(saved)) Write(choiceKey, "Progid", saved);
      utils::RegRemoveValue(user, extKey, "LastUserChoice", false);
    }
  } else {
    if (!NamesSuite(Read(extKey, "Application"))) return;
    // Stopping here keeps LastUserChoice for a later attempt.
    if (!utils::RegRemoveValue(user, extKey, "Application", false)) return;
    if (!utils::Trim(saved).empty()) {
      if (!NamesSuite(saved)) Write(extKey, "Application", saved);
      utils::RegRemoveValue(user, extKey, "LastUserChoice", false);
    }
  }
}

}  // namespace qb::suite
