// qbsuite locate PATH [--json]: the cabinet and drawer that hold a path — by
// the cabinet folder it lies in, else by an advanced cabinet's drawer folder,
// else by a linked drawer (a shortcut in a cabinet folder). Exit 1 when no
// cabinet holds it.
#include <cstdio>
#include <string>

#include "cli.h"
#include "command.h"
#include "item_kinds.h"
#include "organise/cabinets.h"
#include "platform/text.h"
#include "utils/pathnames.h"

namespace qbsuite {
namespace {

using qb::organise::TCabinet;
using qb::organise::TCabinets;

constexpr char kName[] = "locate";

// The advanced cabinet drawer whose folder holds the path; the longest folder wins.
bool FindAdvancedDrawer(TCabinets& cabs, const std::string& path, std::string& cabinet, std::string& drawer) {
  const std::string key = qb::platform::LowerCase(qb::utils::AddBackslash(path));
  std::size_t best = 0;
  for (int i = 0; i < cabs.Count(); ++i) {
    TCabinet* cab = cabs.Get_Item(i);
    if (cab == nullptr || !cab->IsAdvanced()) continue;
    for (const auto& rec : cab->Drawers()) {
      const std::string folder = qb::platform::LowerCase(qb::utils::AddBackslash(cab->GetDrawerPath(rec)));
      if (folder.size() > best && key.rfind(folder, 0) == 0) {
        best = folder.size();
        cabinet = cab->Name();
        drawer = rec.Name;
      }
    }
  }
  return best > 0;
}

int Run(const Args& given) {
  Args args = given;
  const bool json = TakeFlag(args, "--json");
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  if (args.size() != 1 || args[0].empty()) return UsageError(kName, "usage: qbsuite locate PATH [--json]");
  StartSuiteData();
  TCabinets& cabs = qb::organise::Cabinets();
  cabs.LoadCabinets();

  std::string path = args[0];
  std::string cabinet;
  std::string drawer;
  std::string how = "folder";
  cabs.GetInfoFromPath(path, cabinet, drawer);
  if (cabinet.empty()) {
    how = "advanced";
    if (!FindAdvancedDrawer(cabs, args[0], cabinet, drawer)) {
      how = "link";
      cabs.GetLinkInfoFromPath(args[0], cabinet, drawer);
    }
  }
  if (cabinet.empty()) return Failed(kName, "no cabinet holds " + args[0]);
  if (json) {
    nlohmann::ordered_json out;
    out["Path"] = args[0];
    out["Cabinet"] = cabinet;
    out["Drawer"] = drawer;
    out["Found"] = how;
    PrintRecord(out, true);
  } else {
    std::printf("%s\t%s\n", cabinet.c_str(), drawer.c_str());
  }
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "PATH", "a file or folder");
  Flag(c, "--json", "print the result as JSON");
  Example(c, "qbsuite locate 'C:\\Letters\\2024\\a.pdf'");
}

const Registrar registrar(kName, "locate PATH [--json]  the cabinet and drawer that hold a path", Run, Define);

}  // namespace
}  // namespace qbsuite
