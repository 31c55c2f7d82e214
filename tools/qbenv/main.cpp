// qbenv: look into and set up an emulated Windows host.
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "cli.h"
#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"

namespace {

using namespace qb::cli;

// Printed for reg --help, since reg declares no options the front could list.
constexpr char kRegUsage[] =
    "usage: qbenv reg query|add|delete|export|import ...  the registry, with the arguments of Windows' reg command\n"
    "       qbenv reg repair ROOT                         keep what can be read of a damaged hive\n"
    "       qbenv reg protect|unprotect KEY               a key the suite cannot write (tests)\n"
    "Example:\n"
    "  qbenv reg query \"HKLM\\Software\\Quillbox\" /v WPDialogs";

// Declared ahead of the table that holds its address; its body needs Tool(), which walks that same
// table.
int CompletionCommand(const qbenv::Args& args);

// Every command once: its synopsis for the overview, its declaration for the
// front, and what runs it.
struct Entry {
  // Becomes the sub-app's description, so usage and explanation share one string.
  std::string synopsis;
  std::function<void(CLI::App&)> define;  // empty: reg's own syntax
  // Gets the words after the command; its result becomes the process exit code.
  std::function<int(const qbenv::Args&)> run;
};

// The one table behind help, completion and dispatch: Tool() turns each entry into a sub-app and
// main() looks the accepted command up by the same key. Being a std::map, it is walked in name
// order, click before com before completion, whatever the order written here. It is built on the
// first call and shared afterwards.
const std::map<std::string, Entry>& Entries() {
  static const std::map<std::string, Entry> entries = {
      {"reg",
       {"reg query|add|delete|export|import|repair|protect|unprotect ...  the registry, as Windows' reg command",
        nullptr, qbenv::RegCommand}},
      {"path",
       {"path WINPATH                 host path of a Windows path",
        [](CLI::App& c) {
          Arg(c, "WINPATH", "a Windows path (C:\\..., \\\\server\\share\\...)");
          Example(c, "qbenv path 'C:\\ProgramData\\Quillbox'");
        },
        qbenv::PathCommand}},
      {"messages",
       {"messages [--clear]           the message-box log, one box per line",
        [](CLI::App& c) {
          Flag(c, "--clear", "empty the log");
          Example(c, "qbenv messages");
        },
        qbenv::MessagesCommand}},
      {"launches",
       {"launches [--clear]           programs started through the shell",
        [](CLI::App& c) {
          Flag(c, "--clear", "empty the log");
          Example(c, "qbenv launches");
        },
        qbenv::LaunchesCommand}},
      {"host",
       {"host [get NAME | set NAME VALUE]  the root and every host setting with its default",
        [](CLI::App& c) {
          // Action returns the nested app, so arguments and examples given to get or set belong to
          // that action's help, while the last Example belongs to host itself.
          CLI::App& get = Action(c, "get", "one setting's value");
          Arg(get, "NAME", qb::platform::emu::HostSettingNames());
          Example(get, "qbenv host get UncRoot");
          CLI::App& set = Action(c, "set", "change a setting");
          Arg(set, "NAME", qb::platform::emu::HostSettingNames());
          Arg(set, "VALUE", "the new value (\"\" for the default)");
          Example(set, "qbenv host set WindowsMajor 6");
          Example(c, "qbenv host");
        },
        qbenv::HostCommand}},
      {"com",
       {"com register PROGID [--fails] | unregister PROGID  an automation server (local server) of the host",
        [](CLI::App& c) {
          CLI::App& reg = Action(c, "register", "install an automation server");
          Arg(reg, "PROGID", "its program ID");
          Flag(reg, "--fails", "a server that fails to start");
          Example(reg, "qbenv com register OmniPage18 --fails");
          CLI::App& unreg = Action(c, "unregister", "remove an automation server");
          Arg(unreg, "PROGID", "its program ID");
          Example(unreg, "qbenv com unregister OmniPage18");
          Example(c, "qbenv com register OmniPage18");
        },
        qbenv::ComCommand}},
      {"windows",
       {"windows                      the desktop: class, handle, owner pid, title",
        [](CLI::App& c) { Example(c, "qbenv windows"); }, qbenv::WindowsCommand}},
      {"processes",
       {"processes                    the process table: pid, parent pid, image",
        [](CLI::App& c) { Example(c, "qbenv processes"); }, qbenv::ProcessesCommand}},
      {"keys",
       {"keys HWND KEYS               type keys into a window",
        [](CLI::App& c) {
          Arg(c, "HWND", "the window, as qbenv windows shows it");
          Arg(c, "KEYS", "letters, digits, {ENTER} {ESC} {TAB} {SPACE} {BACKSPACE}");
          Example(c, "qbenv keys 0x00010010 'y{ENTER}'");
        },
        qbenv::KeysCommand}},
      {"click",
       {"click HWND X Y               click at a point of a window's client area",
        [](CLI::App& c) {
          Arg(c, "HWND", "the window, as qbenv windows shows it");
          Arg(c, "X", "from the client area's left");
          Arg(c, "Y", "from the client area's top");
          Example(c, "qbenv click 0x00010010 30 72");
        },
        qbenv::ClickCommand}},
      {"snapshot",
       {"snapshot HWND FILE.png       draw a window that has controls",
        [](CLI::App& c) {
          Arg(c, "HWND", "the window, as qbenv windows shows it");
          Arg(c, "FILE", "the PNG file to write");
          Example(c, "qbenv snapshot 0x00010010 dialog.png");
        },
        qbenv::SnapshotCommand}},
      {"completion",
       {"completion bash              a bash completion script for qbenv",
        [](CLI::App& c) {
          Example(Action(c, "bash", "print a bash completion script"), "qbenv completion bash > qbenv.bash");
          Example(c, "source <(qbenv completion bash)");
        },
        CompletionCommand}},
  };
  return entries;
}

// Returns the one CLI::App of the process, filled on the first call. main() needs it for parsing
// and CompletionCommand again for its declarations; the built flag keeps that second call from
// adding every command twice.
CLI::App& Tool() {
  static CLI::App tool;
  static bool built = false;
  if (built) return tool;
  built = true;
  SetUpTool(tool, "qbenv", "look into and set up an emulated Windows host");
  for (const auto& [name, entry] : Entries()) {
    // An empty define marks the command whose words go through unread: reg has its own switches,
    // such as /v, so it gets only a name, a synopsis and the usage text for --help.
    if (!entry.define) {
      RawCommand(tool, name, entry.synopsis, kRegUsage);
      continue;
    }
    CLI::App* sub = tool.add_subcommand(name, entry.synopsis);
    // Makes CLI11 keep words that match no declaration instead of failing on them; the command
    // then judges the count itself.
    sub->allow_extras();
    entry.define(*sub);
  }
  // Set last: a command takes its tool's footer when it is added.
  tool.footer(
      "qbenv COMMAND --help shows a command's options and an example.\n"
      "The host lives in QB_HOST_ROOT (default: $XDG_DATA_HOME/quillbox-host).\n"
      "Exit code 0 on success, 1 on failure, 2 on bad usage (reg: as Windows' reg).");
  return tool;
}

// Writes the script for the whole tool to stdout, ready to be redirected or sourced; bash is the
// only shell accepted.
int CompletionCommand(const qbenv::Args& args) {
  if (args.size() != 1 || args[0] != "bash") {
    std::fputs("qbenv completion: usage: qbenv completion bash\n", stderr);
    return 2;
  }
  std::fputs(BashCompletion(Tool()).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and bad usage are already answered when Parse returns kExit, leaving just the exit code
  // to pass on.
  const Outcome outcome = Parse(Tool(), argc, argv);
  if (outcome.kind == Outcome::kExit) return outcome.exitCode;
  // Sub-app names are the map's own keys, so an accepted command is found; at() would throw for
  // any other word.
  return Entries().at(outcome.command).run(outcome.args);
}
