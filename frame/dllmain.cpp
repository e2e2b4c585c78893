// The module entry routine: it counts the module's attachments to the
// process and does nothing else, so that loading stays cheap and safe. All
// process-wide state is filled on first use by its owner.
#include "dllmain.h"

#include <atomic>

namespace {
std::atomic<int32_t> attachments{0};
}

BOOL ModuleEntry(DWORD reason) {
  switch (reason) {
  case DLL_PROCESS_ATTACH:
    attachments.fetch_add(1);
    return TRUE;
  case DLL_PROCESS_DETACH: {
    int32_t count = attachments.load();
    while (count > 0 && !attachments.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? TRUE : FALSE;
  }
  default:
    return TRUE;
  }
}

int32_t ModuleAttachmentCount() { return attachments.load(); }
