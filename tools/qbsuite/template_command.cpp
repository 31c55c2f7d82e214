// qbsuite template apply NAME FOLDER: creates a folder template's folders
// below FOLDER. Exit 1 when the folder is missing, the template is unknown or
// empty, or a folder could not be made.
#include <cstdio>
#include <string>

#include "cli.h"
#include "command.h"
#include "item_kinds.h"
#include "organise/templates.h"
#include "utils/files.h"
#include "utils/strings.h"

namespace qbsuite {
namespace {

// Creates the folders of a stored folder template below a folder that already exists, then prints
// the tree as text. Run checks the arguments, starts the suite data, and tests the template and
// the target before it applies anything, so each cause of failure has its own message.
constexpr char kName[] = "template";

int Run(const Args& given) {
  Args args = given;
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 3 || args[0] != "apply") return UsageError(kName, "usage: qbsuite template apply NAME FOLDER");
  const std::string& name = args[1];
  const std::string& folder = args[2];
  StartSuiteData();
  qb::organise::TTemplates& templates = qb::organise::Templates();
  const qb::organise::TFolderTemplate* item = templates.GetTemplate(name);
  if (item == nullptr) return Failed(kName, "no template named '" + name + "'");
  // A tree text of nothing but white space counts as empty too.
  if (qb::utils::Trim(item->TreeText()).empty()) return Failed(kName, "template '" + name + "' has no folders");
  // A mistyped target is reported here, before ApplyFolderTemplate is called with it.
  if (!qb::utils::DirExists(folder)) return Failed(kName, "no folder " + folder);
  // A failure may come after part of the work; folders already made are not removed here.
  if (!templates.ApplyFolderTemplate(folder, name))
    return Failed(kName, "some folders of '" + name + "' could not be made below " + folder);
  // The text comes from the templates object, not from the item, and is printed only after every
  // folder was made.
  std::printf("%s\n", templates.TreeViewToText().c_str());
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  CLI::App& apply = Action(c, "apply", "create a folder template's folders below FOLDER");
  Arg(apply, "NAME", "the folder template");
  Arg(apply, "FOLDER", "where to create them");
  Example(apply, "qbsuite template apply Clients 'C:\\Letters'");
  Example(c, "qbsuite template apply Clients 'C:\\Letters'");
}

const Registrar registrar(kName, "template apply NAME FOLDER  creates a folder template's folders below FOLDER", Run, Define);

}  // namespace
}  // namespace qbsuite
