/*
 * Reports the changes in one folder through overlapped directory reads. The constructor issues the
 * first read; Events waits for it to complete, walks the entries in the buffer and issues the
 * next, until a wait passes without news. The destructor cancels the read still pending before it
 * frees the memory that read writes to.
 */
#include "folder_watch.h"

#include "platform/win32/win32_internal.h"

namespace qb::test {

namespace win32 = platform::win32;

// One overlapped ReadDirectoryChangesW kept pending on the folder: the
// system collects the changes between two reads.
struct FolderWatch::State {
  win32::HandleGuard folder;
  // Manual reset: a wait leaves it signalled, so Issue resets it before each read.
  win32::HandleGuard event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped{};
  // The system writes here while a read is pending, so the buffer must stay in place and aligned
  // to a DWORD.
  alignas(DWORD) char buffer[16384];

  bool Issue() {
    ::ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    return ::ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                   nullptr, &overlapped, nullptr) != 0;
  }
};

FolderWatch::FolderWatch(const std::filesystem::path& folder) : state_(new State) {
  state_->folder.Reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  watching_ = state_->folder.valid() && state_->Issue();
}

FolderWatch::~FolderWatch() {
  if (watching_) {
    ::CancelIoEx(state_->folder.get(), &state_->overlapped);
    // Waits until the cancelled read has really finished, as the system may use the buffer and the
    // OVERLAPPED until then.
    DWORD n = 0;
    ::GetOverlappedResult(state_->folder.get(), &state_->overlapped, &n, TRUE);
  }
  delete state_;
}

std::vector<std::string> FolderWatch::Events() {
  std::vector<std::string> events;
  // Notices arrive shortly after the change: wait a little for each read.
  while (watching_ && ::WaitForSingleObject(state_->event.get(), 200) == WAIT_OBJECT_0) {
    DWORD n = 0;
    if (!::GetOverlappedResult(state_->folder.get(), &state_->overlapped, &n, FALSE)) break;
    for (DWORD offset = 0; n > 0;) {
      auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(state_->buffer + offset);
      // FileNameLength counts bytes and the name has no terminator: "a.txt" comes as 10 bytes, 5
      // characters.
      const std::string name =
          win32::Narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME)
        events.push_back("+" + name);
      else if (info->Action == FILE_ACTION_REMOVED || info->Action == FILE_ACTION_RENAMED_OLD_NAME)
        events.push_back("-" + name);
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
    // Issued after the walk, because the new read overwrites the buffer.
    watching_ = state_->Issue();
  }
  return events;
}

}  // namespace qb::test
