#include "suite/my_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "utils/damaged_files.h"
#include "utils/files.h"
#include "utils/pathnames.h"

namespace qb::suite {

namespace pf = platform;

namespace {

constexpr pf::DWord kSleepMs = 50;
constexpr int kMaxSleeps = 51;  // the list file in use, or the lock's folder refusing us: 2550 ms
constexpr std::string_view kLockText = "Lock\r\n";
constexpr const char* kCouldNotOpen = "Could Not Open";
constexpr const char* kCouldNotSave = "Could Not Save";

// The lock files this thread holds: a change started from inside another
// change of the same list (a callback, or messages pumped meanwhile) must
// not wait for itself.
thread_local std::vector<std::string> t_held;

enum class LockOutcome { kHeld, kWithout, kBusy };

struct LockIdentity {
  pf::FileTime creation;
  pf::FileTime lastWrite;
  bool operator==(const LockIdentity&) const = default;
};

class ListLock {
 public:
  ListLock() = default;
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
  ~ListLock() { Release(); }

  LockOutcome Take(const std::string& listFile, pf::DWord waitLimitMs) {
    path_ = utils::AddNameSuffix(listFile, "_Lock");
    key_ = pf::AsciiUpper(path_);
    if (std::find(t_held.begin(), t_held.end(), key_) != t_held.end()) return LockOutcome::kBusy;
    // Others may read the lock file and delete it after us, never write it.
    constexpr pf::DWord kShare = pf::share::kRead | pf::share::kDelete;
    int refused = 0;
    LockIdentity holder{};
    std::uint64_t holderSince = pf::GetTickCount64();
    while (true) {
      pf::HFile h = pf::CreateFile(path_, pf::access::kGenericWrite, kShare, pf::disposition::kCreateNew);
      if (h != pf::kInvalidFileHandle) {
        // The open handle is the lock; its text only tells people what the file is.
        pf::DWord written = 0;
        static_cast<void>(pf::WriteFile(h, kLockText.data(), static_cast<pf::DWord>(kLockText.size()), &written));
        return Held(h);
      }
      const pf::DWord error = pf::GetLastError();
      const bool exists = error == static_cast<pf::DWord>(pf::win::kErrorFileExists) ||
                          error == static_cast<pf::DWord>(pf::win::kErrorAlreadyExists) ||
                          error == static_cast<pf::DWord>(pf::win::kErrorSharingViolation);
      if (!exists) {
        // A folder that refuses the lock file may only be busy for a moment;
        // a missing one never gets better. Either way the change goes on
        // without a lock and finds out when it saves.
        if (error == static_cast<pf::DWord>(pf::win::kErrorAccessDenied) && ++refused <= kMaxSleeps) {
          pf::Sleep(kSleepMs);
          continue;
        }
        return LockOutcome::kWithout;
      }
      h = pf::CreateFile(path_, pf::access::kGenericWrite, kShare, pf::disposition::kOpenExisting);
      if (h != pf::kInvalidFileHandle) {
        // Nobody holds it open: its holder ended without taking it away.
        // Ours, unless it was deleted between the two opens.
        pf::ByHandleFileInformation info;
        if (pf::GetFileInformationByHandle(h, &info) && info.numberOfLinks > 0) {
          if (info.fileSize == 0) {
            pf::DWord written = 0;
            static_cast<void>(pf::WriteFile(h, kLockText.data(), static_cast<pf::DWord>(kLockText.size()), &written));
          }
          return Held(h);
        }
        pf::CloseFileHandle(h);
        continue;
      }
      if (pf::GetLastError() == static_cast<pf::DWord>(pf::win::kErrorFileNotFound)) continue;
      // A living change holds it: wait, but not for ever for the same one.
      pf::FileAttributeData data;
      LockIdentity seen = holder;
      if (pf::GetFileAttributesEx(path_, &data)) seen = {data.creationTime, data.lastWriteTime};
      const std::uint64_t now = pf::GetTickCount64();
      if (!(seen == holder)) {
        holder = seen;
        holderSince = now;
      } else if (now - holderSince > waitLimitMs) {
        return LockOutcome::kBusy;
      }
      pf::Sleep(kSleepMs);
    }
  }

  void Release() {
    if (handle_ == pf::kInvalidFileHandle) return;
    // Deleted while still ours, so no later holder's lock can be hit.
    if (!pf::DeleteFile(path_)) {
      pf::Sleep(500);
      // Left behind, the file is no longer held open, and the next change takes it over.
      static_cast<void>(pf::DeleteFile(path_));
    }
    pf::CloseFileHandle(handle_);
    handle_ = pf::kInvalidFileHandle;
    auto it = std::find(t_held.begin(), t_held.end(), key_);
    if (it != t_held.end()) t_held.erase(it);
  }

 private:
  LockOutcome Held(pf::HFile h) {
    handle_ = h;
    t_held.push_back(key_);
    return LockOutcome::kHeld;
  }

  std::string path_;
  std::string key_;
  pf::HFile handle_ = pf::kInvalidFileHandle;
};

// Removes lines beyond AMax, one at a time: from the end when the entry was
// moved to the top, otherwise from the beginning.
void TrimList(utils::TStringList& AList, std::int32_t AMax, bool AMoveToTop) {
  if (AMax < 1) return;
  while (!AList.Empty() && AList.Count() > AMax) AList.Delete(AMoveToTop ? AList.Count() - 1 : 0);
}

// Whether a line of text (each ended by CR LF) equals line, ignoring case
// as a string list's IndexOf does.
bool HasLine(std::string_view text, std::string_view line) {
  const auto ascii = [](std::string_view s) {
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= s.size(); i += 8) {
      std::memcpy(&word, s.data() + i, 8);
      if (word & 0x8080808080808080ULL) return false;
    }
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  // ASCII letters fold to one byte; other letters may fold to another length.
  const bool sameLengthOnly = ascii(line) && ascii(text);
  for (std::size_t p = 0; p < text.size();) {
    std::size_t end = text.find("\r\n", p);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view candidate = text.substr(p, end - p);
    const bool mayMatch = candidate.size() == line.size() || !sameLengthOnly;
    if (mayMatch && pf::SameTextI(candidate, line)) return true;
    p = end + 2;
  }
  return false;
}

}  // namespace

std::string TMyFile::ApplyAction(const TRecMyFile& R, const std::string& AText, bool& AChanged) {
  FAddCount = 0;
  AChanged = false;
  if (R.Action == eaLoadText) return AText;
  // The commonest change, one line added, is looked for in the text itself:
  // the text was read with every line ended by CR LF, so it is already what
  // a list of its lines would give back, and a big list is not split and
  // joined again for one line.
  if (R.Action == eaAddText && !R.ReplaceText) {
    if (HasLine(AText, R.Text)) return AText;
    std::string result;
    result.reserve(AText.size() + R.Text.size() + 2);
    result.append(AText).append(R.Text).append("\r\n");
    ++FAddCount;
    AChanged = true;
    return result;
  }
  utils::TStringList list;
  list.SetText(AText);
  switch (R.Action) {
    case eaAddText:
      if (R.ReplaceText) {
        list.SetText(R.Text);
        AChanged = true;
      } else if (list.IndexOf(R.Text) < 0) {
        list.Add(R.Text);
        ++FAddCount;
        AChanged = true;
      }
      break;
    case eaAddByName:
      list.SetValue(R.Name, R.Value);
      // A missing entry (an empty value removed it) cannot move: the list
      // raises and the change is not saved.
      if (R.MoveToTop) list.Move(list.IndexOfName(R.Name), 0);
      TrimList(list, R.Max, R.MoveToTop);
      AChanged = true;
      break;
    case eaAddByList: {
      utils::TStringList lines;
      lines.SetText(R.AddByListText);
      utils::TStringList added;
      if (!list.Empty() && R.Filter) {
        for (int i = 0; i < lines.Count(); ++i) {
          if (i % 500 == 0) pf::ProcessMessages();
          bool cancel = false;
          if (R.OnAddByList) R.OnAddByList(i, lines[i], cancel);
          if (cancel) {
            AChanged = false;
            break;
          }
          if (list.IndexOf(lines[i]) < 0) {
            added.Add(lines[i]);
            AChanged = true;
          }
        }
        if (AChanged) {
          TrimList(added, R.Max, R.MoveToTop);
          list.AddStrings(added);
          FAddCount = added.Count();
        }
      } else {
        TrimList(lines, R.Max, R.MoveToTop);
        list.AddStrings(lines);
        FAddCount = lines.Count();
        AChanged = true;
      }
      break;
    }
    case eaInsertLine:
      list.Insert(R.Index, R.Line);
      TrimList(list, R.Max, R.MoveToTop);
      AChanged = true;
      break;
    case eaDeleteByName: {
      const int i = list.IndexOfName(R.Name);
      if (i >= 0) {
        list.Delete(i);
        AChanged = true;
      }
      break;
    }
    case eaDeleteByLine: {
      const int i = list.IndexOf(R.Line);
      if (i >= 0) {
        list.Delete(i);
        AChanged = true;
      }
      break;
    }
    case eaUpdateText:
      if (R.CallBack) {
        // Written back only when the lines changed: a queue passed over is
        // left as it is. The text read is already what its lines give back.
        R.CallBack(list);
        std::string after = list.Text();
        AChanged = after != AText;
        return after;
      }
      break;
    case eaLoadText:
    case eaClearText:
      break;
  }
  return list.Text();
}

std::string TMyFile::DoAction(const TRecMyFile& R) {
  FSuccess = false;
  FAddCount = 0;
  FSaveError = 0;
  ListLock lock;
  if (R.Action != eaLoadText) {
    if (lock.Take(R.FileName, FLockWaitLimitMs) == LockOutcome::kBusy) {
      // Breaking a living holder's lock would lose its change or ours.
      FInfo = kCouldNotOpen;
      return {};
    }
    for (int i = 0; i < kMaxSleeps && utils::IsFileInUse(R.FileName); ++i) pf::Sleep(kSleepMs);
  }
  std::string result;
  try {
    std::string text;
    const bool existed = utils::FileExists(R.FileName);
    if (existed && !utils::LoadTextFile(R.FileName, text) &&
        !utils::LoadTextFile(R.FileName, text)) {
      FInfo = kCouldNotOpen;
      return {};
    }
    // A list the suite wrote holds text only: one with other bytes is
    // damaged, reported, and neither taken as its lines nor written over.
    if (utils::HasBinaryBytes(text)) {
      utils::ReportDamagedFile(R.FileName, "bytes that are not text");
      FInfo = kCouldNotOpen;
      return {};
    }
    utils::ClearDamagedFile(R.FileName);
    bool changed = false;
    result = ApplyAction(R, text, changed);
    // An update makes the file even when its callback left the lines as they were.
    if (R.Action == eaUpdateText && R.CallBack && !existed) changed = true;
    FSuccess = true;
    if (changed) {
      const bool saved = utils::SaveTextFile(R.FileName, result) || utils::SaveTextFile(R.FileName, result);
      if (!saved) {
        FInfo = kCouldNotSave;
        FSaveError = pf::GetLastError();
      }
      FSuccess = saved;
    }
  } catch (...) {
    // A callback or the list raised: nothing is saved; the lock still goes.
  }
  return result;
}

std::string TMyFile::Update(const std::string& AFileName, TMyFileCallBack ACallBack) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaUpdateText;
  r.CallBack = std::move(ACallBack);
  return DoAction(r);
}

std::string TMyFile::Add(const std::string& AFileName, const std::string& AText, bool AReplaceText) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaAddText;
  r.Text = AText;
  r.ReplaceText = AReplaceText;
  return DoAction(r);
}

std::string TMyFile::Insert(const std::string& AFileName, const std::string& ALine, std::int32_t AIndex,
                            std::int32_t AMax) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaInsertLine;
  r.Line = ALine;
  r.Index = AIndex;
  r.Max = AMax;
  return DoAction(r);
}

std::string TMyFile::AddByName(const std::string& AFileName, const std::string& AName, const std::string& AValue,
                               bool AMoveToTop, std::int32_t AMax) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaAddByName;
  r.Name = AName;
  r.Value = AValue;
  r.MoveToTop = AMoveToTop;
  r.Max = AMax;
  return DoAction(r);
}

std::string TMyFile::DeleteByName(const std::string& AFileName, const std::string& AName) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaDeleteByName;
  r.Name = AName;
  return DoAction(r);
}

std::string TMyFile::DeleteByLine(const std::string& AFileName, const std::string& ALine) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaDeleteByLine;
  r.Line = ALine;
  return DoAction(r);
}

std::string TMyFile::LoadText(const std::string& AFileName) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaLoadText;
  return DoAction(r);
}

std::string TMyFile::AddByList(const std::string& AFileName, const utils::TStringList& AList, bool AFilter,
                               TMyFileAddByList AOnAddByList) {
  TRecMyFile r;
  r.FileName = AFileName;
  r.Action = eaAddByList;
  r.AddByListText = AList.Text();
  r.Filter = AFilter;
  r.OnAddByList = std::move(AOnAddByList);
  return DoAction(r);
}

TMyFile& MyFile() {
  static TMyFile instance;
  static std::once_flag once;
  // Each host starts with no outcome of an earlier call.
  std::call_once(once, [] { pf::OnHostReset([] { instance = TMyFile(); }); });
  return instance;
}

}  // namespace qb::suite
