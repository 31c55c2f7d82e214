// The emulated desktop: one window table in the host root, shared by every
// process, and one message port per process.
//
// "<root>/desktop/windows" lists the top-level windows in creation order under
// an inter-process lock; a window whose owner has ended is ignored and pruned
// on the next change. Each process that owns windows (or pumps messages) binds
// a Unix datagram socket in the abstract namespace, named after the desktop
// and the process's pid and start time, so it vanishes with the process and a
// reused pid never receives an older process's mail. Posted and sent messages
// are datagrams to that socket; a send carries the address of a private reply
// socket. "<root>/desktop/beats/<pid>-<start>" is a small shared page where
// each process notes when it last pumped, which is what "hung" is judged on.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/emulated/controls_internal.h"
#include "platform/emulated/desktop_internal.h"
#include "platform/emulated/host_internal.h"
#include "platform/emulated/host.h"
#include "platform/processes.h"
#include "platform/text.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

// Window handles stay below kFirstControlHandle, so IsControlHandle can never claim one of them.
constexpr HWnd kFirstHandle = 0x00010010;
constexpr HWnd kHandleStep = 0x10;
constexpr HWnd kLastHandle = 0x7FFFFFF0;
constexpr DWord kInfinite = 0xFFFFFFFFu;
// Larger WM_COPYDATA payloads travel in a file beside the datagram.
constexpr std::size_t kInlinePayload = 16 * 1024;
// The largest inline payload plus the header is 16384 + 64 = 16448 bytes, which fits easily. A
// longer datagram would be cut by recvfrom, and Decode would then refuse it because its size no
// longer matches.
constexpr std::size_t kMaxDatagram = 64 * 1024;
// The longest single sleep while waiting for an answer, so a sender notices within about 100 ms
// that the owner has ended.
constexpr int kCheckSliceMs = 100;

void SetError(Long code) { SetLastError(static_cast<DWord>(code)); }

DWord SelfPid() { return static_cast<DWord>(::getpid()); }
DWord SelfTid() { return static_cast<DWord>(::syscall(SYS_gettid)); }

// ---------------------------------------------------------------------------
// The window table.

struct Row {
  HWnd hwnd = 0;
  DWord pid = 0;
  std::uint64_t stamp = 0;
  DWord tid = 0;
  bool visible = false;
  std::string className;
  std::string title;

  // The pid alone is not enough: after a pid is reused, an old row could look like this process's
  // own.
  bool OwnedBySelf() const { return pid == SelfPid() && stamp == emu::SelfStartStamp(); }
};

// The file's content in memory. The next field is only where the search for a free handle starts;
// CreateTopLevelWindow still checks that the handle is unused.
struct Table {
  std::string id;
  HWnd next = kFirstHandle;
  std::vector<Row> rows;
};

fs::path DeskDir() { return HostRoot() / "desktop"; }
fs::path TablePath() { return DeskDir() / "windows"; }
fs::path TableLockPath() { return DeskDir() / "windows.lock"; }
fs::path BeatsDir() { return DeskDir() / "beats"; }
fs::path DataDir() { return DeskDir() / "data"; }
fs::path BeatPath(DWord pid, std::uint64_t stamp) {
  return BeatsDir() / (std::to_string(pid) + "-" + std::to_string(stamp));
}

// Callers hold the table lock. A file that cannot be read gives an empty table with an empty id,
// which DesktopId takes as the sign to create one.
Table ReadTable() {
  Table table;
  std::string content;
  if (!emu::ReadWholeFile(TablePath(), &content)) return table;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    // The tag and the number of fields together decide what a line is; a line that fits no case is
    // ignored. Handles are hexadecimal, while pids, stamps and thread ids are decimal.
    auto f = emu::SplitFields(line);
    try {
      if (f.size() == 2 && f[0] == "id") {
        table.id = f[1];
      } else if (f.size() == 2 && f[0] == "next") {
        table.next = static_cast<HWnd>(std::stoul(f[1], nullptr, 16));
      } else if (f.size() == 8 && f[0] == "w") {
        Row row;
        row.hwnd = static_cast<HWnd>(std::stoul(f[1], nullptr, 16));
        row.pid = static_cast<DWord>(std::stoul(f[2]));
        row.stamp = std::stoull(f[3]);
        row.tid = static_cast<DWord>(std::stoul(f[4]));
        row.visible = f[5] == "1";
        row.className = emu::UnescapeField(f[6]);
        row.title = emu::UnescapeField(f[7]);
        table.rows.push_back(std::move(row));
      }
    } catch (...) {
      // A damaged line is skipped; the rest of the desktop stays usable.
    }
  }
  return table;
}

std::string Hex(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", value);
  return buf;
}

// Replaces the whole file, so the caller must hold the exclusive lock from its ReadTable until
// this returns; otherwise a change made by another process in between would be lost.
bool WriteTable(const Table& table) {
  std::string content = "id\t" + table.id + "\nnext\t" + Hex(table.next) + "\n";
  for (const auto& r : table.rows) {
    // Class and title are free text and a tab or line break in them would break the row, so they
    // are escaped here and unescaped in ReadTable. The order of the fields must match the indexes
    // used there.
    content += "w\t" + Hex(r.hwnd) + '\t' + std::to_string(r.pid) + '\t' + std::to_string(r.stamp) +
               '\t' + std::to_string(r.tid) + '\t' + (r.visible ? "1" : "0") + '\t' +
               emu::EscapeField(r.className) + '\t' + emu::EscapeField(r.title) + '\n';
  }
  return emu::AtomicWriteFile(TablePath(), content);
}

// Answers liveness once per process while one table is looked at.
class AliveCache {
 public:
  bool Alive(DWord pid, std::uint64_t stamp) {
    auto key = std::make_pair(pid, stamp);
    auto it = known_.find(key);
    if (it != known_.end()) return it->second;
    // This process is known to be alive and needs no lookup.
    bool alive = (pid == SelfPid() && stamp == emu::SelfStartStamp()) || emu::ProcessAlive(pid, stamp);
    known_.emplace(key, alive);
    return alive;
  }

 private:
  std::map<std::pair<DWord, std::uint64_t>, bool> known_;
};

// The answer is a snapshot in creation order. Rows of ended processes are left out but stay in the
// file, because only a shared lock is taken here.
std::vector<Row> LivingRows() {
  Table table;
  {
    emu::FileLock lock(TableLockPath(), false);
    table = ReadTable();
  }
  // Liveness is checked after the lock is released, so slow lookups do not hold up other
  // processes. A window may therefore disappear between this call and the use of its row.
  AliveCache cache;
  std::vector<Row> rows;
  for (auto& r : table.rows)
    if (cache.Alive(r.pid, r.stamp)) rows.push_back(std::move(r));
  return rows;
}

// Handle 0 is never a window. Each call reads the table file again, so changes by other processes
// are seen at once; out is left alone when nothing is found.
bool FindRow(HWnd hwnd, Row* out) {
  if (hwnd == 0) return false;
  for (auto& r : LivingRows()) {
    if (r.hwnd == hwnd) {
      *out = std::move(r);
      return true;
    }
  }
  return false;
}

// The id becomes part of every port name, which keeps processes of different host roots from
// reaching each other's sockets. It is always 16 hexadecimal digits.
std::string NewDesktopId() {
  std::random_device device;
  std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                        static_cast<std::uint64_t>(emu::MonotonicMs());
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
  return buf;
}

// Removes rows of ended processes and their beat files; a window table that
// only grows would slow every search down.
void Prune(Table& table) {
  AliveCache cache;
  // Changes only the table in memory; the caller writes it back under the exclusive lock it
  // already holds.
  std::erase_if(table.rows, [&](const Row& r) { return !cache.Alive(r.pid, r.stamp); });
  std::error_code ec;
  for (fs::directory_iterator it(BeatsDir(), ec), end; !ec && it != end; it.increment(ec)) {
    auto name = it->path().filename().string();
    auto dash = name.find('-');
    try {
      // A beat file called "123-456" belongs to pid 123 with start stamp 456. A name that does not
      // parse throws and the file is left where it is.
      DWord pid = static_cast<DWord>(std::stoul(name.substr(0, dash)));
      std::uint64_t stamp = std::stoull(name.substr(dash + 1));
      if (!cache.Alive(pid, stamp)) fs::remove(it->path(), ec);
    } catch (...) {
    }
  }
  // Payload files whose receiver never came for them.
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    // Each file has its own error code, so one that its receiver removes at this moment does not
    // end the sweep.
    std::error_code tec;
    auto when = fs::last_write_time(it->path(), tec);
    if (!tec && now - when > std::chrono::minutes(10)) fs::remove(it->path(), tec);
  }
}

// ---------------------------------------------------------------------------
// Heartbeats.

struct Beat {
  std::atomic<std::int64_t> lastPumpMs;
  std::atomic<std::int32_t> waiting;
  std::int32_t reserved;
};
// The structure is mapped by separate processes, so its layout must stay fixed: 8 + 4 + 4 bytes.
static_assert(sizeof(Beat) == 16);
// An atomic that needs a lock would keep that lock in one process's memory and protect nothing
// across the shared page.
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// The setting is read on each call; text that is not a number, or is out of range, counts as 5000.
int HungTimeoutMs() {
  try {
    return std::stoi(HostSetting("HungAppTimeout", "5000"));
  } catch (...) {
    return 5000;
  }
}

// Judges another process by its beat page. A process without a readable page counts as responsive,
// and so does this process itself, since it is running this code.
bool ProcessHung(DWord pid, std::uint64_t stamp) {
  if (pid == SelfPid() && stamp == emu::SelfStartStamp()) return false;
  int fd = ::open(BeatPath(pid, stamp).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  void* map = ::mmap(nullptr, sizeof(Beat), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return false;
  const auto* beat = static_cast<const Beat*>(map);
  const bool waiting = beat->waiting.load() != 0;
  const std::int64_t last = beat->lastPumpMs.load();
  ::munmap(map, sizeof(Beat));
  // A process asleep in a wait is idle, not hung, however old its stamp. Otherwise, with the
  // default limit, a last pump 5001 ms ago is hung and one 5000 ms ago is not.
  return !waiting && emu::MonotonicMs() - last > HungTimeoutMs();
}

// ---------------------------------------------------------------------------
// Datagrams.

enum Kind : std::uint32_t { kPost = 1, kSend = 2, kReply = 3 };
constexpr std::uint32_t kMagic = 0x4D574251;  // "QBWM"
constexpr std::uint32_t kHasCopyData = 1;
constexpr std::uint32_t kPayloadInFile = 2;
constexpr std::uint32_t kNoSuchWindow = 4;  // in a reply: the window was destroyed meanwhile

struct Wire {
  std::uint32_t magic = kMagic;
  std::uint32_t kind = 0;
  std::uint32_t hwnd = 0;
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;  // the answer, in a reply
  std::uint64_t dwData = 0;
  std::uint64_t sequence = 0;
  std::uint32_t senderPid = 0;
  std::uint32_t flags = 0;
  std::uint32_t payloadSize = 0;
  std::uint32_t reserved = 0;
};
// The fields add up to 16 + 32 + 16 bytes without padding. Headers are copied as raw memory, so a
// change of layout must reach all processes on the desktop together.
static_assert(sizeof(Wire) == 64);

struct Address {
  sockaddr_un addr{};
  socklen_t len = 0;
};

// The owner binds this address and senders compute it again from the table row, so both must build
// exactly the same bytes.
Address PortAddress(const std::string& desktopId, DWord pid, std::uint64_t stamp) {
  Address a;
  a.addr.sun_family = AF_UNIX;
  std::string name = "qbdesk/" + desktopId + "/" + std::to_string(pid) + "/" + std::to_string(stamp);
  if (name.size() > sizeof(a.addr.sun_path) - 1) name.resize(sizeof(a.addr.sun_path) - 1);
  a.addr.sun_path[0] = '\0';  // abstract: no file, gone with the socket
  std::memcpy(a.addr.sun_path + 1, name.data(), name.size());
  // In the abstract namespace each byte within the length belongs to the name, zeros included. The
  // length therefore stops after the text instead of covering the whole structure.
  a.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return a;
}

std::string Encode(const Wire& header, std::string_view payload) {
  std::string bytes(sizeof(Wire), '\0');
  std::memcpy(bytes.data(), &header, sizeof(Wire));
  bytes.append(payload);
  return bytes;
}

// Refuses data that is shorter than a header, has another magic number or does not match its
// stated payload size. The header is copied out because the buffer need not be aligned for it.
bool Decode(const char* data, std::size_t size, Wire* header, std::string* payload) {
  if (size < sizeof(Wire)) return false;
  std::memcpy(header, data, sizeof(Wire));
  if (header->magic != kMagic || header->payloadSize != size - sizeof(Wire)) return false;
  payload->assign(data + sizeof(Wire), header->payloadSize);
  return true;
}

// Sends one datagram from a throw-away socket; errno tells why it failed.
bool SendDatagram(int fromFd, const Address& to, const std::string& bytes) {
  // A caller that wants an answer passes its own bound socket, whose address the receiver then
  // sees as the sender.
  int fd = fromFd >= 0 ? fromFd : ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ssize_t n;
  do {
    // A full receive queue fails at once with EAGAIN instead of blocking, which leaves waiting and
    // retrying to the caller.
    n = ::sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&to.addr), to.len);
  } while (n < 0 && errno == EINTR);
  // Closing the socket may change errno, and callers tell a full queue from a missing port by it.
  int saved = errno;
  if (fromFd < 0) ::close(fd);
  errno = saved;
  return n == static_cast<ssize_t>(bytes.size());
}

// ---------------------------------------------------------------------------
// This process's side of the desktop.

struct Incoming {
  Wire header;
  std::string payload;
  Address from;
};

struct Timer {
  HWnd hwnd = 0;
  std::uintptr_t id = 0;
  DWord elapseMs = 0;
  TimerProc proc = nullptr;
  std::int64_t dueMs = 0;
};

// All of this process's desktop state, guarded by one mutex that is not recursive. Window and
// timer procedures run without it, because they call back into these functions. Where it is held
// together with the table lock, the table lock is taken first; the opposite order could deadlock.
struct Self {
  std::mutex mutex;
  fs::path root;          // the host root the state below belongs to
  std::string desktopId;  // cached once known
  int port = -1;
  Beat* beat = nullptr;
  std::map<HWnd, WindowProc> procs;
  HWnd active = 0;
  std::deque<Msg> posted;
  bool quitPending = false;
  int quitCode = 0;
  std::uint64_t sequence = 0;
  std::vector<Timer> timers;
  std::uintptr_t nextTimerId = 1;

  // The caller holds the mutex. The sequence and timer counters are not reset, so numbers given
  // out before do not come back for new sends and timers.
  void ResetLocked() {
    if (port >= 0) ::close(port);
    port = -1;
    if (beat) ::munmap(beat, sizeof(Beat));
    beat = nullptr;
    procs.clear();
    active = 0;
    posted.clear();
    quitPending = false;
    quitCode = 0;
    timers.clear();
    desktopId.clear();
    root.clear();
  }
};

Self& State() {
  static Self* self = [] {
    auto* s = new Self;  // never destroyed: windows may be used from static destructors
    emu::OnHostReset([s] {
      std::lock_guard lock(s->mutex);
      s->ResetLocked();
    });
    return s;
  }();
  return *self;
}

// The desktop's id, written into the table by whoever needs it first.
std::string DesktopId() {
  Self& self = State();
  const fs::path root = HostRoot();
  {
    std::lock_guard lock(self.mutex);
    // Sockets, procedures and timers belong to one host root; when the root has changed they are
    // dropped before the new desktop is used.
    if (!self.root.empty() && self.root != root) self.ResetLocked();
    self.root = root;
    if (!self.desktopId.empty()) return self.desktopId;
  }
  std::string id;
  {
    emu::FileLock lock(TableLockPath(), false);
    id = ReadTable().id;
  }
  if (id.empty()) {
    emu::FileLock lock(TableLockPath(), true);
    Table table = ReadTable();
    // The table is read again under the exclusive lock, because another process may have written
    // an id after the shared lock was released. Without this check two processes could use
    // different ids and miss each other's messages.
    if (table.id.empty()) {
      table.id = NewDesktopId();
      if (!WriteTable(table)) return {};
    }
    id = table.id;
  }
  std::lock_guard lock(self.mutex);
  self.desktopId = id;
  return id;
}

// Restarts the time that ProcessHung measures and marks the process as working. The caller holds
// the mutex.
void NoteBusyLocked(Self& self) {
  if (!self.beat) return;
  self.beat->lastPumpMs.store(emu::MonotonicMs());
  self.beat->waiting.store(0);
}

void NoteWaiting(bool waiting) {
  Self& self = State();
  std::lock_guard lock(self.mutex);
  if (!self.beat) return;
  // The time is stamped at the end of a wait too, so a long sleep does not count towards being
  // hung once work resumes.
  self.beat->lastPumpMs.store(emu::MonotonicMs());
  self.beat->waiting.store(waiting ? 1 : 0);
}

// Binds this process's port and heartbeat and records the process; false
// when the desktop cannot be reached.
bool EnsurePresence() {
  // Comes before the mutex is taken, since DesktopId locks it itself and may also discard the old
  // port when the root has changed.
  const std::string id = DesktopId();
  if (id.empty()) return false;
  Self& self = State();
  {
    std::lock_guard lock(self.mutex);
    if (self.port >= 0) return true;
  }
  RegisterCurrentProcess();
  std::error_code ec;
  fs::create_directories(BeatsDir(), ec);
  std::lock_guard lock(self.mutex);
  // Another thread may have bound the port while the mutex was free; binding the same name again
  // would fail.
  if (self.port >= 0) return true;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Asks for 1 MiB so that bursts of messages fit; the system may grant less.
  int size = 1 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  Address a = PortAddress(id, SelfPid(), emu::SelfStartStamp());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != 0) {
    ::close(fd);
    return false;
  }
  int beatFd = ::open(BeatPath(SelfPid(), emu::SelfStartStamp()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                      0666);
  // The heartbeat is optional. If it cannot be opened, allocated or mapped, beat stays null, the
  // noting functions do nothing and messages still work.
  if (beatFd >= 0) {
    // Allocated, not a hole: on a full disk the beat is given up, not a crash.
    if (::posix_fallocate(beatFd, 0, sizeof(Beat)) == 0) {
      void* map = ::mmap(nullptr, sizeof(Beat), PROT_READ | PROT_WRITE, MAP_SHARED, beatFd, 0);
      if (map != MAP_FAILED) self.beat = static_cast<Beat*>(map);
    }
    ::close(beatFd);
  }
  // Set only after the rest, because a port of 0 or more is what marks the presence as complete.
  self.port = fd;
  NoteBusyLocked(self);
  return true;
}

// Gives a copy, so the caller can run it without the mutex and the window may even be destroyed
// from inside its own procedure.
WindowProc ProcOf(HWnd hwnd) {
  Self& self = State();
  std::lock_guard lock(self.mutex);
  auto it = self.procs.find(hwnd);
  return it == self.procs.end() ? WindowProc() : it->second;
}

// A window without a procedure in this process answers 0, which looks the same as a real answer of
// 0; Answer therefore checks for the window separately.
LResult CallProc(HWnd hwnd, DWord message, WParam wParam, LParam lParam, const CopyData* copyData) {
  WindowProc proc = ProcOf(hwnd);
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam, copyData);
}

// A sent message that reached this process: the window procedure answers it.
void Answer(Incoming& in) {
  LResult result = 0;
  // Checked before the call: a procedure that destroys its own window, as DefWindowProc does on a
  // close message, has still answered.
  const bool exists = static_cast<bool>(ProcOf(in.header.hwnd));
  std::string bytes;
  bool haveBytes = true;
  if (in.header.flags & kPayloadInFile) {
    fs::path file = DataDir() / in.payload;
    // SendAcross puts a bare file name in the payload. A name with a slash is not read, and when
    // the bytes cannot be had the procedure is not called and the reply carries 0.
    haveBytes = in.payload.find('/') == std::string::npos && emu::ReadWholeFile(file, &bytes);
    std::error_code ec;
    if (haveBytes) fs::remove(file, ec);
  } else {
    bytes = std::move(in.payload);
  }
  if (in.header.flags & kHasCopyData) {
    CopyData data;
    data.dwData = static_cast<std::uintptr_t>(in.header.dwData);
    data.cbData = static_cast<DWord>(bytes.size());
    // Points into a local string, so the procedure may use the data only during the call and must
    // copy what it wants to keep.
    data.lpData = bytes.data();
    if (haveBytes)
      result = CallProc(in.header.hwnd, in.header.message, static_cast<WParam>(in.header.wParam),
                        reinterpret_cast<LParam>(&data), &data);
  } else {
    result = CallProc(in.header.hwnd, in.header.message, static_cast<WParam>(in.header.wParam),
                      static_cast<LParam>(in.header.lParam), nullptr);
  }
  Wire reply;
  reply.kind = kReply;
  reply.hwnd = in.header.hwnd;
  reply.message = in.header.message;
  // The sender compares this number with its own and ignores a reply that does not match.
  reply.sequence = in.header.sequence;
  reply.senderPid = SelfPid();
  reply.lParam = result;
  if (!exists) reply.flags = kNoSuchWindow;
  // The sender may have given up waiting; its reply socket is then gone.
  if (in.from.len > static_cast<socklen_t>(offsetof(sockaddr_un, sun_path)))
    SendDatagram(-1, in.from, Encode(reply, {}));
}

// Reads what waits at this process's port: sent messages are answered at
// once, posted ones join the queue.
void DrainPort() {
  // Sent messages are collected first and answered after the mutex is released, since their
  // procedures may post, send or create windows. As a result, posts read in the same pass are
  // queued before any of these sends is answered.
  std::vector<Incoming> arrived;
  {
    Self& self = State();
    std::lock_guard lock(self.mutex);
    if (self.port < 0) return;
    std::vector<char> buffer(kMaxDatagram);
    while (true) {
      Incoming in;
      in.from.len = sizeof(in.from.addr);
      ssize_t n = ::recvfrom(self.port, buffer.data(), buffer.size(), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&in.from.addr), &in.from.len);
      // An interrupted read is repeated; any other error, normally an empty queue, ends the
      // reading.
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (!Decode(buffer.data(), static_cast<std::size_t>(n), &in.header, &in.payload)) continue;
      if (in.header.kind == kPost) {
        self.posted.push_back({in.header.hwnd, in.header.message, static_cast<WParam>(in.header.wParam),
                               static_cast<LParam>(in.header.lParam)});
      } else if (in.header.kind == kSend) {
        arrived.push_back(std::move(in));
      }
    }
  }
  for (auto& in : arrived) Answer(in);
}

// How long a pump may sleep before the next timer falls due (at most cap).
int UntilNextTimer(int cap) {
  Self& self = State();
  std::lock_guard lock(self.mutex);
  const std::int64_t now = emu::MonotonicMs();
  std::int64_t wait = cap;
  // PeekMessage fires a timer only once the clock is past its due time, hence the extra
  // millisecond: due at 1000 and now 990 gives 11, so the pump wakes at 1001. An overdue timer
  // gives 0.
  for (const auto& t : self.timers) wait = std::min(wait, std::max<std::int64_t>(0, t.dueMs - now + 1));
  return static_cast<int>(wait);
}

int OwnPort() {
  Self& self = State();
  std::lock_guard lock(self.mutex);
  return self.port;
}

// Waits for something at this process's port, counting as a process waiting
// for input meanwhile. True when the port became readable.
bool WaitPort(int timeoutMs) {
  int port = OwnPort();
  if (port < 0) {
    // Without a port there is nothing to poll, but the time must still pass or the caller's loop
    // would spin.
    if (timeoutMs > 0) ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return false;
  }
  NoteWaiting(true);
  pollfd p{port, POLLIN, 0};
  int rc = ::poll(&p, 1, timeoutMs);
  NoteWaiting(false);
  return rc > 0;
}

// Window 0 accepts messages for any window, and a filter of 0 to 0 accepts any message. Otherwise
// both ends of the range are included.
bool Matches(const Msg& m, HWnd window, DWord filterMin, DWord filterMax) {
  if (window != 0 && m.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

// Sender and receiver share memory here, so the copy-data pointer is passed on as it is.
LResult DeliverDirect(HWnd hwnd, DWord message, WParam wParam, LParam lParam) {
  const CopyData* data = message == wm::kCopyData ? reinterpret_cast<const CopyData*>(lParam) : nullptr;
  return CallProc(hwnd, message, wParam, lParam, data);
}

// Sends to another process's window and waits for its answer (timeout
// kInfinite waits as long as the owner lives).
LResult SendAcross(const Row& row, DWord message, WParam wParam, LParam lParam, DWord flags,
                   DWord timeoutMs, std::uintptr_t* result) {
  // Tested once before anything is sent, so a process already known to hang costs no waiting.
  if ((flags & smto::kAbortIfHung) && ProcessHung(row.pid, row.stamp)) {
    SetError(win::kErrorTimeout);
    return 0;
  }
  const std::string id = DesktopId();
  Wire header;
  header.kind = kSend;
  header.hwnd = row.hwnd;
  header.message = message;
  header.wParam = static_cast<std::uint64_t>(wParam);
  header.lParam = static_cast<std::int64_t>(lParam);
  header.senderPid = SelfPid();
  {
    Self& self = State();
    std::lock_guard lock(self.mutex);
    header.sequence = ++self.sequence;
  }
  std::string payload;
  fs::path payloadFile;
  if (message == wm::kCopyData) {
    // The pointer means nothing in the other process: the bytes travel instead.
    header.lParam = 0;
    if (const auto* data = reinterpret_cast<const CopyData*>(lParam)) {
      header.flags |= kHasCopyData;
      header.dwData = data->dwData;
      std::string_view bytes = data->Bytes();
      // 16384 bytes still travel inline; 16385 go to a file, and the datagram carries only its
      // name.
      if (bytes.size() > kInlinePayload) {
        // Pid and sequence number alone could repeat after a pid is reused, so a random part is
        // added.
        std::string name = std::to_string(SelfPid()) + "-" + std::to_string(header.sequence) + "-" + NewDesktopId();
        payloadFile = DataDir() / name;
        if (!emu::AtomicWriteFile(payloadFile, bytes)) {
          SetError(win::kErrorNotEnoughQuota);
          return 0;
        }
        header.flags |= kPayloadInFile;
        payload = name;
      } else {
        payload.assign(bytes);
      }
    }
  }
  header.payloadSize = static_cast<std::uint32_t>(payload.size());
  const std::string bytes = Encode(header, payload);
  // For sends that fail before delivery. Once the datagram is on its way the receiver removes the
  // file, and Prune clears what is left over after ten minutes.
  auto dropPayload = [&] {
    std::error_code ec;
    if (!payloadFile.empty()) fs::remove(payloadFile, ec);
  };

  int reply = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sa_family_t family = AF_UNIX;
  // Binding with only the address family makes Linux choose a free abstract name, which gives the
  // receiver an address to answer to.
  if (reply < 0 || ::bind(reply, reinterpret_cast<const sockaddr*>(&family), sizeof family) != 0) {
    if (reply >= 0) ::close(reply);
    dropPayload();
    SetError(win::kErrorNotEnoughQuota);
    return 0;
  }
  const std::int64_t start = emu::MonotonicMs();
  std::int64_t deadline = timeoutMs == kInfinite ? INT64_MAX : start + timeoutMs;
  const Address target = PortAddress(id, row.pid, row.stamp);
  LResult outcome = 0;
  bool sent = false;
  std::vector<char> buffer(sizeof(Wire) + 64);
  while (true) {
    if (!sent) {
      if (SendDatagram(reply, target, bytes)) {
        sent = true;
      } else if (errno != EAGAIN && errno != ENOBUFS) {
        // No port: the owner has gone.
        dropPayload();
        SetError(win::kErrorInvalidWindowHandle);
        break;
      }
    }
    std::int64_t now = emu::MonotonicMs();
    if (sent) {
      Wire answer;
      std::string ignored;
      ssize_t n = ::recv(reply, buffer.data(), buffer.size(), MSG_DONTWAIT);
      // A datagram that is malformed or carries another sequence number is thrown away, and the
      // wait goes on.
      if (n > 0 && Decode(buffer.data(), static_cast<std::size_t>(n), &answer, &ignored) &&
          answer.kind == kReply && answer.sequence == header.sequence) {
        if (answer.flags & kNoSuchWindow) {
          SetError(win::kErrorInvalidWindowHandle);
          break;
        }
        if (result) *result = static_cast<std::uintptr_t>(answer.lParam);
        outcome = 1;
        SetError(win::kErrorSuccess);
        break;
      }
    }
    if (!emu::ProcessAlive(row.pid, row.stamp)) {
      // An answer sent just before the owner ended was read above.
      SetError(win::kErrorInvalidWindowHandle);
      break;
    }
    // Whole milliseconds: the start may lie up to 1 ms after the real one, so
    // only a later millisecond is sure to be a full time-out.
    if (now > deadline) {
      // With this flag a slow but living owner gets another 100 ms each time the deadline passes,
      // until it answers, ends or counts as hung.
      if ((flags & smto::kNoTimeoutIfNotHung) && !ProcessHung(row.pid, row.stamp)) {
        deadline = now + kCheckSliceMs;
      } else {
        SetError(win::kErrorTimeout);
        break;
      }
    }
    // Sleeps between 1 and 100 ms and not far past the deadline: with 50 ms left it waits 51,
    // after which the deadline has surely passed.
    int wait = static_cast<int>(std::min<std::int64_t>(kCheckSliceMs, std::max<std::int64_t>(1, deadline - now + 1)));
    if (!sent) wait = std::min(wait, 10);  // the owner's queue is full: retry soon
    // Messages sent to this process meanwhile are answered, as Windows does,
    // so two processes sending to each other do not lock up.
    int port = OwnPort();
    // When this process has no port only the first entry is polled.
    pollfd fds[2] = {{reply, POLLIN, 0}, {port, POLLIN, 0}};
    NoteWaiting(true);
    int rc = ::poll(fds, port >= 0 ? 2 : 1, wait);
    NoteWaiting(false);
    // This can run window procedures of this process in the middle of the send, so callers must
    // expect their own state to change before SendMessage returns.
    if (rc > 0 && port >= 0 && (fds[1].revents & POLLIN)) DrainPort();
  }
  ::close(reply);
  return outcome;
}

// Takes one of three routes: controls, windows of this process, windows of others. It answers 1
// when the message was handled and 0 with an error code when not; the procedure's own answer goes
// to result. Flags and time-out matter only on the last route.
LResult Send(HWnd hwnd, DWord message, WParam wParam, LParam lParam, DWord flags, DWord timeoutMs,
             std::uintptr_t* result) {
  if (emu::IsControlHandle(hwnd)) {
    if (!emu::ControlExists(hwnd)) {
      SetError(win::kErrorInvalidWindowHandle);
      return 0;
    }
    LResult answer = emu::CallControl(hwnd, message, wParam, lParam);
    if (result) *result = static_cast<std::uintptr_t>(answer);
    SetError(win::kErrorSuccess);
    return 1;
  }
  Row row;
  if (!FindRow(hwnd, &row)) {
    SetError(win::kErrorInvalidWindowHandle);
    return 0;
  }
  if (row.OwnedBySelf()) {
    // Runs at once on the calling thread, ahead of anything still in the queue.
    LResult answer = DeliverDirect(hwnd, message, wParam, lParam);
    if (result) *result = static_cast<std::uintptr_t>(answer);
    SetError(win::kErrorSuccess);
    return 1;
  }
  return SendAcross(row, message, wParam, lParam, flags, timeoutMs, result);
}

// Applies the change to a fresh copy of the table under the exclusive lock, so changes by other
// processes survive. False means that the window is gone or the file could not be written.
bool UpdateRow(HWnd hwnd, const std::function<void(Row&)>& change) {
  emu::FileLock lock(TableLockPath(), true);
  Table table = ReadTable();
  AliveCache cache;
  for (auto& r : table.rows) {
    if (r.hwnd == hwnd && cache.Alive(r.pid, r.stamp)) {
      change(r);
      return WriteTable(table);
    }
  }
  return false;
}

// A null pointer matches any name; other text must match as a whole, ignoring case.
bool NameMatches(const char* wanted, const std::string& actual) {
  return wanted == nullptr || SameTextI(wanted, actual);
}

}  // namespace


namespace emu {
void SetWindowError(Long code) { SetError(code); }

void QueueMessage(const Msg& msg, bool atFront) {
  Self& self = State();
  // Goes straight into the queue without passing the port, so it does not wake a pump that is
  // already asleep; GetMessage finds it when its sleep of at most a second ends.
  std::lock_guard guard(self.mutex);
  if (atFront) self.posted.push_front(msg);
  else self.posted.push_back(msg);
}
}  // namespace emu

LResult DefWindowProc(HWnd window, DWord message, WParam, LParam) {
  // Closing is the one message with a default action, so a procedure that wants to keep its window
  // must not pass this message on.
  if (message == wm::kClose) DestroyWindow(window);
  return 0;
}

HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption) {
  return CreateTopLevelWindow(className, caption, WindowProc());
}

HWnd CreateTopLevelWindow(std::string_view className, std::string_view caption, WindowProc proc) {
  // The port must exist before the table names the window, or an early message from another
  // process would find no socket.
  if (!EnsurePresence()) {
    SetError(win::kErrorNotEnoughQuota);
    return 0;
  }
  if (!proc) {
    proc = [](HWnd w, DWord m, WParam wp, LParam lp, const CopyData*) { return DefWindowProc(w, m, wp, lp); };
  }
  const std::string id = DesktopId();
  Self& self = State();
  // Held until the table is written, so two processes cannot choose the same handle.
  emu::FileLock lock(TableLockPath(), true);
  Table table = ReadTable();
  // Done before the handle search, so handles of ended processes are free again.
  Prune(table);
  if (table.id.empty()) table.id = id;
  HWnd hwnd = table.next;
  auto inUse = [&](HWnd h) {
    for (const auto& r : table.rows)
      if (r.hwnd == h) return true;
    return false;
  };
  // Walks upwards in steps of 0x10 and wraps to the first handle after the last: if 0x00010010 is
  // taken, 0x00010020 is tried. The count of tries ends the search when the whole range is in use.
  for (std::size_t tries = 0; hwnd < kFirstHandle || hwnd > kLastHandle || inUse(hwnd); ++tries) {
    hwnd = hwnd < kFirstHandle || hwnd >= kLastHandle ? kFirstHandle : hwnd + kHandleStep;
    if (tries > (kLastHandle - kFirstHandle) / kHandleStep) return 0;
  }
  // The next window starts its search after this one, so the handle of a window just destroyed is
  // not given out again straight away.
  table.next = hwnd >= kLastHandle ? kFirstHandle : hwnd + kHandleStep;
  Row row;
  row.hwnd = hwnd;
  row.pid = SelfPid();
  row.stamp = emu::SelfStartStamp();
  row.tid = SelfTid();
  row.className = std::string(className);
  row.title = std::string(caption);
  table.rows.push_back(row);
  // The procedure is in place before any other process can see the window.
  {
    std::lock_guard guard(self.mutex);
    self.procs[hwnd] = std::move(proc);
  }
  if (!WriteTable(table)) {
    // The window was never visible to others, so removing its procedure undoes the creation.
    std::lock_guard guard(self.mutex);
    self.procs.erase(hwnd);
    SetError(win::kErrorNotEnoughQuota);
    return 0;
  }
  return hwnd;
}

bool DestroyWindow(HWnd window) {
  if (emu::IsControlHandle(window)) return emu::DestroyControl(window);
  Row row;
  if (!FindRow(window, &row)) {
    SetError(win::kErrorInvalidWindowHandle);
    return false;
  }
  // Only the owning process may destroy a window.
  if (!row.OwnedBySelf()) {
    SetError(win::kErrorAccessDenied);
    return false;
  }
  // Sent while the row and the procedure still exist, so the procedure can still ask about its
  // window. No lock is held, as it may call any of these functions.
  CallProc(window, wm::kDestroy, 0, 0, nullptr);
  {
    emu::FileLock lock(TableLockPath(), true);
    // Read again, because the procedure or another process may have changed the table since
    // FindRow.
    Table table = ReadTable();
    std::erase_if(table.rows, [&](const Row& r) { return r.hwnd == window; });
    WriteTable(table);
  }
  Self& self = State();
  std::lock_guard guard(self.mutex);
  self.procs.erase(window);
  if (self.active == window) self.active = 0;
  // Timers of the window go with it; otherwise they would keep producing messages for a handle
  // that no longer exists.
  std::erase_if(self.timers, [window](const Timer& t) { return t.hwnd == window; });
  return true;
}

bool ShowWindow(HWnd window, int showCommand) {
  if (emu::IsControlHandle(window)) return emu::ShowControl(window, showCommand != win::kSwHide);
  Row row;
  if (!FindRow(window, &row)) {
    SetError(win::kErrorInvalidWindowHandle);
    return false;
  }
  const bool show = showCommand != win::kSwHide;
  // The file is rewritten only when the state really changes. The local row keeps the old state,
  // which the last two steps of this function rely on.
  if (row.visible != show) UpdateRow(window, [show](Row& r) { r.visible = show; });
  if (row.OwnedBySelf()) {
    Self& self = State();
    std::lock_guard guard(self.mutex);
    if (show) self.active = window;
    else if (self.active == window) self.active = 0;
  }
  // Called only on the change from hidden to shown, and after the mutex is released.
  if (show && !row.visible && row.OwnedBySelf()) emu::TopLevelShown(window);
  // Answers whether the window was visible before the call, not whether the call worked.
  return row.visible;
}

bool IsWindowVisible(HWnd window) {
  if (emu::IsControlHandle(window)) return emu::ControlVisible(window);
  Row row;
  return FindRow(window, &row) && row.visible;
}

bool IsWindow(HWnd window) {
  if (emu::IsControlHandle(window)) return emu::ControlExists(window);
  Row row;
  return FindRow(window, &row);
}

HWnd GetActiveWindow() {
  Self& self = State();
  HWnd active;
  {
    std::lock_guard guard(self.mutex);
    active = self.active;
  }
  // The mutex is already free here, since IsWindow reads the table under its file lock.
  return active != 0 && IsWindow(active) ? active : 0;
}

HWnd FindWindow(const char* className, const char* windowName) {
  return FindWindowEx(0, 0, className, windowName);
}

HWnd FindWindowEx(HWnd parent, HWnd childAfter, const char* className, const char* windowName) {
  if (parent != 0) {
    // A form's controls (and a panel's) live in the process that made them.
    const std::vector<HWnd> children = emu::ControlChildren(parent);
    auto it = children.begin();
    if (childAfter != 0) {
      it = std::find(children.begin(), children.end(), childAfter);
      // A childAfter that is not in the list is an error, unlike a search that merely finds
      // nothing: that one also returns 0 but sets the success code.
      if (it == children.end()) {
        SetError(win::kErrorInvalidWindowHandle);
        return 0;
      }
      ++it;
    }
    for (; it != children.end(); ++it)
      if (NameMatches(className, emu::ControlClass(*it)) && NameMatches(windowName, emu::ControlText(*it)))
        return *it;
    SetError(win::kErrorSuccess);
    return 0;
  }
  auto rows = LivingRows();
  std::size_t start = 0;
  if (childAfter != 0) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.hwnd == childAfter; });
    if (it == rows.end()) {
      SetError(win::kErrorInvalidWindowHandle);
      return 0;
    }
    // The search goes on with the window after childAfter, so passing each result back in visits
    // all matches in creation order.
    start = static_cast<std::size_t>(it - rows.begin()) + 1;
  }
  for (std::size_t i = start; i < rows.size(); ++i)
    if (NameMatches(className, rows[i].className) && NameMatches(windowName, rows[i].title))
      return rows[i].hwnd;
  SetError(win::kErrorSuccess);
  return 0;
}

bool EnumWindows(const std::function<bool(HWnd)>& callback) {
  // Walks a snapshot with no lock held, so the callback may create or destroy windows; a handle it
  // receives may already be gone.
  for (const auto& r : LivingRows())
    if (!callback(r.hwnd)) return false;
  return true;
}

std::string GetClassName(HWnd window) {
  if (emu::IsControlHandle(window)) return emu::ControlClass(window);
  Row row;
  return FindRow(window, &row) ? row.className : std::string();
}

std::string GetWindowText(HWnd window) {
  if (emu::IsControlHandle(window)) return emu::ControlText(window);
  Row row;
  return FindRow(window, &row) ? row.title : std::string();
}

bool SetWindowText(HWnd window, std::string_view text) {
  if (emu::IsControlHandle(window)) return emu::SetControlText(window, text);
  if (!UpdateRow(window, [&](Row& r) { r.title = std::string(text); })) {
    SetError(win::kErrorInvalidWindowHandle);
    return false;
  }
  return true;
}

DWord GetWindowThreadProcessId(HWnd window, DWord* processId) {
  Row row;
  if (!FindRow(window, &row)) {
    SetError(win::kErrorInvalidWindowHandle);
    return 0;
  }
  if (processId) *processId = row.pid;
  return row.tid;
}

bool IsHungAppWindow(HWnd window) {
  Row row;
  return FindRow(window, &row) && ProcessHung(row.pid, row.stamp);
}

bool PostMessage(HWnd window, DWord message, WParam wParam, LParam lParam) {
  // Copy data holds a pointer that is good only while the sender waits, so it cannot be posted.
  if (message == wm::kCopyData) {
    SetError(win::kErrorMessageSyncOnly);
    return false;
  }
  Row row;
  if (emu::IsControlHandle(window)) {
    // A control's messages go through its process's own port, behind what
    // was posted before.
    if (!emu::ControlExists(window) || !EnsurePresence()) {
      SetError(win::kErrorInvalidWindowHandle);
      return false;
    }
    row.pid = SelfPid();
    row.stamp = emu::SelfStartStamp();
  } else if (!FindRow(window, &row)) {
    SetError(win::kErrorInvalidWindowHandle);
    return false;
  }
  Wire header;
  header.kind = kPost;
  header.hwnd = window;
  header.message = message;
  header.wParam = static_cast<std::uint64_t>(wParam);
  header.lParam = static_cast<std::int64_t>(lParam);
  header.senderPid = SelfPid();
  // Posts to this process's own windows use the socket too, which keeps them in one order with
  // posts from others. Success means that the message reached the owner's port, not that it was
  // handled.
  if (!SendDatagram(-1, PortAddress(DesktopId(), row.pid, row.stamp), Encode(header, {}))) {
    SetError(errno == EAGAIN || errno == ENOBUFS ? win::kErrorNotEnoughQuota : win::kErrorInvalidWindowHandle);
    return false;
  }
  SetError(win::kErrorSuccess);
  return true;
}

LResult SendMessage(HWnd window, DWord message, WParam wParam, LParam lParam) {
  // A failed send also returns 0; the last error tells it from a real answer of 0.
  std::uintptr_t result = 0;
  Send(window, message, wParam, lParam, smto::kNormal, kInfinite, &result);
  return static_cast<LResult>(result);
}

LResult SendMessageTimeout(HWnd window, DWord message, WParam wParam, LParam lParam, DWord flags,
                           DWord timeoutMs, std::uintptr_t* result) {
  // A time-out of "forever" still ends when the owner does.
  return Send(window, message, wParam, lParam, flags, timeoutMs, result);
}

// Looks in a fixed order: posted messages, then a pending quit, then timers. Sent messages are
// answered on the way and never returned.
bool PeekMessage(Msg* msg, HWnd window, DWord filterMin, DWord filterMax, DWord removeMsg) {
  if (!EnsurePresence()) return false;
  {
    Self& self = State();
    std::lock_guard guard(self.mutex);
    NoteBusyLocked(self);
  }
  // Comes before the mutex is taken, because DrainPort locks it and runs window procedures.
  DrainPort();
  Self& self = State();
  std::lock_guard guard(self.mutex);
  for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
    // Messages that do not match stay where they are, so a filtered peek does not change the order
    // of the rest.
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    if (msg) *msg = *it;
    if (removeMsg & pm::kRemove) self.posted.erase(it);
    return true;
  }
  // Quit waits until no posted message matches, so work queued before it is still done. The window
  // argument is not considered here.
  if (self.quitPending && ((filterMin == 0 && filterMax == 0) ||
                           (wm::kQuit >= filterMin && wm::kQuit <= filterMax))) {
    if (msg) *msg = {0, wm::kQuit, static_cast<WParam>(self.quitCode), 0};
    if (removeMsg & pm::kRemove) self.quitPending = false;
    return true;
  }
  // Timers come last, when nothing else waits.
  const std::int64_t now = emu::MonotonicMs();
  for (auto& t : self.timers) {
    Msg timer{t.hwnd, wm::kTimer, static_cast<WParam>(t.id), reinterpret_cast<LParam>(t.proc)};
    // Whole milliseconds: only a later millisecond is sure to be a full interval.
    if (t.dueMs >= now || !Matches(timer, window, filterMin, filterMax)) continue;
    if (msg) *msg = timer;
    // Counted from now and not from the missed due time: a 100 ms timer seen 350 ms late gives one
    // message, and the next follows 100 ms later. A peek that does not remove leaves it due.
    if (removeMsg & pm::kRemove) t.dueMs = now + t.elapseMs;
    return true;
  }
  return false;
}

int GetMessage(Msg* msg, HWnd window, DWord filterMin, DWord filterMax) {
  Msg local;
  Msg* out = msg ? msg : &local;
  while (!PeekMessage(out, window, filterMin, filterMax, pm::kRemove)) WaitPort(UntilNextTimer(1000));
  // Zero ends the usual message loop.
  return out->message == wm::kQuit ? 0 : 1;
}

bool WaitMessage(DWord milliseconds) {
  const std::int64_t start = emu::MonotonicMs();
  while (true) {
    if (PeekMessage(nullptr, 0, 0, 0, pm::kNoRemove)) return true;
    // Without a limit it sleeps in slices of at most a second. A limit of 0 ms checks the queue
    // once and returns.
    std::int64_t left = milliseconds == kInfinite ? 1000 : start + milliseconds - emu::MonotonicMs();
    if (left <= 0) return false;
    WaitPort(UntilNextTimer(static_cast<int>(std::min<std::int64_t>(left, 1000))));
  }
}

LResult DispatchMessage(const Msg& msg) {
  if (msg.message == wm::kTimer && msg.lParam != 0) {
    // Only a procedure this process set is called, never whatever lParam holds.
    TimerProc proc = nullptr;
    {
      Self& self = State();
      std::lock_guard guard(self.mutex);
      for (const auto& t : self.timers)
        if (t.hwnd == msg.hwnd && t.id == msg.wParam && reinterpret_cast<LParam>(t.proc) == msg.lParam)
          proc = t.proc;
    }
    // Called without the mutex, so the procedure may set or stop timers, its own included. A timer
    // stopped before this point is no longer in the list and nothing is called.
    if (proc) proc(msg.hwnd, wm::kTimer, msg.wParam, static_cast<DWord>(emu::MonotonicMs()));
    return 0;
  }
  if (msg.hwnd == 0) return 0;
  if (emu::IsControlHandle(msg.hwnd)) return emu::CallControl(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  // Copy data cannot be posted, so a dispatched message never has any.
  return CallProc(msg.hwnd, msg.message, msg.wParam, msg.lParam, nullptr);
}

void PostQuitMessage(int exitCode) {
  Self& self = State();
  std::lock_guard guard(self.mutex);
  // A flag and not a queue entry: a second call before the quit is fetched only replaces the exit
  // code.
  self.quitPending = true;
  self.quitCode = exitCode;
}

std::uintptr_t SetTimer(HWnd window, std::uintptr_t idEvent, DWord elapseMs, TimerProc proc) {
  if (window != 0) {
    Row row;
    if (!FindRow(window, &row) || !row.OwnedBySelf()) {
      SetError(win::kErrorInvalidWindowHandle);
      return 0;
    }
  }
  // An interval of 0 becomes 10 ms, which keeps a timer from being due on every peek.
  elapseMs = std::clamp<DWord>(elapseMs, 10, 0x7FFFFFFF);
  Self& self = State();
  std::lock_guard guard(self.mutex);
  const std::int64_t due = emu::MonotonicMs() + elapseMs;
  auto existing = std::find_if(self.timers.begin(), self.timers.end(), [&](const Timer& t) {
    // The same window and id restart the existing timer. With both 0 there is nothing to identify
    // one, so a new timer is made.
    return t.hwnd == window && t.id == idEvent && (window != 0 || idEvent != 0);
  });
  if (existing != self.timers.end()) {
    existing->elapseMs = elapseMs;
    existing->proc = proc;
    existing->dueMs = due;
  } else {
    if (window == 0) {
      auto taken = [&](std::uintptr_t id) {
        return std::any_of(self.timers.begin(), self.timers.end(),
                           [&](const Timer& t) { return t.hwnd == 0 && t.id == id; });
      };
      do {
        // Skips 0, which would read as failure, and ids still in use after the counter wraps or
        // the caller's own id was replaced.
        idEvent = self.nextTimerId++;
      } while (idEvent == 0 || taken(idEvent));
    }
    self.timers.push_back({window, idEvent, elapseMs, proc, due});
  }
  SetError(win::kErrorSuccess);
  // A window's timer may have id 0; 1 is returned for it, so that 0 always means failure.
  return window != 0 && idEvent == 0 ? 1 : idEvent;
}

bool KillTimer(HWnd window, std::uintptr_t idEvent) {
  Self& self = State();
  std::lock_guard guard(self.mutex);
  // Timer messages are made on demand in PeekMessage and are not queued there, so no stale one
  // follows after the timer is removed.
  const auto removed =
      std::erase_if(self.timers, [&](const Timer& t) { return t.hwnd == window && t.id == idEvent; });
  if (removed == 0) {
    SetError(win::kErrorInvalidParameter);
    return false;
  }
  return true;
}

std::vector<DesktopWindow> ListDesktopWindows() {
  std::vector<DesktopWindow> list;
  // Hidden windows are listed as well, in creation order; the controls are not, since they have no
  // rows in the table.
  for (auto& r : LivingRows())
    list.push_back({r.hwnd, r.pid, r.tid, std::move(r.className), std::move(r.title), r.visible});
  return list;
}

}  // namespace qb::platform
