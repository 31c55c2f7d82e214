#pragma once
// Number and Boolean texts as the platform's run-time library reads them.
#include <optional>
#include <string>
#include <string_view>

namespace qb::utils {

// A 32-bit integer: optional leading blanks, optional sign, decimal digits,
// or hexadecimal after "$" or "0x"; nothing else may follow.
std::optional<int> TryStrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);
// A number (0 is false, anything else true) or "True"/"False" in any letter case.
std::optional<bool> TryStrToBool(std::string_view text);
bool StrToBoolDef(std::string_view text, bool fallback);

}  // namespace qb::utils
