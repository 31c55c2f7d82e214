// The numbers the platform interfaces speak in are Windows' own: each one is
// checked against the SDK here, at compile time.
#include "platform/win32/windows_sdk.h"

#include "platform/com.h"
#include "platform/controls.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/kernel_objects.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shell_file_op.h"
#include "platform/shell_link.h"
#include "platform/sysinfo.h"
#include "platform/ui.h"
#include "platform/win_types.h"
#include "platform/windows.h"

namespace qb::platform {
namespace {

constexpr bool Same(long long ours, long long sdk) { return ours == sdk; }
constexpr bool SameHr(HResult ours, HRESULT sdk) { return ours == sdk; }

// System error codes.
static_assert(Same(win::kErrorSuccess, ERROR_SUCCESS));
static_assert(Same(win::kErrorFileNotFound, ERROR_FILE_NOT_FOUND));
static_assert(Same(win::kErrorPathNotFound, ERROR_PATH_NOT_FOUND));
static_assert(Same(win::kErrorAccessDenied, ERROR_ACCESS_DENIED));
static_assert(Same(win::kErrorInvalidHandle, ERROR_INVALID_HANDLE));
static_assert(Same(win::kErrorNotEnoughMemory, ERROR_NOT_ENOUGH_MEMORY));
static_assert(Same(win::kErrorBadFormat, ERROR_BAD_FORMAT));
static_assert(Same(win::kErrorNotSameDevice, ERROR_NOT_SAME_DEVICE));
static_assert(Same(win::kErrorNoMoreFiles, ERROR_NO_MORE_FILES));
static_assert(Same(win::kErrorSharingViolation, ERROR_SHARING_VIOLATION));
static_assert(Same(win::kErrorHandleEof, ERROR_HANDLE_EOF));
static_assert(Same(win::kErrorNotSupported, ERROR_NOT_SUPPORTED));
static_assert(Same(win::kErrorFileExists, ERROR_FILE_EXISTS));
static_assert(Same(win::kErrorInvalidParameter, ERROR_INVALID_PARAMETER));
static_assert(Same(win::kErrorDiskFull, ERROR_DISK_FULL));
static_assert(Same(win::kErrorInvalidName, ERROR_INVALID_NAME));
static_assert(Same(win::kErrorModNotFound, ERROR_MOD_NOT_FOUND));
static_assert(Same(win::kErrorProcNotFound, ERROR_PROC_NOT_FOUND));
static_assert(Same(win::kErrorDirNotEmpty, ERROR_DIR_NOT_EMPTY));
static_assert(Same(win::kErrorAlreadyExists, ERROR_ALREADY_EXISTS));
static_assert(Same(win::kErrorBadExeFormat, ERROR_BAD_EXE_FORMAT));
static_assert(Same(win::kErrorMoreData, ERROR_MORE_DATA));
static_assert(Same(win::kErrorNoMoreItems, ERROR_NO_MORE_ITEMS));
static_assert(Same(win::kErrorDirectory, ERROR_DIRECTORY));
static_assert(Same(win::kErrorKeyDeleted, ERROR_KEY_DELETED));
static_assert(Same(win::kErrorRegistryCorrupt, ERROR_REGISTRY_CORRUPT));
static_assert(Same(win::kErrorRegistryIoFailed, ERROR_REGISTRY_IO_FAILED));
static_assert(Same(win::kErrorNoAssociation, ERROR_NO_ASSOCIATION));
static_assert(Same(win::kErrorMessageSyncOnly, ERROR_MESSAGE_SYNC_ONLY));
static_assert(Same(win::kErrorBadDevice, ERROR_BAD_DEVICE));
static_assert(Same(drive::kUnknown, DRIVE_UNKNOWN));
static_assert(Same(drive::kNoRootDir, DRIVE_NO_ROOT_DIR));
static_assert(Same(drive::kRemovable, DRIVE_REMOVABLE));
static_assert(Same(drive::kFixed, DRIVE_FIXED));
static_assert(Same(drive::kRemote, DRIVE_REMOTE));
static_assert(Same(drive::kCdRom, DRIVE_CDROM));
static_assert(Same(drive::kRamDisk, DRIVE_RAMDISK));
static_assert(Same(win::kErrorCancelled, ERROR_CANCELLED));
static_assert(Same(win::kErrorInvalidWindowHandle, ERROR_INVALID_WINDOW_HANDLE));
static_assert(Same(win::kErrorTimeout, ERROR_TIMEOUT));
static_assert(Same(win::kErrorNotEnoughQuota, ERROR_NOT_ENOUGH_QUOTA));
static_assert(Same(win::kErrorNotConnected, ERROR_NOT_CONNECTED));
static_assert(Same(win::kStillActive, STILL_ACTIVE));
static_assert(Same(win::kSwHide, SW_HIDE));
static_assert(Same(win::kSwShowNormal, SW_SHOWNORMAL));
static_assert(Same(win::kSwShow, SW_SHOW));

// HRESULTs.
static_assert(SameHr(hr::kSOk, S_OK));
static_assert(SameHr(hr::kSFalse, S_FALSE));
static_assert(SameHr(hr::kEFail, E_FAIL));
static_assert(SameHr(hr::kEInvalidArg, E_INVALIDARG));
static_assert(SameHr(hr::kEAccessDenied, E_ACCESSDENIED));
static_assert(SameHr(hr::kEPointer, E_POINTER));
static_assert(SameHr(hr::kCoEClassString, CO_E_CLASSSTRING));
static_assert(SameHr(hr::kMkEUnavailable, MK_E_UNAVAILABLE));
static_assert(SameHr(hr::kRegDbEClassNotReg, REGDB_E_CLASSNOTREG));
static_assert(SameHr(hr::kClassENotAvailable, CLASS_E_CLASSNOTAVAILABLE));
static_assert(SameHr(hr::kCoEServerExecFailure, CO_E_SERVER_EXEC_FAILURE));
static_assert(SameHr(hr::kDispEUnknownName, DISP_E_UNKNOWNNAME));
static_assert(SameHr(hr::kDispETypeMismatch, DISP_E_TYPEMISMATCH));
static_assert(SameHr(hr::kDispEBadParamCount, DISP_E_BADPARAMCOUNT));
static_assert(SameHr(hr::kDispEBadIndex, DISP_E_BADINDEX));
static_assert(SameHr(hr::kDispEMemberNotFound, DISP_E_MEMBERNOTFOUND));
static_assert(SameHr(hr::FromWin32(win::kErrorAccessDenied), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)));

// Files.
static_assert(Same(fa::kReadOnly, FILE_ATTRIBUTE_READONLY));
static_assert(Same(fa::kHidden, FILE_ATTRIBUTE_HIDDEN));
static_assert(Same(fa::kSystem, FILE_ATTRIBUTE_SYSTEM));
static_assert(Same(fa::kDirectory, FILE_ATTRIBUTE_DIRECTORY));
static_assert(Same(fa::kArchive, FILE_ATTRIBUTE_ARCHIVE));
static_assert(Same(fa::kNormal, FILE_ATTRIBUTE_NORMAL));
static_assert(Same(fa::kReparsePoint, FILE_ATTRIBUTE_REPARSE_POINT));
static_assert(Same(fa::kInvalid, INVALID_FILE_ATTRIBUTES));
static_assert(Same(access::kGenericRead, GENERIC_READ));
static_assert(Same(access::kGenericWrite, GENERIC_WRITE));
static_assert(Same(access::kGenericAll, GENERIC_ALL));
static_assert(Same(share::kRead, FILE_SHARE_READ));
static_assert(Same(share::kWrite, FILE_SHARE_WRITE));
static_assert(Same(share::kDelete, FILE_SHARE_DELETE));
static_assert(Same(disposition::kCreateNew, CREATE_NEW));
static_assert(Same(disposition::kCreateAlways, CREATE_ALWAYS));
static_assert(Same(disposition::kOpenExisting, OPEN_EXISTING));
static_assert(Same(disposition::kOpenAlways, OPEN_ALWAYS));
static_assert(Same(disposition::kTruncateExisting, TRUNCATE_EXISTING));
static_assert(Same(movefile::kReplaceExisting, MOVEFILE_REPLACE_EXISTING));
static_assert(Same(movefile::kCopyAllowed, MOVEFILE_COPY_ALLOWED));
static_assert(Same(kSecurityWorldRid, SECURITY_WORLD_RID));
static_assert(Same(ace::kGrantAccess, GRANT_ACCESS));
static_assert(Same(ace::kSetAccess, SET_ACCESS));
static_assert(Same(ace::kDenyAccess, DENY_ACCESS));
static_assert(Same(ace::kRevokeAccess, REVOKE_ACCESS));
static_assert(Same(ace::kObjectInherit, OBJECT_INHERIT_ACE));
static_assert(Same(ace::kContainerInherit, CONTAINER_INHERIT_ACE));
static_assert(Same(ace::kSubContainersAndObjectsInherit, SUB_CONTAINERS_AND_OBJECTS_INHERIT));
static_assert(Same(ace::kTrusteeIsSid, TRUSTEE_IS_SID));
static_assert(Same(ace::kTrusteeIsUnknown, TRUSTEE_IS_UNKNOWN));
static_assert(Same(ace::kFileAllAccess, FILE_ALL_ACCESS));
static_assert(Same(ace::kFileGenericRead, FILE_GENERIC_READ));
static_assert(Same(ace::kFileGenericWrite, FILE_GENERIC_WRITE));
static_assert(Same(ace::kFileGenericExecute, FILE_GENERIC_EXECUTE));
static_assert(Same(kSeFileObject, SE_FILE_OBJECT));
static_assert(Same(kDaclSecurityInformation, DACL_SECURITY_INFORMATION));
static_assert(Same(kFileTimeUnixEpochSeconds * 10000000, 116444736000000000LL));

// Registry.
static_assert(Same(reg::kKeyQueryValue, KEY_QUERY_VALUE));
static_assert(Same(reg::kKeySetValue, KEY_SET_VALUE));
static_assert(Same(reg::kKeyCreateSubKey, KEY_CREATE_SUB_KEY));
static_assert(Same(reg::kKeyEnumerateSubKeys, KEY_ENUMERATE_SUB_KEYS));
static_assert(Same(reg::kKeyWow64_64Key, KEY_WOW64_64KEY));
static_assert(Same(reg::kKeyWow64_32Key, KEY_WOW64_32KEY));
static_assert(Same(reg::kKeyRead, KEY_READ));
static_assert(Same(reg::kKeyWrite, KEY_WRITE));
static_assert(Same(reg::kKeyAllAccess, KEY_ALL_ACCESS));
static_assert(Same(reg::kRegNone, REG_NONE));
static_assert(Same(reg::kRegSz, REG_SZ));
static_assert(Same(reg::kRegExpandSz, REG_EXPAND_SZ));
static_assert(Same(reg::kRegBinary, REG_BINARY));
static_assert(Same(reg::kRegDword, REG_DWORD));
static_assert(Same(reg::kRegDwordBigEndian, REG_DWORD_BIG_ENDIAN));
static_assert(Same(reg::kRegMultiSz, REG_MULTI_SZ));
static_assert(Same(reg::kRegQword, REG_QWORD));
// The predefined keys are pointer casts in the SDK; their values are
// (HKEY)(ULONG_PTR)(LONG)0x8000000n, sign-extended on 64-bit Windows.
static_assert(reg::kHKeyClassesRoot == static_cast<reg::HKey>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))));
static_assert(reg::kHKeyCurrentUser == static_cast<reg::HKey>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))));
static_assert(reg::kHKeyLocalMachine == static_cast<reg::HKey>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002))));
static_assert(sizeof(reg::HKey) == sizeof(HKEY));

// Shell.
static_assert(Same(see::kMaskNoCloseProcess, SEE_MASK_NOCLOSEPROCESS));
static_assert(Same(see::kMaskFlagNoUi, SEE_MASK_FLAG_NO_UI));
static_assert(Same(see::kMaskNoAsync, SEE_MASK_NOASYNC));
static_assert(Same(se::kErrFnf, SE_ERR_FNF));
static_assert(Same(se::kErrPnf, SE_ERR_PNF));
static_assert(Same(se::kErrAccessDenied, SE_ERR_ACCESSDENIED));
static_assert(Same(se::kErrOom, SE_ERR_OOM));
static_assert(Same(se::kErrBadFormat, ERROR_BAD_FORMAT));
static_assert(Same(se::kErrNoAssoc, SE_ERR_NOASSOC));
static_assert(Same(fo::kMove, FO_MOVE));
static_assert(Same(fo::kCopy, FO_COPY));
static_assert(Same(fo::kDelete, FO_DELETE));
static_assert(Same(fo::kRename, FO_RENAME));
static_assert(Same(fof::kMultiDestFiles, FOF_MULTIDESTFILES));
static_assert(Same(fof::kSilent, FOF_SILENT));
static_assert(Same(fof::kRenameOnCollision, FOF_RENAMEONCOLLISION));
static_assert(Same(fof::kNoConfirmation, FOF_NOCONFIRMATION));
static_assert(Same(fof::kWantMappingHandle, FOF_WANTMAPPINGHANDLE));
static_assert(Same(fof::kAllowUndo, FOF_ALLOWUNDO));
static_assert(Same(fof::kFilesOnly, FOF_FILESONLY));
static_assert(Same(fof::kSimpleProgress, FOF_SIMPLEPROGRESS));
static_assert(Same(fof::kNoConfirmMkDir, FOF_NOCONFIRMMKDIR));
static_assert(Same(fof::kNoErrorUi, FOF_NOERRORUI));
static_assert(Same(fof::kNoCopySecurityAttribs, FOF_NOCOPYSECURITYATTRIBS));
static_assert(Same(fof::kNoRecursion, FOF_NORECURSION));
static_assert(Same(slgp::kShortPath, SLGP_SHORTPATH));
static_assert(Same(slgp::kUncPriority, SLGP_UNCPRIORITY));
static_assert(Same(slgp::kRawPath, SLGP_RAWPATH));
static_assert(Same(csidl::kPersonal, CSIDL_PERSONAL));
static_assert(Same(csidl::kAppData, CSIDL_APPDATA));
static_assert(Same(csidl::kLocalAppData, CSIDL_LOCAL_APPDATA));
static_assert(Same(csidl::kCommonAppData, CSIDL_COMMON_APPDATA));
static_assert(Same(csidl::kWindows, CSIDL_WINDOWS));
static_assert(Same(csidl::kSystem, CSIDL_SYSTEM));
static_assert(Same(csidl::kProgramFiles, CSIDL_PROGRAM_FILES));
static_assert(Same(csidl::kProgramFilesX86, CSIDL_PROGRAM_FILESX86));
static_assert(Same(csidl::kCommonDocuments, CSIDL_COMMON_DOCUMENTS));
static_assert(Same(csidl::kDesktop, CSIDL_DESKTOPDIRECTORY));
static_assert(Same(csidl::kFlagCreate, CSIDL_FLAG_CREATE));

// Windows and message boxes.
static_assert(Same(wm::kNull, WM_NULL));
static_assert(Same(wm::kDestroy, WM_DESTROY));
static_assert(Same(wm::kClose, WM_CLOSE));
static_assert(Same(wm::kQuit, WM_QUIT));
static_assert(Same(wm::kCopyData, WM_COPYDATA));
static_assert(Same(wm::kUser, WM_USER));
static_assert(Same(wm::kTimer, WM_TIMER));
static_assert(Same(smto::kNormal, SMTO_NORMAL));
static_assert(Same(smto::kBlock, SMTO_BLOCK));
static_assert(Same(smto::kAbortIfHung, SMTO_ABORTIFHUNG));
static_assert(Same(smto::kNoTimeoutIfNotHung, SMTO_NOTIMEOUTIFNOTHUNG));
static_assert(Same(smto::kErrorOnExit, SMTO_ERRORONEXIT));
static_assert(Same(pm::kNoRemove, PM_NOREMOVE));
static_assert(Same(pm::kRemove, PM_REMOVE));
static_assert(Same(mb::kOk, MB_OK));
static_assert(Same(mb::kOkCancel, MB_OKCANCEL));
static_assert(Same(mb::kAbortRetryIgnore, MB_ABORTRETRYIGNORE));
static_assert(Same(mb::kYesNoCancel, MB_YESNOCANCEL));
static_assert(Same(mb::kYesNo, MB_YESNO));
static_assert(Same(mb::kRetryCancel, MB_RETRYCANCEL));
static_assert(Same(mb::kTypeMask, MB_TYPEMASK));
static_assert(Same(mb::kIconError, MB_ICONERROR));
static_assert(Same(mb::kIconQuestion, MB_ICONQUESTION));
static_assert(Same(mb::kIconWarning, MB_ICONWARNING));
static_assert(Same(mb::kIconInformation, MB_ICONINFORMATION));
static_assert(Same(id::kOk, IDOK));
static_assert(Same(id::kCancel, IDCANCEL));
static_assert(Same(id::kAbort, IDABORT));
static_assert(Same(id::kRetry, IDRETRY));
static_assert(Same(id::kIgnore, IDIGNORE));
static_assert(Same(id::kYes, IDYES));
static_assert(Same(id::kNo, IDNO));
// Kernel objects.
static_assert(Same(win::kErrorNotOwner, ERROR_NOT_OWNER));
static_assert(Same(win::kErrorMappedAlignment, ERROR_MAPPED_ALIGNMENT));
static_assert(Same(win::kErrorFilenameExcedRange, ERROR_FILENAME_EXCED_RANGE));
static_assert(Same(kInfinite, INFINITE));
static_assert(Same(kWaitObject0, WAIT_OBJECT_0));
static_assert(Same(kWaitAbandoned, WAIT_ABANDONED));
static_assert(Same(kWaitTimeout, WAIT_TIMEOUT));
static_assert(Same(kWaitFailed, WAIT_FAILED));
static_assert(Same(rights::kSynchronize, SYNCHRONIZE));
static_assert(Same(rights::kMutexModifyState, MUTEX_MODIFY_STATE));
static_assert(Same(rights::kMutexAllAccess, MUTEX_ALL_ACCESS));
static_assert(Same(rights::kEventModifyState, EVENT_MODIFY_STATE));
static_assert(Same(rights::kEventAllAccess, EVENT_ALL_ACCESS));
static_assert(Same(rights::kFileMapCopy, FILE_MAP_COPY));
static_assert(Same(rights::kFileMapWrite, FILE_MAP_WRITE));
static_assert(Same(rights::kFileMapRead, FILE_MAP_READ));
static_assert(Same(rights::kFileMapAllAccess, FILE_MAP_ALL_ACCESS));
static_assert(Same(page::kReadOnly, PAGE_READONLY));
static_assert(Same(page::kReadWrite, PAGE_READWRITE));
static_assert(Same(kSecurityDescriptorRevision, SECURITY_DESCRIPTOR_REVISION));

// Forms and controls.
static_assert(Same(ws::kPopup, WS_POPUP));
static_assert(Same(ws::kChild, WS_CHILD));
static_assert(Same(ws::kVisible, WS_VISIBLE));
static_assert(Same(ws::kDisabled, WS_DISABLED));
static_assert(Same(ws::kCaption, WS_CAPTION));
static_assert(Same(ws::kBorder, WS_BORDER));
static_assert(Same(ws::kDlgFrame, WS_DLGFRAME));
static_assert(Same(ws::kSysMenu, WS_SYSMENU));
static_assert(Same(ws::kTabStop, WS_TABSTOP));
static_assert(Same(ws_ex::kDlgModalFrame, WS_EX_DLGMODALFRAME));
static_assert(Same(ws_ex::kTopmost, WS_EX_TOPMOST));
static_assert(Same(ws_ex::kControlParent, WS_EX_CONTROLPARENT));
static_assert(Same(ss::kLeft, SS_LEFT));
static_assert(Same(ss::kCenter, SS_CENTER));
static_assert(Same(ss::kNoPrefix, SS_NOPREFIX));
static_assert(Same(bs::kPushButton, BS_PUSHBUTTON));
static_assert(Same(bs::kDefPushButton, BS_DEFPUSHBUTTON));
static_assert(Same(bs::kAutoCheckBox, BS_AUTOCHECKBOX));
static_assert(Same(bs::kTypeMask, BS_TYPEMASK));
static_assert(Same(bs::kFlat, BS_FLAT));
static_assert(Same(wm::kSetFont, WM_SETFONT));
static_assert(Same(wm::kKeyDown, WM_KEYDOWN));
static_assert(Same(wm::kKeyUp, WM_KEYUP));
static_assert(Same(wm::kChar, WM_CHAR));
static_assert(Same(wm::kCommand, WM_COMMAND));
static_assert(Same(wm::kMouseMove, WM_MOUSEMOVE));
static_assert(Same(wm::kLButtonDown, WM_LBUTTONDOWN));
static_assert(Same(wm::kLButtonUp, WM_LBUTTONUP));
static_assert(Same(bm::kGetCheck, BM_GETCHECK));
static_assert(Same(bm::kSetCheck, BM_SETCHECK));
static_assert(Same(bm::kClick, BM_CLICK));
static_assert(Same(bn::kClicked, BN_CLICKED));
static_assert(Same(bst::kUnchecked, BST_UNCHECKED));
static_assert(Same(bst::kChecked, BST_CHECKED));
static_assert(Same(vk::kBack, VK_BACK));
static_assert(Same(vk::kTab, VK_TAB));
static_assert(Same(vk::kReturn, VK_RETURN));
static_assert(Same(vk::kShift, VK_SHIFT));
static_assert(Same(vk::kControl, VK_CONTROL));
static_assert(Same(vk::kMenu, VK_MENU));
static_assert(Same(vk::kEscape, VK_ESCAPE));
static_assert(Same(vk::kSpace, VK_SPACE));
static_assert(Same(swp::kNoSize, SWP_NOSIZE));
static_assert(Same(swp::kNoMove, SWP_NOMOVE));
static_assert(Same(swp::kNoZOrder, SWP_NOZORDER));
static_assert(Same(swp::kNoActivate, SWP_NOACTIVATE));
static_assert(Same(swp::kShowWindow, SWP_SHOWWINDOW));
static_assert(Same(swp::kHideWindow, SWP_HIDEWINDOW));
static_assert(Same(color::kWindow, COLOR_WINDOW));
static_assert(Same(color::kWindowText, COLOR_WINDOWTEXT));
static_assert(Same(color::kBtnFace, COLOR_BTNFACE));
static_assert(Same(color::kBtnShadow, COLOR_BTNSHADOW));
static_assert(Same(color::kBtnText, COLOR_BTNTEXT));
static_assert(Same(sm::kCxScreen, SM_CXSCREEN));
static_assert(Same(sm::kCyScreen, SM_CYSCREEN));
static_assert(Same(sm::kCyCaption, SM_CYCAPTION));
static_assert(Same(sm::kCxFixedFrame, SM_CXFIXEDFRAME));
static_assert(Same(sm::kCyFixedFrame, SM_CYFIXEDFRAME));
static_assert(Same(dt::kLeft, DT_LEFT));
static_assert(Same(dt::kCenter, DT_CENTER));
static_assert(Same(dt::kSingleLine, DT_SINGLELINE));
static_assert(Same(dt::kWordBreak, DT_WORDBREAK));
static_assert(Same(dt::kNoPrefix, DT_NOPREFIX));
static_assert(Same(Rgb(239, 243, 243), RGB(239, 243, 243)));
static_assert(Same(mr::kOk, IDOK) && Same(mr::kCancel, IDCANCEL) && Same(mr::kYes, IDYES) && Same(mr::kNo, IDNO));
static_assert(Same(mr::kClose, IDCLOSE) && Same(mr::kHelp, IDHELP) && Same(mr::kTryAgain, IDTRYAGAIN) &&
              Same(mr::kContinue, IDCONTINUE));
static_assert(sizeof(WParam) == sizeof(WPARAM) && sizeof(LParam) == sizeof(LPARAM));

}  // namespace
}  // namespace qb::platform
