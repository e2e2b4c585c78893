#include "formats/jpeg_decoder.h"

#include <climits>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace calstool {

namespace {

// A progressive image is read scan by scan, each over the whole image: a
// few bytes a scan could otherwise make decoding take minutes. Encoders
// write about ten.
constexpr int kMaxScans = 100;

} // namespace

// libjpeg's state and the handlers it calls; they run inside libjpeg, so
// they hold what they find in fixed arrays and leave by a long jump: a
// warning of damage too, since libjpeg would otherwise decode the rest of
// the scan as zeros, through as much memory as the image claims.
struct JpegDecoder::State {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  bool created = false;
  bool damaged = false;
  bool over_budget = false;
  long max_memory = 0;
  char problem[JMSG_LENGTH_MAX] = {};
  const uint8_t *data = nullptr;
  std::size_t size = 0;

  static State &Of(j_common_ptr info) { return *static_cast<State *>(info->client_data); }

  void Keep(j_common_ptr info) {
    if (problem[0] == 0)
      info->err->format_message(info, problem);
  }

  [[noreturn]] static void OnError(j_common_ptr info) {
    State &state = Of(info);
    state.Keep(info);
    state.damaged = true;
    // Without backing store, libjpeg fails so when what it would hold
    // whole is over max_memory_to_use.
    state.over_budget = info->err->msg_code == JERR_NO_BACKING_STORE;
    std::longjmp(state.jump, 1);
  }

  // Level -1 is a warning; the others are traces, which are dropped. A
  // warning about a header mark the decoder does not need passes; any
  // other says the data is corrupt or cut short.
  static void OnMessage(j_common_ptr info, int level) {
    if (level >= 0)
      return;
    int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM)
      return;
    State &state = Of(info);
    state.Keep(info);
    state.damaged = true;
    std::longjmp(state.jump, 1);
  }

  static void OnOutput(j_common_ptr) {}

  static void OnProgress(j_common_ptr info) {
    auto decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxScans)
      return;
    State &state = Of(info);
    std::snprintf(state.problem, sizeof state.problem, "more than %d scans", kMaxScans);
    state.damaged = true;
    std::longjmp(state.jump, 1);
  }

  // The guarded calls: each returns false when libjpeg failed inside it.
  // They hold nothing that a long jump out of them would leak.
  static bool GuardedStart(State *state) {
    if (setjmp(state->jump))
      return false;
    jpeg_create_decompress(&state->info);
    state->created = true;
    state->info.mem->max_memory_to_use = state->max_memory;
    state->info.progress = &state->progress;
    jpeg_mem_src(&state->info, state->data, static_cast<unsigned long>(state->size));
    jpeg_read_header(&state->info, TRUE);
    jpeg_start_decompress(&state->info);
    return true;
  }

  static bool GuardedReadRow(State *state, JSAMPROW row) {
    if (setjmp(state->jump))
      return false;
    return jpeg_read_scanlines(&state->info, &row, 1) == 1;
  }
};

JpegDecoder::JpegDecoder(const uint8_t *data, std::size_t size, long max_memory)
    : state_(new State) {
  state_->data = data;
  state_->size = size;
  state_->max_memory = max_memory;
}

JpegDecoder::~JpegDecoder() {
  if (state_->created)
    jpeg_destroy_decompress(&state_->info);
}

bool JpegDecoder::Failed() {
  problem_ = state_->problem;
  return false;
}

bool JpegDecoder::Start() {
  State &state = *state_;
  if (state.size > ULONG_MAX) { // libjpeg takes the size as an unsigned long
    std::snprintf(state.problem, sizeof state.problem, "too large for the JPEG decoder");
    return Failed();
  }
  state.info.err = jpeg_std_error(&state.errors);
  state.errors.error_exit = &State::OnError;
  state.errors.emit_message = &State::OnMessage;
  state.errors.output_message = &State::OnOutput;
  state.info.client_data = &state;
  state.progress.progress_monitor = &State::OnProgress;
  if (!State::GuardedStart(&state))
    return Failed();
  return true;
}

uint32_t JpegDecoder::width() const { return state_->info.output_width; }
uint32_t JpegDecoder::height() const { return state_->info.output_height; }
int JpegDecoder::components() const { return state_->info.output_components; }
bool JpegDecoder::over_budget() const { return state_->over_budget; }

bool JpegDecoder::ReadRow(uint8_t *samples) {
  State &state = *state_;
  if (state.info.output_scanline >= state.info.output_height) {
    std::snprintf(state.problem, sizeof state.problem, "read past the last row");
    state.damaged = true;
  }
  if (state.damaged || !State::GuardedReadRow(&state, samples))
    return Failed();
  return true;
}

} // namespace calstool
