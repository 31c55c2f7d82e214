// qbsuite message: shows the suite's message dialog and prints the button
// pressed. The dialog is a real window on the host's desktop: answer it with
// `qbenv keys`, or unattended from QB_MSGBOX_ANSWERS.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli.h"
#include "command.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "ui/suite_messages.h"

namespace qbsuite {
namespace {

namespace ui = qb::ui;
constexpr char kName[] = "message";

// Returns the position in names, which Run casts straight to TEnumBtnTypes, so the order here has
// to follow that enum. "btYesNo" is lowercased, loses its "bt" and matches "yesno", giving 2.
std::optional<int> ParseButtons(const std::string& text) {
  static const char* names[] = {"ok", "okcancel", "yesno", "yesnocancel", "allyesnocancel", "yesallnocancel"};
  std::string word = qb::platform::AsciiLower(text);
  if (word.rfind("bt", 0) == 0) word = word.substr(2);
  for (int i = 0; i < 6; ++i)
    if (word == names[i]) return i;
  // Any other ordinal shows no buttons, which the dialog allows.
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    // The whole text must be the number: "7" gives 7, while "7x" stops after one character and is
    // refused. std::stoi throws on text without a number or out of int range, and that also ends
    // in nullopt.
    if (used == text.size()) return value;
  } catch (...) {
  }
  return std::nullopt;
}

// Results not listed become "None"; Run prints the number next to the name, so they can still be
// told apart.
const char* ButtonName(int result) {
  switch (result) {
    case 1: return "OK";
    case 2: return "Cancel";
    case 6: return "Yes";
    case 7: return "No";
    case 13: return "No To All";
    case 14: return "Yes to All";
    default: return "None";
  }
}

// Flags and options are taken out of args first, so that what remains can be checked as TEXT. The
// argument checks come before the suite environment is set up, so a usage error returns without
// opening a dialog.
int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  const bool showAgain = TakeFlag(args, "--show-again");
  const bool nameRequired = TakeFlag(args, "--name-required");
  const bool invalidName = TakeFlag(args, "--invalid-name");
  const bool folder = TakeFlag(args, "--folder");
  std::string buttons, caption = "Message", error, method, itemExists, couldNotCreate;
  bool missing = false;
  // Collects the missing-value flag of every option, so that one check after the last call covers
  // them all. The return value says whether the option was given, which is what selects the
  // message kind even when its value is empty.
  auto option = [&](const char* name, std::string& value) {
    bool m = false;
    bool given = TakeOption(args, name, value, m);
    missing = missing || m;
    return given;
  };
  const bool hasButtons = option("--buttons", buttons);
  option("--caption", caption);
  const bool isError = option("--error", error);
  option("--method", method);
  const bool isExists = option("--item-exists", itemExists);
  const bool isNotCreated = option("--could-not-create", couldNotCreate);
  if (missing) return UsageError(kName, "an option is missing its value");
  // Has to follow the option calls above, since it looks at what they left in args.
  if (auto unknown = UnknownOption(args); !unknown.empty()) return UsageError(kName, "unknown option " + unknown);

  ui::TEnumBtnTypes type = ui::btOK;
  if (hasButtons) {
    auto parsed = ParseButtons(buttons);
    if (!parsed) return UsageError(kName, "unknown button set '" + buttons + "'");
    type = static_cast<ui::TEnumBtnTypes>(*parsed);
  }
  // The bools add up as integers: --name-required with --item-exists gives 2 and is refused below.
  // --error is counted separately because it needs a TEXT, while the fixed kinds refuse one.
  const int fixedKinds = nameRequired + invalidName + isExists + isNotCreated;
  if (fixedKinds + isError > 1) return UsageError(kName, "give one kind of message");
  if (fixedKinds > 0 && !args.empty()) return UsageError(kName, "this message takes no TEXT");
  // The branches below that read args[0] depend on this check.
  if (fixedKinds == 0 && args.size() != 1) {
    return UsageError(kName,
                      "usage: qbsuite message [--buttons SET] [--caption TEXT] [--show-again] "
                      "[--error CODE --method NAME] [--json] TEXT");
  }
  int code = 0;
  if (isError) {
    try {
      std::size_t used = 0;
      code = std::stoi(error, &used);
      // "12abc" converts to 12 with only two characters used; throwing here sends it to the same
      // error message as text with no number at all.
      if (used != error.size()) throw std::invalid_argument(error);
    } catch (...) {
      return UsageError(kName, "--error wants a number, not '" + error + "'");
    }
  }

  qb::suite::InitSuiteEnvironment();
  auto& dialogs = ui::SuiteMessage();
  // Goes into ShowAgain as the starting state, and its value after the call is what gets printed.
  bool again = showAgain;
  int result;
  // The first four branches run with empty args, so they must not touch args[0]. The caption is
  // used only by the last two, and the method only by Error.
  if (nameRequired) result = dialogs.NameRequired(nullptr);
  else if (invalidName) result = dialogs.InvalidName(nullptr, folder);
  else if (isExists) result = dialogs.ItemExists(nullptr, itemExists);
  else if (isNotCreated) result = dialogs.CouldNotCreateItem(nullptr, couldNotCreate);
  else if (isError) result = dialogs.Error(nullptr, code, method, args[0], type);
  else if (showAgain) result = dialogs.ShowAgain(nullptr, args[0], caption, again, type);
  else result = dialogs.Default(nullptr, args[0], caption, type);

  if (json) {
    nlohmann::json out = {{"result", result}, {"button", ButtonName(result)}};
    if (showAgain) out["showAgain"] = again;
    std::printf("%s\n", out.dump().c_str());
  } else {
    std::printf("%s (%d)\n", ButtonName(result), result);
    if (showAgain) std::printf("Show again: %s\n", again ? "yes" : "no");
  }
  // The exit code is the same whichever button was pressed, so a script has to read the printed
  // answer.
  return kOk;
}

// Run takes the options out of its arguments itself, so a new option has to be declared here and
// taken there as well.
void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "TEXT", "the message");
  Value(c, "--buttons", "SET", "ok, okcancel, yesno, yesnocancel, allyesnocancel or yesallnocancel");
  Value(c, "--caption", "TEXT", "the dialog's caption");
  Flag(c, "--show-again", "with a \"show again\" check box");
  Value(c, "--error", "CODE", "an error message for a code");
  Value(c, "--method", "TEXT", "where the error happened");
  Value(c, "--item-exists", "NAME", "the \"item exists\" message");
  Value(c, "--could-not-create", "NAME", "the \"could not create\" message");
  Flag(c, "--name-required", "the \"name required\" message");
  Flag(c, "--invalid-name", "the \"invalid name\" message");
  Flag(c, "--folder", "the messages about a folder instead of a file");
  Flag(c, "--json", "print the answer as JSON");
  Example(c, "qbsuite message --buttons yesnocancel --show-again \"Save the changes?\"");
}

// Being a namespace-scope object, it is constructed at program start, which lets main find the
// command by name.
Registrar registrar(kName, "message [--buttons SET] [--show-again] [--json] TEXT  show the message dialog", Run, Define);

}  // namespace
}  // namespace qbsuite
