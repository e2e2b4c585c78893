// Message boxes without a display: the caption and the message are written
// to standard error and the call returns at once, so that no caller waits
// for a user who is not there.
#include "internal.h"

#include "message_box_observer.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex observer_mutex;
MessageBoxObserver observer = nullptr;
void *observer_context = nullptr;

} // namespace

void SetMessageBoxObserver(MessageBoxObserver new_observer, void *context) {
  std::lock_guard<std::mutex> lock(observer_mutex);
  observer = new_observer;
  observer_context = context;
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const char *shown_text = text != nullptr ? text : "";
  const char *shown_caption = caption != nullptr ? caption : "Error";
  {
    std::lock_guard<std::mutex> lock(observer_mutex);
    if (observer != nullptr)
      observer(observer_context, shown_text, shown_caption, type);
  }
  std::fprintf(stderr, "[%s]\n%s\n", shown_caption, shown_text);
  std::fflush(stderr);
  return IDOK;
}
