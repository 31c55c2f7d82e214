#pragma once
// The installation around the data: the machine configuration file, the
// model of each main application, and the product's (re)branding.
#include <string>

#include "utils/ini_file.h"

namespace qb::data {

enum class TAppType { appNone, appQuillbox, appMorphant };
// "None", "Quillbox", "Morphant": the application's section in the configuration file.
std::string AppTypeName(TAppType AAppType);

enum class TBrandingType {
  brProductName,
  brCompany,
  brHomeURL,
  brSupportURL,
  brOrderURL,
  brDownloadURL,
  brScreenShareURL,
  brUninstallURL,
};
// The registry value name: the type's name without "br".
std::string BrandingValueName(TBrandingType ABrand);

// "QBKey.ini" in the data root.
class TConfigFile : public utils::TIniFileEx {
 public:
  TConfigFile();  // CreateEx

  void SetComputerName();
  std::string SharedDir();
  void SetSharedDir(const std::string& AValue);
  bool SharedDisabled();
  void SetSharedDisabled(bool AValue);
  // The database server of the shared application database (a libpq
  // connection string without a password); empty: the share's file.
  std::string SharedDatabase();
  void SetSharedDatabase(const std::string& AValue);
  std::string PartnerID();
  void SetPartnerID(const std::string& AValue);
  std::string OCRCount();
  void SetOCRCount(const std::string& AValue);
  std::string PrevCount();
  void SetPrevCount(const std::string& AValue);
  bool SkipStartup();
  // Counters stop at 100; the previous-count one moves at most once per object.
  void IncrOCRCount();
  void IncrPrevCount();
  std::string Get_Version(const std::string& ASection);
  void Set_Version(const std::string& ASection, const std::string& AValue);

 private:
  bool FHasIncrPrevCount = false;
};

class TBrandingCore {
 public:
  explicit TBrandingCore(TAppType AAppType);  // CreateEx
  std::string GetStr(TBrandingType ABrand) const;
  std::string ProductName() const;
  std::string ShortName() const;
  std::string GetOrderURL(const std::string& AParams) const;

 private:
  TAppType FAppType;
};

class TAppCore {
 public:
  explicit TAppCore(TAppType AAppType);  // CreateEx
  TAppType AppType() const { return FAppType; }
  TBrandingCore& Branding() { return FBranding; }
  TConfigFile& Config() { return FConfig; }
  const std::string& Section() const { return FSection; }
  std::string GetVersion();
  void SetVersion(const std::string& AValue);
  std::string GetCustomIndexPath();

 private:
  TAppType FAppType;
  TBrandingCore FBranding;
  TConfigFile FConfig;
  std::string FSection;
};

// The major number of a recorded version text: its leading decimal digits
// after blanks ("9.0.3" and "9" read 9, "10.1" reads 10); 0 when the text does
// not start with a digit.
int VersionMajor(const std::string& AVersion);

}  // namespace qb::data
