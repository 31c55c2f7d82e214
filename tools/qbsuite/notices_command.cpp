// qbsuite notices post|list|clear: the update notices that tell the other
// computers of the shared folder to reload.
#include <algorithm>
#include <set>

#include "cli.h"
#include "command.h"
#include "data/data_core.h"
#include "data/write_failures.h"
#include "utils/files.h"
#include "utils/pathnames.h"

namespace qbsuite {
namespace {

// Posts, lists and clears the update notices that lie in the Local folder below the shared
// transactions folder. Run checks the action and the number of arguments before it asks for the
// data core, then passes that core to Post, List or Clear. Post and Clear both read the notices
// again afterwards, the first to print its own as JSON, the second to learn whether any are left.
constexpr char kName[] = "notices";

nlohmann::ordered_json NoticeJson(const qb::data::TUpdateNotice& n) {
  nlohmann::ordered_json item;
  item["File"] = n.FileName;
  item["Computer"] = n.Computer;
  item["Username"] = n.Username;
  item["Application"] = n.Application;
  return item;
}

// An empty result means that there is no transactions folder. It is passed on as empty so that
// Post can test for it, instead of getting a bare "\Local".
std::string NoticesFolder(qb::data::TDataCore& core) {
  const std::string transactions = core.SharedDirTransactions();
  return transactions.empty() ? std::string() : transactions + "\\Local";
}

int Post(qb::data::TDataCore& core, bool json) {
  const std::string folder = NoticesFolder(core);
  if (folder.empty()) return Failed(kName, "no shared folder is reachable from this computer");
  // The suite's applications read this folder; make it on first use.
  if (!qb::utils::ForceDirectories(folder)) return Failed(kName, "cannot make " + folder);
  // Drops a failure left by earlier work, so that the one taken after an empty result belongs to
  // this post.
  qb::data::TakeWriteFailure();
  const std::string posted = core.PostUpdateNoticeFile("");
  if (posted.empty()) {
    const auto failure = qb::data::TakeWriteFailure();
    return Failed(kName, "could not write a notice into " + folder + (failure ? ": " + failure->Message() : ""));
  }
  // This call's own notice: others' may have appeared meanwhile.
  const std::string name = qb::utils::ExtractFileName(posted);
  if (json) {
    // The notice is found by its bare file name, the form in which the list is compared. If it is
    // not in the list, the command fails although the file was written.
    for (const auto& n : core.GetTransactionUpdateMessages()) {
      if (n.FileName != name) continue;
      PrintRecord(NoticeJson(n), true);
      return kOk;
    }
    return Failed(kName, posted + " was written but cannot be read back");
  }
  std::printf("posted %s\\%s\n", folder.c_str(), name.c_str());
  return kOk;
}

int List(qb::data::TDataCore& core, bool json) {
  const auto notices = core.GetTransactionUpdateMessages();
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& n : notices) list.push_back(NoticeJson(n));
    // The replace handler puts a substitute character where a name is not valid UTF-8; the default
    // handler would throw. Without notices this prints an empty array.
    std::printf("%s\n", list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return kOk;
  }
  for (const auto& n : notices)
    std::printf("%s  %s  %s  %s\n", n.FileName.c_str(), n.Computer.c_str(), n.Username.c_str(), n.Application.c_str());
  return kOk;
}

int Clear(qb::data::TDataCore& core) {
  core.ClearTransactionsFolders();
  const auto left = core.GetTransactionUpdateMessages();
  // Success is judged by listing again: whatever is still there counts as not deleted.
  if (!left.empty()) return Failed(kName, std::to_string(left.size()) + " notices could not be deleted");
  return kOk;
}

int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  // The flag is already gone here, so "notices --json" alone is a usage error too.
  if (args.empty()) return UsageError(kName, "post, list or clear expected");
  const std::string action = args.front();
  if (action != "post" && action != "list" && action != "clear")
    return UsageError(kName, "unknown action '" + action + "' (post, list or clear)");
  if (args.size() > 1) return UsageError(kName, "unexpected argument '" + args[1] + "'");
  qb::data::TDataCore& core = qb::data::DataCore();
  if (action == "post") return Post(core, json);
  if (action == "list") return List(core, json);
  // The check above admits three actions, so only clear can reach this line. It takes no json,
  // which means the flag is accepted but changes nothing.
  return Clear(core);
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "print the result as JSON");
  Example(Action(c, "post", "tell the other computers that data changed"), "qbsuite notices post");
  Example(Action(c, "list", "the update notices and who has seen them"), "qbsuite notices list");
  Example(Action(c, "clear", "remove the update notices"), "qbsuite notices clear");
  Example(c, "qbsuite notices list");
}

const Registrar registrar("notices", "notices post|list|clear [--json]  update notices for the other computers", Run, Define);

}  // namespace
}  // namespace qbsuite
