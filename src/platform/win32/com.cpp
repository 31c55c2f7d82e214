// Late-bound automation through IDispatch, and the Outlook security
// component as a client of its COM server.
#include "platform/com.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"
#include "platform/win32/test_overrides.h"
#include "platform/win32/win32_internal.h"

namespace qb::platform {
namespace {

using win32::Narrow;
using win32::Wide;

[[noreturn]] void Raise(HRESULT code, const EXCEPINFO* info = nullptr) {
  if (info && info->bstrDescription) {
    std::string text = Narrow(info->bstrDescription);
    HRESULT scode = info->scode ? info->scode : code;
    ::SysFreeString(info->bstrDescription);
    ::SysFreeString(info->bstrSource);
    ::SysFreeString(info->bstrHelpFile);
    throw EOleException(text, scode);
  }
  throw EOleException(code);
}

void Check(HRESULT code) {
  if (FAILED(code)) Raise(code);
}

class DispatchObject;

// VARIANT <-> the interface's variant.
void ToVariant(const OleVariant& in, VARIANT* out);
OleVariant FromVariant(const VARIANT& in);

class DispatchObject : public Dispatch {
 public:
  explicit DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) {}  // takes the reference
  ~DispatchObject() override {
    if (dispatch_) dispatch_->Release();
  }
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  IDispatch* get() const { return dispatch_; }

  OleVariant Get(std::string_view name, const std::vector<OleVariant>& args) override {
    return Invoke(name, DISPATCH_PROPERTYGET, args, false);
  }
  void Set(std::string_view name, const OleVariant& value) override {
    Invoke(name, DISPATCH_PROPERTYPUT, {value}, true);
  }
  // A late-bound "Item(x)" may be a method or an indexed property.
  OleVariant Call(std::string_view name, const std::vector<OleVariant>& args) override {
    return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, false);
  }

 private:
  OleVariant Invoke(std::string_view name, WORD flags, const std::vector<OleVariant>& args, bool put) {
    std::wstring wname = Wide(name);
    LPOLESTR names[] = {wname.data()};
    DISPID id = 0;
    Check(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    // Arguments go in reverse order.
    std::vector<VARIANT> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) ToVariant(args[i], &values[args.size() - 1 - i]);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{values.data(), put ? &named : nullptr, static_cast<UINT>(values.size()), put ? 1u : 0u};
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO info{};
    UINT argError = 0;
    HRESULT rc = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, put ? nullptr : &result,
                                   &info, &argError);
    for (VARIANT& v : values) ::VariantClear(&v);
    if (FAILED(rc)) {
      ::VariantClear(&result);
      if (rc == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
      Raise(rc == DISP_E_EXCEPTION && info.scode ? info.scode : rc, rc == DISP_E_EXCEPTION ? &info : nullptr);
    }
    OleVariant out = FromVariant(result);
    ::VariantClear(&result);
    return out;
  }

  IDispatch* dispatch_;
};

void ToVariant(const OleVariant& in, VARIANT* out) {
  ::VariantInit(out);
  switch (in.kind()) {
    case OleVariant::Kind::kEmpty: break;
    case OleVariant::Kind::kBool:
      out->vt = VT_BOOL;
      out->boolVal = in.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case OleVariant::Kind::kInt:
      out->vt = VT_I4;
      out->lVal = in.AsInt();
      break;
    case OleVariant::Kind::kString: {
      std::wstring text = Wide(in.AsString());
      out->vt = VT_BSTR;
      out->bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      break;
    }
    case OleVariant::Kind::kObject: {
      auto* object = dynamic_cast<DispatchObject*>(in.AsObject().get());
      if (!object) throw EOleException(hr::kDispETypeMismatch);
      out->vt = VT_DISPATCH;
      out->pdispVal = object->get();
      out->pdispVal->AddRef();
      break;
    }
  }
}

OleVariant FromVariant(const VARIANT& in) {
  switch (in.vt) {
    case VT_EMPTY:
    case VT_NULL: return {};
    case VT_BOOL: return OleVariant(in.boolVal != VARIANT_FALSE);
    case VT_I4: return OleVariant(static_cast<int>(in.lVal));
    case VT_BSTR: return OleVariant(Narrow(std::wstring_view(in.bstrVal, ::SysStringLen(in.bstrVal))));
    case VT_DISPATCH:
      if (!in.pdispVal) return {};
      in.pdispVal->AddRef();
      return OleVariant(OleObject(std::make_shared<DispatchObject>(in.pdispVal)));
    case VT_UNKNOWN: {
      IDispatch* dispatch = nullptr;
      if (in.punkVal && SUCCEEDED(in.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return OleVariant(OleObject(std::make_shared<DispatchObject>(dispatch)));
      return {};
    }
    default: {
      // Other numbers become 32-bit integers, anything else text.
      VARIANT converted;
      ::VariantInit(&converted);
      if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&in), 0, VT_I4))) return OleVariant(static_cast<int>(converted.lVal));
      if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&in), 0, VT_BSTR))) {
        OleVariant out(Narrow(std::wstring_view(converted.bstrVal, ::SysStringLen(converted.bstrVal))));
        ::VariantClear(&converted);
        return out;
      }
      throw EOleException(hr::kDispETypeMismatch);
    }
  }
}

CLSID ClassId(std::string_view text, HRESULT failure) {
  CLSID clsid{};
  std::wstring w = Wide(text);
  if (FAILED(::CLSIDFromString(w.c_str(), &clsid))) throw EOleException(failure);
  return clsid;
}

CLSID ClassIdFromProgId(std::string_view progId) {
  win32::ApplyTestOverrides();
  CLSID clsid{};
  HRESULT rc = ::CLSIDFromProgID(Wide(progId).c_str(), &clsid);
  if (FAILED(rc)) Raise(rc);
  return clsid;
}

OleObject Create(const CLSID& clsid) {
  IDispatch* dispatch = nullptr;
  HRESULT rc = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&dispatch));
  Check(rc);
  return std::make_shared<DispatchObject>(dispatch);
}

}  // namespace

std::string HResultMessage(HResult code) {
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n && text) {
    std::string out = Narrow(std::wstring_view(text, n));
    ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "OLE error %08X", static_cast<unsigned>(code));
  return buffer;
}

HResult CoInitialize() { return ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void CoUninitialize() { ::CoUninitialize(); }

OleObject CreateComObject(std::string_view clsid) { return Create(ClassId(clsid, hr::kRegDbEClassNotReg)); }

OleObject CreateOleObject(std::string_view progId) { return Create(ClassIdFromProgId(progId)); }

OleObject GetActiveOleObject(std::string_view progId) {
  CLSID clsid = ClassIdFromProgId(progId);
  IUnknown* unknown = nullptr;
  Check(::GetActiveObject(clsid, nullptr, &unknown));
  IDispatch* dispatch = nullptr;
  HRESULT rc = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  Check(rc);
  return std::make_shared<DispatchObject>(dispatch);
}

}  // namespace qb::platform
