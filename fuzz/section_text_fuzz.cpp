// Section text and its typed readers on any text (records come back from
// files and database columns that anyone may have edited).
#include "fuzz_support.h"
#include "utils/my_data_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qb::utils;
  qb::fuzz::FuzzHost();  // the readers ask the host's locale
  const auto text = qb::fuzz::Bytes(data, size);
  const auto nl = text.find('\n');
  const auto section = nl == std::string_view::npos ? std::string_view("[Section]") : text.substr(0, nl);
  TMyDataUtils utils;
  const std::string body = utils.GetSectionText(text, section, false);
  (void)utils.GetSectionText(text, section, true);
  utils.SetText(body);
  for (int i = 0; i < utils.Count() && i < 64; ++i) {
    const std::string name = utils.Name(i);
    std::string s;
    std::int32_t n = 0;
    bool b = false;
    qb::platform::TDateTime t = 0;
    utils.SetStr(name, s, "d");
    utils.SetInt(name, n, 7);
    utils.SetBool(name, b, true);
    utils.SetDT(name, t, 1.0);
    utils.AddStr(name, s);
    utils.AddInt(name, n);
    utils.AddDT(name, t);
  }
  double value = 0;
  (void)TryTextToFloat(text, '.', &value);
  (void)TryTextToFloat(text, ',', &value);
  return 0;
}
