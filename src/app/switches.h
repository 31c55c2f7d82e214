#pragma once
// The command-line switches of QbLog.
#include <string>
#include <vector>

namespace qb::app {

struct TSwitches {
  bool RunAs = false;     // "-RUNAS"
  bool Silent = false;    // "-S"
  bool CloseAll = false;  // "-CLOSEALL"
  bool CP = false;        // "-CP"
  bool UNFC = false;      // "-UNFC"
  bool UNCVT = false;     // "-UNCVT"
  bool WPDON = false;     // "-WPDON"
  bool WPDOFF = false;    // "-WPDOFF"
  bool OLON = false;      // "-OLON"
  bool OLOFF = false;     // "-OLOFF"
  bool OLSECON = false;   // "-OLSECON"
  bool OLSECOFF = false;  // "-OLSECOFF"
  bool REGOL = false;     // "-REGOL"
  bool UNREGOL = false;   // "-UNREGOL"
  bool REGTC = false;     // "-REGTC"
  bool UNREGTC = false;   // "-UNREGTC"
  bool PDFON = false;     // "-PDFON"
  bool PDFOFF = false;    // "-PDFOFF"
  bool MSG = false;       // "-MSG"

  bool operator==(const TSwitches&) const = default;
};

// Every argument is upper-cased and compared whole with every switch text;
// anything else is ignored.
TSwitches ParseSwitches(const std::vector<std::string>& args);

}  // namespace qb::app
