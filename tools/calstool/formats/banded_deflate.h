// A zlib stream (RFC 1950) made of bands deflated on several threads at
// once: each band is deflated on its own, and all but the last end on a
// byte boundary (a sync flush), so that they join into one stream; their
// Adler-32 sums are combined into the stream's. The stream's bytes do not
// depend on the number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace calstool {

class BandedDeflate {
public:
  // Receives the stream's bytes in order, from the thread that calls Write
  // and Finish.
  using Sink = std::function<void(const uint8_t *bytes, std::size_t size)>;

  // threads: at most this many deflate at once (1: on the caller's thread).
  // Failures are ToolError about subject.
  BandedDeflate(Sink sink, unsigned threads, int level, std::string subject,
                std::size_t band_bytes = kBandBytes);
  ~BandedDeflate();
  BandedDeflate(const BandedDeflate &) = delete;
  BandedDeflate &operator=(const BandedDeflate &) = delete;

  void Write(const uint8_t *bytes, std::size_t size);
  // Ends the stream; nothing is written after it.
  void Finish();

  // Enough for a band's deflate to outweigh handing it to a thread.
  static constexpr std::size_t kBandBytes = 64 * 1024;

private:
  struct Band {
    std::vector<uint8_t> input;      // freed once deflated
    std::size_t input_size = 0;
    bool last = false;
    std::vector<uint8_t> output;
    uLong adler = 0;
    bool done = false;
    std::exception_ptr failure;
  };

  class DeflateStream;

  void Submit(bool last);
  void WriteDoneBands(std::size_t keep_in_flight);
  void Work();
  void DeflateBand(z_stream &stream, Band &band) const;
  void Emit(const uint8_t *bytes, std::size_t size);

  Sink sink_;
  unsigned threads_;
  int level_;
  std::string subject_;
  std::size_t band_bytes_;
  bool header_written_ = false;
  uLong adler_;
  std::unique_ptr<DeflateStream> own_stream_; // one thread: the caller's
  // The band being filled, and the bands handed over, in order, until
  // their output is written.
  std::vector<uint8_t> filling_;
  std::deque<std::unique_ptr<Band>> in_flight_;
  std::deque<Band *> waiting_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable band_done_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

} // namespace calstool
