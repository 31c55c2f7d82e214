// qbsuite products: every test for another maker's product, with its answer.
#include "cli.h"
#include "command.h"
#include "suite/products.h"

namespace qbsuite {
namespace {

// Asks the suite's detection functions which outside products this computer has and prints the
// answers as one record, as plain text or JSON. Run accepts nothing but the --json flag, and a
// product that is absent is an answer, not a failure, so the exit code is still success.
int Run(const Args& input) {
  Args args = input;
  const bool json = TakeFlag(args, "--json");
  if (!args.empty()) return UsageError("products", "unexpected argument '" + args.front() + "'");
  namespace s = qb::suite;
  // Both Acrobat tests below share this variable, so the record shows what it holds after the
  // second one. That is why they run before the record is filled.
  bool newReader = false;
  const bool pdfControl = s::HasAcrobatPDFControl(newReader);
  const bool document = s::HasAcrobatDocument(newReader);
  // The ordered type keeps the fields in the order they are added; plain json would sort them by
  // name.
  nlohmann::ordered_json record;
  record["AcrobatReaderVersion"] = s::GetAcrobatReaderVersion();
  record["AcrobatPDFControl"] = pdfControl;
  record["AcrobatDocument"] = document;
  record["NewReader"] = newReader;
  record["WindowsSearchInstalled"] = s::IsWindowsSearchInstalled();
  record["WindowsSearchDir"] = s::GetWindowsSearchDir();
  record["OtherSearchAvailable"] = s::OtherSearchAvailable();
  record["ModiInstalled"] = s::IsModiInstalled();
  record["TransymInstalled"] = s::IsTransymInstalled();
  record["OmniCaptureInstalled"] = s::IsOmniCaptureInstalled();
  record["TesseractInstalled"] = s::IsTesseractInstalled();
  record["OmniPageInstalled"] = s::IsOmniPageInstalled();
  record["OutsideInInstalled"] = s::IsOutsideInInstalled();
  record["PDFPrinterInstalled"] = s::IsPDFPrinterInstalled();
  record["DtSearchEngineInstalled"] = s::IsDtSearchEngineInstalled();
  PrintRecord(record, json);
  return kOk;
}

void Define(CLI::App& c) {
  using namespace qb::cli;
  Flag(c, "--json", "print the result as JSON");
  Example(c, "qbsuite products");
}

const Registrar registrar("products", "products [--json]            outside products the suite's features depend on", Run, Define);

}  // namespace
}  // namespace qbsuite
