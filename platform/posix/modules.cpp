// Modules over the dynamic loader. A bare name "X" or "X.DLL" is the shared
// object "libx.so", looked for beside the module that contains this layer,
// then in the private folder below that module's directory (the build's
// RUZ_PRIVATE_MODULE_DIR), then on the loader's default path; the current
// directory is never searched.
#include "internal.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

std::atomic<UINT> error_mode{0};

bool IsBareName(const std::string &name) { return name.find('/') == std::string::npos; }

// "VEZAVORU.DLL" and "vezavoru" both become "libvezavoru.so".
std::string SharedObjectName(std::string name) {
  std::size_t length = name.size();
  if (length > 4 && name[length - 4] == '.') {
    std::string ending = name.substr(length - 3);
    for (char &c : ending)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == "dll")
      name.resize(length - 4);
  }
  for (char &c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + name + ".so";
}

// The directory of the module this layer is linked into, with its slash.
std::string OwnDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&OwnDirectory), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  std::string path = info.dli_fname;
  // The main program may be named as it was started, relative to a
  // directory that is no longer current.
  if (path.empty() || path[0] != '/') {
    char own[4096];
    ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
    if (length <= 0)
      return std::string();
    path.assign(own, static_cast<std::size_t>(length));
  }
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder, below the directory of the module that asks, that holds the
// modules an installed tree keeps to itself (the WinINet layer), so that no
// other package's library of the same name is taken for them. A build tree
// keeps every module beside the programs instead.
constexpr char kPrivateFolder[] = RUZ_PRIVATE_MODULE_DIR "/";

// Opens name with the given loader flags: beside this module first, then in
// its private folder, then on the default path. Returns null when none has
// it.
void *OpenModule(const std::string &name, int flags) {
  if (!IsBareName(name))
    return dlopen(name.c_str(), flags);
  std::string file = SharedObjectName(name);
  std::string beside = OwnDirectory();
  if (!beside.empty()) {
    for (const std::string &path : {beside + file, beside + kPrivateFolder + file}) {
      if (::access(path.c_str(), F_OK) == 0) {
        if (void *module = dlopen(path.c_str(), flags))
          return module;
      }
    }
  }
  return dlopen(file.c_str(), flags);
}

} // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR name) {
  std::string path;
  if (!posix_layer::Utf16ToUtf8(name, path))
    return nullptr;
  return posix_layer::OrOutOfMemory<HMODULE>(nullptr, [&]() -> HMODULE {
    void *module = path.empty() ? nullptr : OpenModule(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
      SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
  });
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (module == nullptr || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void *address = dlsym(module, name);
  if (address == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

// Finds an already loaded module without loading it and without keeping a
// reference, as the handle Windows returns is not counted either.
HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (name == nullptr)
    return dlopen(nullptr, RTLD_NOW);
  return posix_layer::OrOutOfMemory<HMODULE>(nullptr, [&]() -> HMODULE {
    void *module = *name == 0 ? nullptr : OpenModule(name, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    dlclose(module);
    return module;
  });
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  return posix_layer::OrOutOfMemory<DWORD>(0, [&]() -> DWORD {
    std::string path;
    struct link_map *map = nullptr;
    if (module != nullptr && dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
        map->l_name != nullptr && map->l_name[0] != 0) {
      path = map->l_name;
    } else {
      char own[4096];
      ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
      if (length <= 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      path.assign(own, static_cast<std::size_t>(length));
    }
    if (buffer == nullptr || size == 0) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    if (path.size() >= size) {
      std::memcpy(buffer, path.data(), size - 1);
      buffer[size - 1] = 0;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  });
}

UINT WINAPI SetErrorMode(UINT mode) { return error_mode.exchange(mode); }
