// A COM library standing in for the suite's Outlook add-in in Windows tests:
// its DllRegisterServer writes the add-in's registry entries, into the test
// registry of the run that started regsvr32 (QB_TEST_REGISTRY).
#include "platform/win32/windows_sdk.h"

#include "platform/win32/test_overrides.h"

namespace {

const wchar_t kProgIdKey[] = L"QuillboxAddin.CoQuillboxAddin\\CLSID";
const wchar_t kClsid[] = L"{5A1C0F3E-7B2D-4E8A-9C61-3D4F2B8E9A10}";
const wchar_t kAddinKey[] = L"Software\\Microsoft\\Office\\Outlook\\Addins\\QuillboxAddin.CoQuillboxAddin";

LONG SetString(HKEY root, const wchar_t* key, const wchar_t* name, const wchar_t* value) {
  return ::RegSetKeyValueW(root, key, name, REG_SZ, value,
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  qb::platform::win32::ApplyTestOverrides();
  DWORD loadBehavior = 3;
  if (SetString(HKEY_CLASSES_ROOT, kProgIdKey, nullptr, kClsid) != ERROR_SUCCESS ||
      SetString(HKEY_CURRENT_USER, kAddinKey, L"FriendlyName", L"Quillbox add-in") != ERROR_SUCCESS ||
      ::RegSetKeyValueW(HKEY_CURRENT_USER, kAddinKey, L"LoadBehavior", REG_DWORD, &loadBehavior,
                        sizeof loadBehavior) != ERROR_SUCCESS)
    return E_FAIL;
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
  qb::platform::win32::ApplyTestOverrides();
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kAddinKey);
  ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QuillboxAddin.CoQuillboxAddin");
  return S_OK;
}
