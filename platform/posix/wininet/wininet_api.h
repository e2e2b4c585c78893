// The WinINet calls that the URL streams use, for POSIX systems, as the
// module libwininet.so (a program asks for it by the name "WININET"). The
// signatures, handles, flags and results are WinINet's; the transfers are
// made with libcurl.
//
// What a caller can rely on:
// - InternetOpenW makes a root handle. With INTERNET_FLAG_OFFLINE every URL
//   opened through it is served from the cache only; otherwise URLs are
//   fetched from their servers. Access type 0 uses the environment's proxy
//   settings (http_proxy, https_proxy, no_proxy), 1 connects directly, 3 uses
//   the proxy and bypass list given.
// - InternetOpenUrlW on an online root handle transfers the whole resource
//   before it returns and keeps it in the cache, under the URL asked for and,
//   after redirects, under the URL that served it. Only http:, https: and
//   ftp: are followed, also across redirects, and a redirect from https: to
//   http: is refused. An HTTP status of 400 or more fails the open. TLS
//   certificates and host names are verified. Additional headers and the
//   flags other than INTERNET_FLAG_OFFLINE are accepted and ignored.
// - Transfers are bounded. A server not reached within the connect timeout,
//   or a transfer that moves less than 1024 bytes a second for the stall
//   timeout, fails the open with ERROR_INTERNET_TIMEOUT. A resource larger
//   than the largest allowed fails it with ERROR_FILE_TOO_LARGE, before its
//   body when its announced length says so, else when the bytes pass the
//   limit. A connection that closes before the announced end fails it with
//   ERROR_INTERNET_CONNECTION_RESET. Each is 30 s and 2^31 - 1 bytes unless
//   the environment says otherwise (transfer_limits.h names the variables).
//   Without a temporary file to hold the body ($TMPDIR, or /tmp), the open
//   fails with ERROR_DISK_FULL or ERROR_CANNOT_MAKE.
// - The body goes to a temporary file without a name as it comes, never
//   into memory: the memory a transfer takes does not follow the size of the
//   resource or what its server claims. The cache holds such files for the
//   life of the process; no other process can open them, and the system
//   frees them when the process ends. When the cache holds more than
//   256 MiB, the oldest resources leave it first; the newest always stays.
// - InternetReadFile delivers the count asked for unless the end comes
//   first; at the end it succeeds with 0 bytes.
// - InternetSetFilePointer moves within the resource (methods 0, 1, 2); a
//   position before the start fails with INVALID_SET_FILE_POINTER, a position
//   past the end stops at the end.
// - InternetCombineUrlW resolves a reference against a base URL with
//   libcurl's URL parser. A reference that is an absolute URL stands alone;
//   with an empty base, a reference that is not one comes back unchanged.
//   The flags are ignored.
//
// Handles are checked: a handle that was never issued or is closed fails
// with ERROR_INVALID_HANDLE instead of touching freed memory. All calls are
// safe from several threads.
//
// The environment variable RUZIVOZ_WININET_CA_FILE, when set, names a file
// of PEM certificates that replaces the system's trusted authorities; tests
// use it to trust a certificate authority of their own.
#pragma once

#include "win32.h"

#include <cstdint>

typedef void *HINTERNET;
typedef uintptr_t DWORD_PTR;

// InternetOpenW access types.
#define INTERNET_OPEN_TYPE_PRECONFIG 0u
#define INTERNET_OPEN_TYPE_DIRECT 1u
#define INTERNET_OPEN_TYPE_PROXY 3u

// Flags of InternetOpenW and InternetOpenUrlW.
#define INTERNET_FLAG_OFFLINE 0x01000000u

// System error numbers that the opens report: no temporary file could be
// made to hold the resource; the resource is larger than the largest one
// fetched.
#ifndef ERROR_CANNOT_MAKE
#define ERROR_CANNOT_MAKE 82u
#endif
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223u
#endif

// WinINet's own error numbers (GetLastError), among those of the system.
#define ERROR_INTERNET_TIMEOUT 12002u
#define ERROR_INTERNET_INTERNAL_ERROR 12004u
#define ERROR_INTERNET_INVALID_URL 12005u
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006u
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007u
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018u
#define ERROR_INTERNET_ITEM_NOT_FOUND 12028u
#define ERROR_INTERNET_CANNOT_CONNECT 12029u
#define ERROR_INTERNET_CONNECTION_ABORTED 12030u
#define ERROR_INTERNET_CONNECTION_RESET 12031u
#define ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR 12040u
#define ERROR_INTERNET_INVALID_CA 12045u
#define ERROR_HTTP_REDIRECT_FAILED 12156u

#if defined(WININET_BUILDING)
#define WININET_API extern "C" __attribute__((visibility("default")))
#else
#define WININET_API extern "C"
#endif

WININET_API HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD access_type, LPCWSTR proxy,
                                           LPCWSTR proxy_bypass, DWORD flags);
WININET_API HINTERNET WINAPI InternetOpenUrlW(HINTERNET root, LPCWSTR url, LPCWSTR headers,
                                              DWORD headers_length, DWORD flags, DWORD_PTR context);
WININET_API BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD count,
                                         LPDWORD delivered);
// reserved must be null.
WININET_API DWORD WINAPI InternetSetFilePointer(HINTERNET file, LONG distance, LPVOID reserved,
                                                DWORD method, DWORD_PTR context);
WININET_API BOOL WINAPI InternetCloseHandle(HINTERNET handle);
WININET_API BOOL WINAPI InternetCombineUrlW(LPCWSTR base, LPCWSTR relative, LPWSTR buffer,
                                            LPDWORD length, DWORD flags);

// Not a WinINet call: the number of handles this module has issued and not
// yet closed, so that tests can see that every handle was closed.
WININET_API DWORD WINAPI WinInetLiveHandleCount();

// Not a WinINet call: why an online open failed, for a program that reads
// URLs through the driver. The driver answers every failed URL with one
// code, after its fallback to a local open has replaced the last error, so
// the program asks this module instead, on the thread that opened.
typedef struct WinInetFetchFailure {
  DWORD error;                   // the last error the open reported
  DWORD http_status;             // the last HTTP status received, 0 for none
  BOOL connected;                // whether a server was reached
  DWORD connect_timeout_seconds; // the limits the transfer ran under
  DWORD stall_timeout_seconds;
  DWORD min_bytes_per_second;
  uint64_t max_bytes;
} WinInetFetchFailure;

// Not a WinINet call: fills failure and returns TRUE when the last
// InternetOpenUrlW of the calling thread was an online one that failed, and
// forgets it; FALSE when that open succeeded or was served by the cache, or
// the failure was taken already.
WININET_API BOOL WINAPI WinInetTakeFetchFailure(WinInetFetchFailure *failure);
