#include "platform/library.h"

#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {
HMODULE M(HModule module) { return reinterpret_cast<HMODULE>(module); }
}  // namespace

HModule LoadLibrary(std::string_view fileName) {
  return reinterpret_cast<HModule>(::LoadLibraryW(win32::WidePath(fileName).c_str()));
}

bool FreeLibrary(HModule module) { return module && ::FreeLibrary(M(module)) != FALSE; }

bool LibraryExports(HModule module, std::string_view entryPoint) {
  return module && ::GetProcAddress(M(module), std::string(entryPoint).c_str()) != nullptr;
}

LibraryProc LibraryProcAddress(HModule module, std::string_view entryPoint) {
  if (!module) return nullptr;
  FARPROC proc = ::GetProcAddress(M(module), std::string(entryPoint).c_str());
  return reinterpret_cast<LibraryProc>(reinterpret_cast<void*>(proc));
}

std::string LibraryFileName(HModule module) {
  if (!module) return {};
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = ::GetModuleFileNameW(M(module), buffer, MAX_PATH * 4);
  return win32::Narrow(std::wstring_view(buffer, n));
}

HResult CallLibraryEntryPoint(HModule module, std::string_view entryPoint) {
  if (!module) return hr::kEFail;
  FARPROC proc = ::GetProcAddress(M(module), std::string(entryPoint).c_str());
  if (!proc) return hr::kEFail;
  using EntryPoint = HRESULT(STDAPICALLTYPE*)();
  return reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(proc))();
}


}  // namespace qb::platform
