#pragma once
// Line-list files shared by several suite processes (one entry or one
// name=value pair per line). Each change is one unit: take the lock file
// beside the list ("<name>_Lock<ext>", holding "Lock"), load the text, change
// the lines, save only when something changed, release the lock, and answer
// the resulting text.
//
// The lock: a change creates the lock file and keeps it open, refusing
// others write access, until it is done. A lock file nobody holds open was
// left by a process that ended (however it ended): the next change takes it
// over at once. A lock a living process holds is never broken; a change that
// sees one holder keep it past the wait limit (30 s) gives up with nothing
// written, Sucess false and Info "Could Not Open".
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win_types.h"
#include "utils/string_list.h"

namespace qb::suite {

enum TMyFileAction {
  eaLoadText,
  eaAddText,
  eaAddByName,
  eaAddByList,
  eaInsertLine,
  eaDeleteByName,
  eaDeleteByLine,
  eaUpdateText,
  eaClearText,  // changes nothing; no operation asks for it
};

// Called with the file's lines, which it may change in place.
using TMyFileCallBack = std::function<void(utils::TStringList& AList)>;
// Called for each line to add; setting ACancel stops the list.
using TMyFileAddByList = std::function<void(int AIndex, const std::string& APath, bool& ACancel)>;

struct TRecMyFile {
  std::string FileName;
  TMyFileAction Action = eaLoadText;
  std::string Name;
  std::string Value;
  std::string Text;
  std::string Line;
  std::int32_t Index = 0;
  std::int32_t Max = 0;  // below 1: no limit
  std::string AddByListText;
  bool MoveToTop = false;
  bool ReplaceText = false;
  bool Filter = false;
  TMyFileCallBack CallBack;
  TMyFileAddByList OnAddByList;
};

class TMyFile {
 public:
  TMyFile() = default;
  virtual ~TMyFile() = default;

  std::string Update(const std::string& AFileName, TMyFileCallBack ACallBack);
  std::string Add(const std::string& AFileName, const std::string& AText, bool AReplaceText);
  std::string Insert(const std::string& AFileName, const std::string& ALine, std::int32_t AIndex,
                     std::int32_t AMax);
  std::string AddByName(const std::string& AFileName, const std::string& AName, const std::string& AValue,
                        bool AMoveToTop, std::int32_t AMax);
  std::string DeleteByName(const std::string& AFileName, const std::string& AName);
  std::string DeleteByLine(const std::string& AFileName, const std::string& ALine);
  std::string LoadText(const std::string& AFileName);
  std::string AddByList(const std::string& AFileName, const utils::TStringList& AList, bool AFilter,
                        TMyFileAddByList AOnAddByList);

  // Entries the last call added.
  int AddCount() const { return FAddCount; }
  // Whether the last change was applied and saved (or needed no saving).
  bool Sucess() const { return FSuccess; }
  // "Could Not Open" or "Could Not Save" after such a failure; kept.
  const std::string& Info() const { return FInfo; }
  // Windows' error code of the last change that could not be saved; 0 when
  // the last change was saved or needed no saving.
  platform::DWord SaveError() const { return FSaveError; }

  // How long a change waits for one living holder of the lock.
  void SetLockWaitLimit(platform::DWord AMilliseconds) { FLockWaitLimitMs = AMilliseconds; }

 private:
  std::string DoAction(const TRecMyFile& R);
  std::string ApplyAction(const TRecMyFile& R, const std::string& AText, bool& AChanged);

  std::int32_t FAddCount = 0;
  bool FSuccess = false;
  std::string FInfo;
  platform::DWord FSaveError = 0;
  platform::DWord FLockWaitLimitMs = 30000;
};

// The process's one instance, made on first use.
TMyFile& MyFile();

}  // namespace qb::suite
