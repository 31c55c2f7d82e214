// qbsuite hl7 --to-pid FILE | --from-pid TEXT [--json]: patient data as an
// HL7 PID segment and back.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli.h"
#include "command.h"
#include "data/data_utils.h"
#include "item_text_input.h"
#include "utils/string_list.h"

namespace qbsuite {
namespace {

using namespace qb::data;

// Converts in one of two directions, with TRecHL7PID as the middle form: a patient data file
// becomes a record and then a segment, or a segment becomes a record and then text. Options are
// checked in full before any conversion starts, and --json changes only how the result is printed.
constexpr char kName[] = "hl7";
constexpr char kUsage[] = "usage: qbsuite hl7 --to-pid FILE | --from-pid TEXT [--json]";

int Run(const Args& given) {
  Args args = given;
  const bool json = TakeFlag(args, "--json");
  std::string file, segment;
  bool missingFile = false, missingSegment = false;
  const bool toPid = TakeOption(args, "--to-pid", file, missingFile);
  const bool fromPid = TakeOption(args, "--from-pid", segment, missingSegment);
  if (missingFile || missingSegment) return UsageError(kName, kUsage);
  if (const std::string bad = UnknownOption(args); !bad.empty()) return UsageError(kName, "unknown option " + bad);
  // Equal flags mean that both directions were given or neither, so there is no single conversion
  // to run. Left-over arguments are refused too.
  if (toPid == fromPid || !args.empty()) return UsageError(kName, kUsage);

  TDataUtils& du = DataUtils();
  if (toPid) {
    std::string text;
    if (!ReadInputText(file, text)) return Failed(kName, "cannot read " + file);
    TRecHL7PID record;
    du.TextToRecHL7PID(text, record, true);
    const std::string value = du.RecHL7PIDToHL7Value(record);
    if (json)
      std::printf("%s\n", nlohmann::json({{"pid", value}}).dump(2).c_str());
    else
      std::printf("%s\n", value.c_str());
    return kOk;
  }
  const TRecHL7PID record = du.HL7ValueToRecHL7PID(segment);
  // An empty Segment in the record is the only sign that the text was not accepted.
  if (record.Segment.empty()) return Failed(kName, "not a PID segment (it must begin with \"PID\")");
  const std::string text = du.RecHL7PIDToText(record);
  if (json) {
    qb::utils::TStringList lines;
    lines.SetText(text);
    nlohmann::json out = nlohmann::json::object();
    // Counting starts at 1, so the first line never becomes a key: of three lines, those at index
    // 1 and 2 do. A name that occurs twice keeps its last value.
    for (int i = 1; i < lines.Count(); ++i) out[lines.Name(i)] = lines.ValueFromIndex(i);
    std::printf("%s\n", out.dump(2).c_str());
  } else {
    // fputs adds no line end, so the text goes out exactly as it was built.
    std::fputs(text.c_str(), stdout);
  }
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Value(c, "--to-pid", "FILE", "patient data file to a PID segment");
  Value(c, "--from-pid", "TEXT", "a PID segment to patient data");
  Flag(c, "--json", "print the result as JSON");
  Example(c, "qbsuite hl7 --from-pid 'PID|1||12345||Doe^Jane'");
}

const Registrar registrar(kName, "hl7 --to-pid FILE | --from-pid TEXT [--json]  patient data and HL7 PID segments",
                          Run, Define);

}  // namespace
}  // namespace qbsuite
