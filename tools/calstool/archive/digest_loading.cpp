#include "archive/digest_loading.h"

#include <chrono>
#include <system_error>

namespace calstool {

// A digest started once fetches what every later one uses.
DigestLoading::DigestLoading(DigestKind kind)
    : task_([kind] { FileDigest warm(kind); }), loaded_(task_.get_future().share()) {
  try {
    thread_.emplace([this] { task_(); });
  } catch (const std::system_error &) {
    task_();
  }
}

bool DigestLoading::ended() const {
  return loaded_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void DigestLoading::Wait() const { loaded_.get(); }

} // namespace calstool
