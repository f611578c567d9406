#pragma once
// The published types, constants and entry-point signatures of the service manager
// ("advapi32") and of the network browser ("netapi32"). No module of the platform exports
// these entry points: code binds them by name through the module table and copes with their
// absence; tests register modules of their own under these names.

#include "platform/win/WinTypes.h"
#include "platform/win/Messages.h"

using LPCSTR = const char*;
using LPSTR = char*;

struct SC_HANDLE__ {};
using SC_HANDLE = SC_HANDLE__*;
using NET_API_STATUS = DWORD;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
constexpr DWORD SERVICE_WIN32 = 0x30;
constexpr DWORD SERVICE_STATE_ALL = 3;
constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SV_TYPE_WORKSTATION = 1;
constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFFu;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};

struct ENUM_SERVICE_STATUSA {
    LPSTR lpServiceName;
    LPSTR lpDisplayName;
    SERVICE_STATUS ServiceStatus;
};

struct SERVER_INFO_100 {
    DWORD sv100_platform_id;
    LPWSTR sv100_name;
};

using TOpenSCManagerA = SC_HANDLE (*)(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess);
using TCloseServiceHandle = BOOL (*)(SC_HANDLE hSCObject);
using TOpenServiceA = SC_HANDLE (*)(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess);
using TEnumServicesStatusA = BOOL (*)(SC_HANDLE hSCManager, DWORD dwServiceType, DWORD dwServiceState,
                                      ENUM_SERVICE_STATUSA* lpServices, DWORD cbBufSize, DWORD* pcbBytesNeeded,
                                      DWORD* lpServicesReturned, DWORD* lpResumeHandle);
using TQueryServiceStatus = BOOL (*)(SC_HANDLE hService, SERVICE_STATUS* lpServiceStatus);
using TStartServiceA = BOOL (*)(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors);
using TControlService = BOOL (*)(SC_HANDLE hService, DWORD dwControl, SERVICE_STATUS* lpServiceStatus);
using TNetServerEnum = NET_API_STATUS (*)(LPCWSTR servername, DWORD level, Byte** bufptr, DWORD prefmaxlen,
                                          DWORD* entriesread, DWORD* totalentries, DWORD servertype, LPCWSTR domain,
                                          DWORD* resume_handle);
using TNetApiBufferFree = NET_API_STATUS (*)(void* Buffer);
