#pragma once
// The Windows SDK for the Win32 backend. Backend sources include the SDK only
// through this header, never <windows.h> directly.
//
// The platform interfaces name their functions as Win32 does (CreateFile,
// MessageBox, ...), and the SDK makes those names macros for their A and W
// forms. This header undefines each macro that would rename an interface
// function, so a backend source defines qb::platform::CreateFile and calls the
// system through the explicit wide form (::CreateFileW). Include it first; an
// SDK header included after it would bring a macro back, so every SDK header a
// backend needs belongs in the list below.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>

#include <aclapi.h>
#include <objbase.h>
#include <oleauto.h>
#include <psapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>
#include <winnetwk.h>

// Interface names the SDK defines as A/W macros (scripts/check-windows-headers.sh
// fails when an interface header uses a name that is still a macro here).
#undef CopyFile
#undef CreateDirectory
#undef CreateEvent
#undef CreateFile
#undef CreateFileMapping
#undef CreateMutex
#undef DefWindowProc
#undef DeleteFile
#undef DispatchMessage
#undef EnumProcesses
#undef FindFirstFile
#undef FindFirstFileEx
#undef FindNextFile
#undef FindWindow
#undef FindWindowEx
#undef GetClassName
#undef GetComputerName
#undef GetDriveType
#undef GetFileAttributes
#undef GetFileAttributesEx
#undef GetMessage
#undef GetNamedSecurityInfo
#undef GetPrivateProfileString
#undef GetUserName
#undef GetWindowText
#undef LoadLibrary
#undef MessageBox
#undef MoveFile
#undef MoveFileEx
#undef OpenEvent
#undef OpenFileMapping
#undef OpenMutex
#undef PeekMessage
#undef PostMessage
#undef RemoveDirectory
#undef SendMessage
#undef SendMessageTimeout
#undef SetEntriesInAcl
#undef SetFileAttributes
#undef SetNamedSecurityInfo
#undef SetWindowText
#undef SHFileOperation
#undef ShellExecute
#undef ShellExecuteEx
#undef WNetGetConnection
#undef WritePrivateProfileString
