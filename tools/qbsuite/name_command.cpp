// qbsuite name EXPRESSION --file PATH [--increment N] [--folder] [--example]
//              [--barcode TEXT] [--zone TEXT] [--text TEXT] [--json]
// What a naming rule gives for a file: the fields filled from the file, its
// folder, its cabinet and drawer, the user and the computer; the document
// fields (bar code, zone, text) from the options, as a reader would find them.
#include <cstdio>
#include <string>

#include "cli.h"
#include "command.h"
#include "item_kinds.h"
#include "organise/cabinets.h"
#include "organise/naming.h"
#include "utils/convert.h"
#include "utils/pathnames.h"
#include "utils/strings.h"

namespace qbsuite {
namespace {

// Works out the name that one naming rule gives for one file or folder and prints it. Run takes
// the options off a copy of the arguments, so that the expression alone must be left, then loads
// the cabinets and looks up the cabinet and drawer that belong to the path. TNaming receives all
// of this and asks back through a callback for the three document fields, which come from the
// command line. An empty name counts as a failure.
constexpr char kName[] = "name";
constexpr char kUsage[] =
    "usage: qbsuite name EXPRESSION --file PATH [--increment N] [--folder] [--example] [--barcode TEXT] "
    "[--zone TEXT] [--text TEXT] [--json]";

// Every "«" closed by a "»" before the next "«".
bool MarkersBalance(const std::string& AText) {
  // The markers are two UTF-8 bytes each, so they are compared as strings at every byte position.
  // Stepping by one byte cannot match by mistake, as the second byte of a marker is never the
  // first byte of another.
  const std::string open = "\xC2\xAB", close = "\xC2\xBB";
  bool inside = false;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText.compare(i, open.size(), open) == 0) {
      // Fields do not nest, so one flag is enough: "«A»«B»" passes, while "«A«B»" fails at its
      // second opening marker.
      if (inside) return false;
      inside = true;
    } else if (AText.compare(i, close.size(), close) == 0) {
      if (!inside) return false;
      inside = false;
    }
  }
  // An opening marker that was never closed, as in "«USER", is caught only here. Text without
  // markers passes.
  return !inside;
}

int Run(const Args& given) {
  Args args = given;
  const bool json = TakeFlag(args, "--json");
  const bool folder = TakeFlag(args, "--folder");
  const bool example = TakeFlag(args, "--example");
  std::string file, increment, fields[3];
  // One flag serves all the TakeOption calls below and is tested once after the last of them.
  bool missing = false;
  const bool hasFile = TakeOption(args, "--file", file, missing);
  TakeOption(args, "--increment", increment, missing);
  const char* fieldOptions[3] = {"--barcode", "--zone", "--text"};
  for (int i = 0; i < 3; ++i) TakeOption(args, fieldOptions[i], fields[i], missing);
  if (missing) return UsageError(kName, "an option is missing its value");
  // This has to come after every known option has been taken out, or those would be reported as
  // unknown.
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  // Only --example lets --file be left out; file is then empty, and so are the parts derived from
  // it.
  if (args.size() != 1 || (!hasFile && !example)) return UsageError(kName, kUsage);
  const std::string& expression = args[0];
  if (!MarkersBalance(expression))
    return UsageError(kName, "unbalanced field markers in the expression: every \xC2\xAB needs its \xC2\xBB");
  int digits = 0;
  // An empty value counts as no option and leaves 0 digits. Otherwise "-1", "11" and "abc" are all
  // refused.
  if (!increment.empty()) {
    const auto n = qb::utils::TryStrToInt(increment);
    if (!n || *n < 0 || *n > 10) return UsageError(kName, "--increment takes 0 to 10 digits");
    digits = *n;
  }

  StartSuiteData();
  auto& cabs = qb::organise::Cabinets();
  cabs.LoadCabinets();
  // A folder is looked up by its own path, a file by the directory that holds it.
  std::string dir = folder ? file : qb::utils::ExtractFileDir(file);
  // The lookup gets its own copy of the directory, so dir is still unchanged for the steps below.
  std::string path = dir, cabinet, drawer;
  cabs.GetInfoFromPath(path, cabinet, drawer);
  // A path outside the cabinets gives a null pointer here and an empty cabinet path in the
  // evaluation.
  qb::organise::TCabinet* cab = cabinet.empty() ? nullptr : cabs.Get_Item(cabinet);

  qb::organise::TNaming naming(nullptr);
  naming.Data().Name = expression;
  naming.Data().IncrementID = digits;
  naming.Data().ContextID = folder ? qb::organise::ncFolder : qb::organise::ncFile;
  // Types 0, 1 and 2 index fields in the order of fieldOptions: bar code, zone, text. For other
  // types the value is left as it came. The lambda captures by reference, so it must not be called
  // after Run returns.
  naming.OnNamingGetFieldValue = [&](int type, const std::string&, std::string& value) {
    if (type >= 0 && type < 3) value = fields[type];
  };
  // A folder has no extension, so a dot in its name stays part of the name: "Scans.2024" is kept
  // whole.
  const std::string ext = folder ? std::string() : qb::utils::ExtractFileExt(file);
  const std::string nameNoExt = folder ? qb::utils::ExtractFileName(qb::utils::RemoveBackslash(file)) : file;
  // From here dir is the parent, because that is where the new name will stand; the cabinet lookup
  // above needed the folder itself. The trailing backslash goes first: "C:\In\Scans\" becomes
  // "C:\In\Scans" and then "C:\In".
  if (folder) dir = qb::utils::ExtractFileDir(qb::utils::RemoveBackslash(file));
  const std::string result =
      naming.EvaluateNaming(nameNoExt, ext, dir, cab ? cab->GetPath() : std::string(), drawer, example);
  if (json) {
    nlohmann::ordered_json out;
    out["Name"] = result;
    // With dir "C:\In", result "Letter" and ext ".pdf" this gives "C:\In\Letter.pdf". An empty
    // result leaves the path empty too, instead of a folder followed by a bare extension.
    out["Path"] = result.empty() ? std::string() : qb::utils::AddBackslash(dir) + result + ext;
    out["Cabinet"] = cabinet;
    out["Drawer"] = drawer;
    PrintRecord(out, true);
  } else if (!result.empty()) {
    std::printf("%s\n", result.c_str());
  }
  // Tested after the printing, so with --json a caller gets the record with its empty Name as well
  // as the failure.
  if (result.empty()) return Failed(kName, "the rule gives no name here (every field is empty)");
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Arg(c, "EXPRESSION", "the naming rule: text with fields between « and » (see below)");
  Value(c, "--file", "PATH", "the file being named");
  Value(c, "--increment", "N", "digits of the counter added to make the name unique (0 to 10)");
  Flag(c, "--folder", "name a folder, not a file");
  Flag(c, "--example", "the example a naming dialog shows, no file needed");
  Value(c, "--barcode", "TEXT", "the document's bar code");
  Value(c, "--zone", "TEXT", "the text of the document's zone");
  Value(c, "--text", "TEXT", "the document's text");
  Flag(c, "--json", "print the result as JSON");
  Note(c,
       "Fields, between « and » (a keyword, then its parameter; letter case ignored):\n"
       "  «ORIGINAL Name»        the file's name without its extension\n"
       "  «USER»  «COMPUTER»   the login user, the computer's name\n"
       "  «FOLDER Drawer»        the drawer's name\n"
       "  «FOLDER Level N»       the folder N levels below the drawer's folder (N: 0-9)\n"
       "  «FOLDER Parent N»      a folder above the file (1: its own folder, 2: that one's parent)\n"
       "  «DATE FORMAT»          the current date and time in FORMAT: yyyy mm dd hh nn ss ...\n"
       "  «DATE CREATED FORMAT»  «DATE MODIFIED FORMAT»   the file's creation or last-write date\n"
       "  «INC N»                add an N-digit number that makes the name unique\n"
       "  «BARCODE» «ZONE» «TEXT»  the document's bar code, zone, text (--barcode, --zone, --text)\n"
       "Text outside the markers stays as it is; an expression without fields gives itself back.\n"
       "A date's characters that no file name may hold (/ :) become \"-\".");
  Example(c, "qbsuite name '«USER» «DATE yyyy-mm-dd»' --file 'C:\\In\\scan.pdf'");
}

// Built during static initialisation. The unnamed namespace lets the other commands use the same
// variable name.
const Registrar registrar(kName, "name EXPRESSION --file PATH [options]  what a naming rule gives for a file", Run, Define);

}  // namespace
}  // namespace qbsuite
