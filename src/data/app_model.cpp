/*
 * Reads and writes the machine's INI configuration, works out product names and URLs, and joins
 * the two for one application. Each TAppCore owns its own TConfigFile and TBrandingCore, and uses
 * the application's type name as the INI section for its version and index path. Branding asks the
 * registry first and falls back to built-in texts. The setters of TConfigFile write their key and
 * then raise one process-wide counter, which ConfigWrites hands out so that a change made through
 * any of these objects can be noticed.
 */
#include "data/app_model.h"

#include <atomic>

#include "data/branding_defaults.h"
#include "data/config_writes.h"
#include "platform/text.h"
#include "suite/suite_env.h"
#include "utils/convert.h"
#include "utils/registry_utils.h"
#include "utils/strings.h"
#include "utils/system_utils.h"

namespace qb::data {

namespace {
constexpr char kGeneral[] = "General";
constexpr int kCounterLimit = 100;

// Both sides are folded, so letter case is ignored. An empty part is found in any text.
bool ContainsI(const std::string& text, const std::string& part) {
  return platform::FoldCase(text).find(platform::FoldCase(part)) != std::string::npos;
}
}  // namespace

std::string AppTypeName(TAppType AAppType) {
  switch (AAppType) {
    case TAppType::appQuillbox: return "Quillbox";
    case TAppType::appMorphant: return "Morphant";
    default: return "None";
  }
}

std::string BrandingValueName(TBrandingType ABrand) {
  static const char* const kNames[] = {"ProductName", "Company",     "HomeURL",        "SupportURL",
                                       "OrderURL",    "DownloadURL", "ScreenShareURL", "UninstallURL"};
  // The enum value is the index, so the names must stay in the order of TBrandingType and grow
  // with it; an enumerator without a name here would read past the array.
  return kNames[static_cast<int>(ABrand)];
}

// --- TConfigFile ---

namespace {
std::atomic<std::uint64_t> g_configWrites{0};
}  // namespace

std::uint64_t ConfigWrites() { return g_configWrites.load(std::memory_order_acquire); }
// Called after the write, never before it: a reader who sees the new count and then reads the
// setting again must find the new value. The release here pairs with the acquire in ConfigWrites.
// A new setter needs the same pair of steps.
void CountConfigWrite() { g_configWrites.fetch_add(1, std::memory_order_acq_rel); }

TConfigFile::TConfigFile() : TIniFileEx(suite::GetConfigFileName()) {}

void TConfigFile::SetComputerName() {
  WriteStringEx(kGeneral, "ComputerName", utils::GetLocalComputerName());
  CountConfigWrite();
}
std::string TConfigFile::SharedDir() { return ReadStringEx(kGeneral, "SharedDir", ""); }
void TConfigFile::SetSharedDir(const std::string& AValue) {
  WriteStringEx(kGeneral, "SharedDir", AValue);
  CountConfigWrite();
}
bool TConfigFile::SharedDisabled() { return ReadBoolEx(kGeneral, "SharedDisabled", false); }
void TConfigFile::SetSharedDisabled(bool AValue) {
  WriteBoolEx(kGeneral, "SharedDisabled", AValue);
  CountConfigWrite();
}
std::string TConfigFile::SharedDatabase() { return ReadStringEx(kGeneral, "SharedDatabase", ""); }
void TConfigFile::SetSharedDatabase(const std::string& AValue) {
  // An empty value removes the key instead of storing an empty one; SharedDatabase reads as empty
  // either way.
  if (AValue.empty())
    DeleteKeyEx(kGeneral, "SharedDatabase");
  else
    WriteStringEx(kGeneral, "SharedDatabase", AValue);
  CountConfigWrite();
}
std::string TConfigFile::PartnerID() { return ReadStringEx(kGeneral, "PartnerID", ""); }
void TConfigFile::SetPartnerID(const std::string& AValue) {
  WriteStringEx(kGeneral, "PartnerID", AValue);
  CountConfigWrite();
}
std::string TConfigFile::OCRCount() { return ReadStringEx(kGeneral, "OCRCount", ""); }
void TConfigFile::SetOCRCount(const std::string& AValue) {
  WriteStringEx(kGeneral, "OCRCount", AValue);
  CountConfigWrite();
}
std::string TConfigFile::PrevCount() { return ReadStringEx(kGeneral, "PrevCount", ""); }
void TConfigFile::SetPrevCount(const std::string& AValue) {
  WriteStringEx(kGeneral, "PrevCount", AValue);
  CountConfigWrite();
}
bool TConfigFile::SkipStartup() { return ReadBoolEx(kGeneral, "SkipStartup", false); }

void TConfigFile::IncrOCRCount() {
  int count = utils::StrToIntDef(OCRCount(), 0);
  // "" becomes "1" and "99" becomes "100". At the limit the same number is written again, which
  // still counts as a configuration write.
  if (count < kCounterLimit) ++count;
  SetOCRCount(std::to_string(count));
}

void TConfigFile::IncrPrevCount() {
  if (FHasIncrPrevCount) return;
  int count = utils::StrToIntDef(PrevCount(), 0);
  if (count < kCounterLimit) ++count;
  SetPrevCount(std::to_string(count));
  // Set even when the counter already stood at its limit. The flag belongs to this object, so
  // another TConfigFile on the same file can count once more.
  FHasIncrPrevCount = true;
}

std::string TConfigFile::Get_Version(const std::string& ASection) { return ReadStringEx(ASection, "Version", ""); }
void TConfigFile::Set_Version(const std::string& ASection, const std::string& AValue) {
  WriteStringEx(ASection, "Version", AValue);
  CountConfigWrite();
}

// --- TBrandingCore ---

TBrandingCore::TBrandingCore(TAppType AAppType) : FAppType(AAppType) {}

std::string TBrandingCore::GetStr(TBrandingType ABrand) const {
  const bool converter = FAppType == TAppType::appMorphant;
  const std::string key = converter ? "Software\\Quillbox\\CvtBranding" : "Software\\Quillbox\\Branding";
  // A registry value of blanks only is treated as missing and gives way to the built-in text.
  std::string value = utils::Trim(utils::ReadMachineString(key, BrandingValueName(ABrand)));
  if (!value.empty()) return value;
  switch (ABrand) {
    case TBrandingType::brProductName: return converter ? "Morphant" : "Quillbox";
    case TBrandingType::brCompany: return branding::kCompany;
    case TBrandingType::brHomeURL: return branding::kHomeURL;
    case TBrandingType::brSupportURL: return branding::kSupportURL;
    case TBrandingType::brOrderURL: return converter ? branding::kConverterOrderURL : branding::kOrderURL;
    case TBrandingType::brDownloadURL: return branding::kDownloadURL;
    case TBrandingType::brScreenShareURL: return branding::kScreenShareURL;
    case TBrandingType::brUninstallURL: return branding::kUninstallURL;
  }
  return {};
}

std::string TBrandingCore::ProductName() const { return GetStr(TBrandingType::brProductName); }

std::string TBrandingCore::ShortName() const {
  const std::string own = FAppType == TAppType::appMorphant ? "Morphant" : "Quillbox";
  const std::string product = ProductName();
  // The leading blank means the own name must follow another word: "Acme Quillbox" shortens to
  // "Quillbox", while "Acme Files" is returned whole.
  return ContainsI(product, " " + own) ? own : product;
}

std::string TBrandingCore::GetOrderURL(const std::string& AParams) const {
  std::string url = GetStr(TBrandingType::brOrderURL);
  // Parameters are added only to an address on the built-in web host; a rebranded address
  // elsewhere stays as it is. No separator is inserted, so AParams must bring its own.
  if (ContainsI(url, branding::kWebHost)) url += AParams;
  return url;
}

// --- TAppCore ---

TAppCore::TAppCore(TAppType AAppType)
    : FAppType(AAppType), FBranding(AAppType), FSection(AppTypeName(AAppType)) {}

std::string TAppCore::GetVersion() { return FConfig.Get_Version(FSection); }
void TAppCore::SetVersion(const std::string& AValue) { FConfig.Set_Version(FSection, AValue); }
std::string TAppCore::GetCustomIndexPath() { return FConfig.ReadStringEx(FSection, "CustomIndexPath", ""); }

int VersionMajor(const std::string& AVersion) {
  const std::string text = utils::Trim(AVersion);
  int major = 0;
  std::size_t i = 0;
  // The bound keeps the int from overflowing: digits are taken until the number reaches 100000, so
  // "1234567" gives 123456 and no result exceeds 999999.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && major < 100000; ++i) major = major * 10 + (text[i] - '0');
  return i == 0 ? 0 : major;
}

}  // namespace qb::data
