#include "formats/banded_deflate.h"

#include "driver/tool_error.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace calstool {

namespace {

constexpr int kRawWindowBits = -15; // no zlib header or trailer: written here
constexpr int kMemoryLevel = 8;

} // namespace

// A raw deflate stream, ended when it goes.
class BandedDeflate::DeflateStream {
public:
  DeflateStream(int level, const std::string &subject) {
    int status = deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                              Z_DEFAULT_STRATEGY);
    if (status == Z_MEM_ERROR)
      throw std::bad_alloc();
    if (status != Z_OK)
      throw ToolError(subject, "cannot start compressing the PNG");
  }
  ~DeflateStream() { deflateEnd(&stream_); }
  DeflateStream(const DeflateStream &) = delete;
  DeflateStream &operator=(const DeflateStream &) = delete;
  z_stream &get() { return stream_; }

private:
  z_stream stream_{};
};

namespace {

// The two bytes that open a zlib stream: deflate with a 32 KiB window,
// and the level class zlib itself would give (RFC 1950's FLEVEL).
void ZlibHeader(int level, uint8_t header[2]) {
  unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned cmf = 0x78;
  unsigned flg = level_class << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  header[0] = static_cast<uint8_t>(cmf);
  header[1] = static_cast<uint8_t>(flg);
}

} // namespace

BandedDeflate::BandedDeflate(Sink sink, unsigned threads, int level, std::string subject,
                             std::size_t band_bytes)
    : sink_(std::move(sink)), threads_(std::max(1u, threads)), level_(level),
      subject_(std::move(subject)), band_bytes_(std::max<std::size_t>(1, band_bytes)),
      adler_(adler32(0, nullptr, 0)) {
  filling_.reserve(band_bytes_);
}

BandedDeflate::~BandedDeflate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread &worker : workers_)
    worker.join();
}

void BandedDeflate::Emit(const uint8_t *bytes, std::size_t size) {
  if (!header_written_) {
    uint8_t header[2];
    ZlibHeader(level_, header);
    sink_(header, sizeof header);
    header_written_ = true;
  }
  if (size > 0)
    sink_(bytes, size);
}

void BandedDeflate::Write(const uint8_t *bytes, std::size_t size) {
  filling_.insert(filling_.end(), bytes, bytes + size);
  if (filling_.size() >= band_bytes_)
    Submit(false);
}

void BandedDeflate::Finish() {
  Submit(true);
  WriteDoneBands(0);
  uint8_t trailer[4] = {static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
                        static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
  sink_(trailer, sizeof trailer);
}

// Hands the band being filled to the workers, starting one more while
// there are fewer than the bands in flight and the threads allowed (the
// ones running go on alone when the system has no more to give), then
// writes what is done, waiting for the oldest band while too many are in
// flight: the held bands stay a few for each thread. On one thread the
// band is deflated here, as a worker would: the stream is the same
// whatever the threads.
void BandedDeflate::Submit(bool last) {
  auto band = std::make_unique<Band>();
  band->input_size = filling_.size();
  band->input = std::move(filling_);
  band->last = last;
  filling_ = std::vector<uint8_t>();
  if (!last)
    filling_.reserve(band_bytes_);
  if (threads_ == 1) {
    if (own_stream_ == nullptr)
      own_stream_ = std::make_unique<DeflateStream>(level_, subject_);
    DeflateBand(own_stream_->get(), *band);
    band->done = true;
    in_flight_.push_back(std::move(band));
    WriteDoneBands(0);
    return;
  }
  std::size_t in_flight;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(band.get());
    in_flight_.push_back(std::move(band));
    in_flight = in_flight_.size();
  }
  work_ready_.notify_one();
  if (workers_.size() < threads_ && workers_.size() < in_flight) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error &) {
      if (workers_.empty())
        throw; // no thread would take the band: fail rather than wait
    }
  }
  WriteDoneBands(2 * static_cast<std::size_t>(threads_));
}

// Writes the bands at the front that are done, in order, and waits for
// the front one while more than keep_in_flight are held.
void BandedDeflate::WriteDoneBands(std::size_t keep_in_flight) {
  for (;;) {
    std::unique_ptr<Band> band;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (in_flight_.empty())
        return;
      if (!in_flight_.front()->done) {
        if (in_flight_.size() <= keep_in_flight)
          return;
        band_done_.wait(lock, [this] { return in_flight_.front()->done; });
      }
      band = std::move(in_flight_.front());
      in_flight_.pop_front();
    }
    if (band->failure)
      std::rethrow_exception(band->failure);
    adler_ = adler32_combine(adler_, band->adler, static_cast<z_off_t>(band->input_size));
    Emit(band->output.data(), band->output.size());
  }
}

// A worker: takes the oldest waiting band, deflates it with a stream of
// its own, and says it is done, until the writer goes.
void BandedDeflate::Work() {
  std::unique_ptr<DeflateStream> stream;
  for (;;) {
    Band *band;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_)
        return;
      band = waiting_.front();
      waiting_.pop_front();
    }
    try {
      if (stream == nullptr)
        stream = std::make_unique<DeflateStream>(level_, subject_);
      DeflateBand(stream->get(), *band);
    } catch (...) {
      band->failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      band->done = true;
    }
    band_done_.notify_all();
  }
}

// One band as a piece of the stream, closed by a sync flush (the last
// band: by the final block). It refers to nothing before it: priming it
// with the end of the band before would make the file 0.4% smaller at the
// cost of hashing an eighth more bytes.
void BandedDeflate::DeflateBand(z_stream &stream, Band &band) const {
  if (deflateReset(&stream) != Z_OK)
    throw ToolError(subject_, "compressing the PNG failed");
  const int flush = band.last ? Z_FINISH : Z_SYNC_FLUSH;
  band.output.resize(deflateBound(&stream, static_cast<uLong>(band.input_size)) + 16);
  stream.next_in = band.input.data();
  stream.avail_in = static_cast<uInt>(band.input_size);
  std::size_t used = 0;
  for (;;) {
    stream.next_out = band.output.data() + used;
    stream.avail_out = static_cast<uInt>(band.output.size() - used);
    int status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR)
      throw ToolError(subject_, "compressing the PNG failed");
    used = band.output.size() - stream.avail_out;
    if (band.last ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0)
      break;
    band.output.resize(band.output.size() + band.output.size() / 2);
  }
  band.output.resize(used);
  band.adler = adler32_z(adler32(0, nullptr, 0), band.input.data(), band.input_size);
  band.input = std::vector<uint8_t>();
}

} // namespace calstool
