/*
 * Reads and changes the settings of the emulated host: no arguments lists them, get prints one
 * value and set stores one. Both get and set first look the name up through Known, so an unknown
 * name ends in a refusal and exit code 2, and set stores only after the value has passed its
 * checks.
 */
#include <cstdio>

#include "cli.h"
#include "commands.h"
#include "platform/emulated/host.h"
#include "platform/emulated/host_internal.h"

namespace qbenv {

namespace {

namespace emu = qb::platform::emu;

int Usage(const std::string& message) {
  std::fprintf(stderr, "qbenv host: %s\n", message.c_str());
  return 2;
}

// The setting a name stands for, or a one-line refusal naming the nearest.
const emu::HostSettingInfo* Known(const std::string& name) {
  if (const auto* info = emu::FindHostSetting(name)) return info;
  std::vector<std::string> names;
  for (const auto& info : emu::HostSettingInfos()) names.emplace_back(info.name);
  std::string message = "unknown host setting '" + name + "'";
  // Nearest gives "" when no name is close enough; the message then carries HostSettingNames()
  // instead of a suggestion.
  if (const std::string near = qb::cli::Nearest(name, names); !near.empty())
    message += " (did you mean '" + near + "'?)";
  else
    message += " (" + emu::HostSettingNames() + ")";
  Usage(message);
  return nullptr;
}

// Every setting: its name, the value set ("" when unset), its default.
void List() {
  std::printf("%s\n", qb::platform::HostRoot().c_str());
  std::size_t width = 0;
  // Room for the name, the "=" and a value of up to seven characters; longer values push the
  // default column right.
  for (const auto& info : emu::HostSettingInfos()) width = std::max(width, info.name.size() + 8);
  for (const auto& info : emu::HostSettingInfos()) {
    // A name ending in "." is a family with one setting per letter A to Z: the letters that have a
    // value are printed, or a single <letter> line with the default when none has.
    if (info.name.back() == '.') {
      bool any = false;
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string(info.name) + letter;
        const std::string value = qb::platform::HostSetting(name);
        if (value.empty()) continue;
        any = true;
        std::printf("%-*s  %s\n", static_cast<int>(width), (name + "=" + value).c_str(), "");
      }
      if (!any)
        std::printf("%-*s  (default: %.*s)\n", static_cast<int>(width), (std::string(info.name) + "<letter>=").c_str(),
                    static_cast<int>(info.fallback.size()), info.fallback.data());
      continue;
    }
    std::string value = qb::platform::HostSetting(info.name);
    // This row shows the path UncRoot() returns in place of the stored setting.
    if (info.name == "UncRoot") value = qb::platform::UncRoot().string();
    std::printf("%-*s  (default: %.*s)\n", static_cast<int>(width), (std::string(info.name) + "=" + value).c_str(),
                static_cast<int>(info.fallback.size()), info.fallback.data());
  }
}

}  // namespace

int HostCommand(const Args& args) {
  if (args.empty()) {
    List();
    return 0;
  }
  if (args[0] == "get" && args.size() == 2) {
    if (Known(args[1]) == nullptr) return 2;
    std::printf("%s\n", qb::platform::HostSetting(args[1]).c_str());
    return 0;
  }
  if (args[0] == "set" && args.size() == 3) {
    const auto* info = Known(args[1]);
    if (info == nullptr) return 2;
    // Settings of the kind "drive types" pass over this check and are judged by HostSettingProblem
    // alone.
    if (info->kind != "drive types" && !emu::ValidHostSetting(args[1], args[2]))
      return Usage("a host setting's name and value are one line each, and the name holds no '='");
    if (const std::string problem = emu::HostSettingProblem(*info, args[2]); !problem.empty())
      return Usage(args[1] + " " + problem + ", not '" + args[2] + "'");
    qb::platform::SetHostSetting(args[1], args[2]);
    return 0;
  }
  return Usage("usage: qbenv host [get NAME | set NAME VALUE]");
}

}  // namespace qbenv
