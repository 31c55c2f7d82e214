#include "cli.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace qb::cli {

namespace {

// Marks a command whose arguments are its own business.
constexpr const char* kRawGroup = "Raw";

// A value option, not a flag (the help flag reports a type size too).
bool TakesValue(const CLI::Option& opt) { return opt.get_expected_min() > 0 && opt.get_type_size() > 0; }

bool IsOptionWord(const std::string& word) {
  if (word.size() < 2 || word[0] != '-') return false;
  // A negative number is a value, not an option.
  return !(word[1] >= '0' && word[1] <= '9');
}

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* opt : app.get_options()) {
    if (opt->nonpositional())
      for (const auto& l : opt->get_lnames()) names.push_back("--" + l);
  }
  return names;
}

std::vector<std::string> ActionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

bool HasPositionals(const CLI::App& app) {
  for (const CLI::Option* opt : app.get_options())
    if (opt->get_positional()) return true;
  return false;
}

std::string Quoted(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : ", ") + w;
  return text;
}

int Usage(const std::string& prefix, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", prefix.c_str(), message.c_str());
  return 2;
}

void Overview(const CLI::App& tool, std::FILE* out) {
  std::fprintf(out, "usage: %s COMMAND [ARGS]\n", tool.get_name().c_str());
  for (const CLI::App* sub : tool.get_subcommands([](const CLI::App*) { return true; }))
    std::fprintf(out, "  %s\n", sub->get_description().c_str());
  std::fprintf(out, "%s\n", tool.get_footer().c_str());
}

// The option names anywhere below a command: those that take a value
// ("--opt=value" becomes two words) and all of them.
void CollectOptions(const CLI::App& app, std::set<std::string>& values, std::set<std::string>& all) {
  for (const CLI::Option* opt : app.get_options())
    if (opt->nonpositional())
      for (const auto& l : opt->get_lnames()) {
        all.insert("--" + l);
        if (TakesValue(*opt)) values.insert("--" + l);
      }
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    CollectOptions(*sub, values, all);
}

}  // namespace

CLI::Option* Flag(CLI::App& app, const std::string& name, const std::string& help) {
  return app.add_flag(name, help)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* Value(CLI::App& app, const std::string& name, const std::string& type, const std::string& help,
                   bool repeat) {
  CLI::Option* opt = app.add_option(name, help)->type_name(type)->type_size(1)->expected(1);
  opt->multi_option_policy(repeat ? CLI::MultiOptionPolicy::TakeAll : CLI::MultiOptionPolicy::TakeLast);
  return opt;
}

CLI::Option* Arg(CLI::App& app, const std::string& name, const std::string& help) {
  return app.add_option(name, help)->type_name("")->expected(1);
}

CLI::App& Action(CLI::App& app, const std::string& name, const std::string& help) {
  CLI::App* sub = app.add_subcommand(name, help);
  sub->allow_extras()->fallthrough();
  return *sub;
}

void Example(CLI::App& app, const std::string& line) { Note(app, "Example:\n  " + line); }

void Note(CLI::App& app, const std::string& text) {
  const std::string footer = app.get_footer();
  app.footer(footer.empty() ? text : footer + "\n" + text);
}

void SetUpTool(CLI::App& tool, const std::string& name, const std::string& description) {
  tool.name(name);
  tool.description(description);
  tool.allow_extras();
}

CLI::App& RawCommand(CLI::App& tool, const std::string& name, const std::string& help, const std::string& usage) {
  CLI::App* sub = tool.add_subcommand(name, help);
  sub->group(kRawGroup)->prefix_command()->allow_extras();
  sub->footer(usage);
  return *sub;
}

std::vector<std::string> CommandNames(const CLI::App& tool) { return ActionNames(tool); }

Outcome Parse(CLI::App& tool, int argc, const char* const* argv) {
  Outcome outcome;
  outcome.kind = Outcome::kExit;
  const std::string toolName = tool.get_name();
  if (argc < 2) {
    outcome.exitCode = Usage("usage: " + toolName + " COMMAND [ARGS]", toolName + " --help lists the commands");
    return outcome;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    Overview(tool, stdout);
    return outcome;
  }
  CLI::App* command = nullptr;
  for (CLI::App* sub : tool.get_subcommands([](const CLI::App*) { return true; }))
    if (sub->get_name() == name) command = sub;
  if (command == nullptr) {
    std::string message = "unknown command '" + name + "'";
    if (const std::string near = Nearest(name, ActionNames(tool)); !near.empty())
      message += " (did you mean '" + near + "'?)";
    message += "; " + toolName + " --help lists them";
    outcome.exitCode = Usage(toolName, message);
    return outcome;
  }
  const std::string prefix = toolName + " " + name;
  std::vector<std::string> args(argv + 2, argv + argc);
  outcome.command = name;

  if (command->get_group() == kRawGroup) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
      std::printf("%s\n", command->get_footer().c_str());
      return outcome;
    }
    outcome.kind = Outcome::kRun;
    outcome.args = std::move(args);
    return outcome;
  }

  std::set<std::string> valueOptions, allOptions;
  CollectOptions(*command, valueOptions, allOptions);
  std::vector<std::string> split;
  for (const auto& a : args) {
    const auto eq = a.find('=');
    if (a.compare(0, 2, "--") == 0 && eq != std::string::npos && valueOptions.count(a.substr(0, eq))) {
      split.push_back(a.substr(0, eq));
      split.push_back(a.substr(eq + 1));
    } else {
      split.push_back(a);
    }
  }

  // An option followed by another option instead of its value: CLI11 would
  // let the command take "--next" as the value.
  for (std::size_t i = 0; i < split.size(); ++i)
    if (valueOptions.count(split[i]) && (i + 1 == split.size() || allOptions.count(split[i + 1]))) {
      outcome.exitCode = Usage(prefix, split[i] + " needs a value");
      return outcome;
    }

  std::vector<std::string> reversed(split.rbegin(), split.rend());
  reversed.push_back(name);
  try {
    tool.clear();
    tool.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", tool.help().c_str());
    return outcome;
  } catch (const CLI::CallForAllHelp&) {
    std::printf("%s", tool.help("", CLI::AppFormatMode::All).c_str());
    return outcome;
  } catch (const CLI::ArgumentMismatch& e) {
    std::string what = e.what();
    const std::string option = what.substr(0, what.find(':'));
    outcome.exitCode = Usage(prefix, option + " needs a value");
    return outcome;
  } catch (const CLI::ParseError& e) {
    outcome.exitCode = Usage(prefix, e.what());
    return outcome;
  }

  // The deepest action given, and the options valid there.
  const CLI::App* deepest = command;
  std::vector<std::string> options = OptionNames(*command);
  for (;;) {
    auto chosen = deepest->get_subcommands();
    if (chosen.empty()) break;
    deepest = chosen.front();
    for (const auto& o : OptionNames(*deepest)) options.push_back(o);
  }
  for (const std::string& extra : tool.remaining(true)) {
    if (IsOptionWord(extra)) {
      std::string message = "unknown option " + extra.substr(0, extra.find('='));
      if (const std::string near = Nearest(extra.substr(0, extra.find('=')), options); !near.empty())
        message += " (did you mean " + near + "?)";
      outcome.exitCode = Usage(prefix, message);
      return outcome;
    }
  }
  const auto actions = ActionNames(*deepest);
  if (!actions.empty() && !HasPositionals(*deepest)) {
    for (const std::string& extra : tool.remaining(true)) {
      if (IsOptionWord(extra)) continue;
      std::string message = "unknown action '" + extra + "'";
      if (const std::string near = Nearest(extra, actions); !near.empty())
        message += " (did you mean '" + near + "'?)";
      else
        message += " (" + Quoted(actions) + ")";
      outcome.exitCode = Usage(prefix, message);
      return outcome;
    }
  }
  outcome.kind = Outcome::kRun;
  outcome.args = std::move(split);
  return outcome;
}

std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string w = lower(word);
  std::string best;
  std::size_t bestDistance = std::max<std::size_t>(2, w.size() / 3) + 1;
  for (const auto& candidate : candidates) {
    const std::string c = lower(candidate);
    // Optimal string alignment distance: a swapped pair of letters counts once.
    std::vector<std::vector<std::size_t>> d(w.size() + 1, std::vector<std::size_t>(c.size() + 1));
    for (std::size_t i = 0; i <= w.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= c.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= w.size(); ++i)
      for (std::size_t j = 1; j <= c.size(); ++j) {
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (w[i - 1] == c[j - 1] ? 0 : 1)});
        if (i > 1 && j > 1 && w[i - 1] == c[j - 2] && w[i - 2] == c[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    std::size_t distance = d[w.size()][c.size()];
    // A word that starts the candidate ("--verb" for "--verbose") is near too.
    if (w.size() >= 3 && c.compare(0, w.size(), w) == 0) distance = std::min<std::size_t>(distance, 1);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

namespace {

void CompletionCases(const CLI::App& app, const std::string& path, std::string& words, std::string& values) {
  std::string list;
  for (const auto& a : ActionNames(app)) list += (list.empty() ? "" : " ") + a;
  if (app.get_group() != kRawGroup || path.empty())
    for (const auto& o : OptionNames(app)) list += (list.empty() ? "" : " ") + o;
  if (!path.empty()) list += std::string(list.empty() ? "" : " ") + "--help";
  words += "    '" + path + "') echo '" + list + "' ;;\n";
  std::string takes;
  for (const CLI::Option* opt : app.get_options())
    if (opt->nonpositional() && TakesValue(*opt))
      for (const auto& l : opt->get_lnames()) takes += (takes.empty() ? "" : "|") + ("--" + l);
  if (!takes.empty()) values += "    '" + path + "') case \"$2\" in " + takes + ") return 0 ;; esac ;;\n";
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    CompletionCases(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), words, values);
}

}  // namespace

std::string BashCompletion(const CLI::App& tool) {
  const std::string n = tool.get_name();
  std::string fn = "_" + n;
  std::string words, values;
  CompletionCases(tool, "", words, values);
  std::string s;
  s += "# bash completion for " + n + "; load with: source <(" + n + " completion bash)\n";
  s += fn + "_words() {\n  case \"$1\" in\n" + words + "  esac\n}\n";
  s += fn + "_takes_value() {\n  case \"$1\" in\n" + values + "  esac\n  return 1\n}\n";
  s += fn + "() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} path='' next i w\n"
       "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
       "    w=${COMP_WORDS[i]}\n"
       "    [[ $w == -* ]] && continue\n"
       "    next=${path:+$path }$w\n"
       "    [[ -n $(" + fn + "_words \"$next\") ]] && path=$next\n"
       "  done\n"
       "  if " + fn + "_takes_value \"$path\" \"$prev\"; then\n"
       "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
       "    return\n"
       "  fi\n"
       "  COMPREPLY=($(compgen -W \"$(" + fn + "_words \"$path\")\" -- \"$cur\"))\n"
       "}\n"
       "complete -F " + fn + " " + n + "\n";
  return s;
}

}  // namespace qb::cli
