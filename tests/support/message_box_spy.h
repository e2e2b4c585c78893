// Records the message boxes that this program's platform layer shows, so
// that a test can compare their texts:
//   test_support::MessageBoxSpy spy;
//   if (const char *why = test_support::BoxTextsUnobservable()) GTEST_SKIP() << why;
//   ... spy.boxes() ...
// Only the boxes of code linked into the test program itself are seen.
#pragma once

#include "message_box_observer.h"
#include "wine.h"

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

struct ShownBox {
  std::string text;
  std::string caption;
  UINT type;
};

class MessageBoxSpy {
public:
  MessageBoxSpy() {
#ifndef _WIN32
    SetMessageBoxObserver(&Record, this);
#endif
  }
  ~MessageBoxSpy() {
#ifndef _WIN32
    SetMessageBoxObserver(nullptr, nullptr);
#endif
  }
  MessageBoxSpy(const MessageBoxSpy &) = delete;
  MessageBoxSpy &operator=(const MessageBoxSpy &) = delete;

  std::vector<ShownBox> boxes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
  }

private:
  static void Record(void *context, const char *text, const char *caption, UINT type) {
    auto *spy = static_cast<MessageBoxSpy *>(context);
    std::lock_guard<std::mutex> lock(spy->mutex_);
    spy->boxes_.push_back({text, caption, type});
  }

  mutable std::mutex mutex_;
  std::vector<ShownBox> boxes_;
};

// Null when the texts of boxes can be observed here, else the reason.
inline const char *BoxTextsUnobservable() {
  if (kMessageBoxObservable)
    return nullptr;
  return RunningUnderWine()
             ? "Wine's MessageBoxA returns at once without a display; its texts cannot be seen"
             : "the system's MessageBoxA cannot be observed";
}

} // namespace test_support
