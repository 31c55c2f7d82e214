// Windows command-line splitting, shared by every backend.
#include "platform/shell.h"

namespace qb::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Appends the arguments of text from position i on, by the backslash-and-quote rules.
void SplitFrom(std::string_view text, std::size_t i, std::vector<std::string>& out) {
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) return;
    std::string arg;
    bool quoted = false;
    while (i < text.size() && (quoted || !IsBlank(text[i]))) {
      if (text[i] == '\\') {
        std::size_t slashes = 0;
        while (i < text.size() && text[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < text.size() && text[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (text[i] == '"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          arg.push_back('"');  // "" inside quotes is one literal quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(text[i++]);
      }
    }
    out.push_back(std::move(arg));
  }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
  if (i >= commandLine.size()) return out;
  std::string program;
  if (commandLine[i] == '"') {
    auto end = commandLine.find('"', i + 1);
    program = std::string(commandLine.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
    i = end == std::string_view::npos ? commandLine.size() : end + 1;
  } else {
    while (i < commandLine.size() && !IsBlank(commandLine[i])) program.push_back(commandLine[i++]);
  }
  out.push_back(std::move(program));
  SplitFrom(commandLine, i, out);
  return out;
}

std::vector<std::string> SplitArguments(std::string_view parameters) {
  std::vector<std::string> out;
  SplitFrom(parameters, 0, out);
  return out;
}

std::string QuoteArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
    return std::string(argument);
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') out.append(slashes * 2 + 1, '\\');
    else out.append(slashes, '\\');
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, '\\');
  out.push_back('"');
  return out;
}

}  // namespace qb::platform
