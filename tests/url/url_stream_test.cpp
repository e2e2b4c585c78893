// The URL branch of the built-in streams against real local servers: the
// bytes read, the names and base URLs that make a URL, positioning by
// WinINet's file pointer and by reading for ftp:, refused writes, and the
// fall-back to a local file when a URL cannot be opened.
#include "builtin_streams.h"
#include "handle_table.h"
#include "iofile.h"
#include "ruzivoz/errors.h"
#include "temp_dir.h"
#include "test_servers.h"
#include "wininet.h"
#include "wininet_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

using test_support::Servers;
using test_support::TempDir;
using test_support::TestServers;
using test_support::ToW;
using test_support::WriteBytes;

namespace {

// Widens char by char without decoding, so it holds for ASCII text only; the names and URLs
// compared against record->name below go through it too.
WString W(const std::string &ascii) { return WString(ascii.begin(), ascii.end()); }

// Bytes that differ from one offset to the next; the size is no multiple
// of any request size the streams use.
std::string Pattern(std::size_t size = 100003, uint32_t seed = 7) {
  // Each call with the same size and seed gives the same bytes, so a test can compare against its
  // own copy. The unsigned state wraps on overflow by definition, and the top byte is taken
  // because the low bits of such a generator repeat after short periods.
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (char &byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

int32_t Open(const std::string &name, int32_t flags = 0, const WCHAR *base = nullptr) {
  // The widened name is a temporary that lives until StreamOpen returns. base is passed on as the
  // pointer it is, so the caller has to keep that string alive for the call.
  return StreamOpen(W(name).c_str(), 0, 0, base, flags);
}

// Gives the bytes delivered, which may be fewer than count, an empty string at the end of the
// data, or the text "error " and the code when the read returns a negative number. A failed read
// thus shows its code in the message of a failed comparison.
std::string Read(int32_t handle, int32_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  int32_t got = StreamRead(handle, bytes.data(), count);
  if (got < 0)
    return "error " + std::to_string(got);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// Reads until a piece comes back empty. With the default chunk, 100003 bytes arrive as 12 pieces
// of 7777 and one of 6679 if every read is filled, so the last request crosses the end. On an
// error the data gathered so far is dropped and the error text returned, so the comparison with
// the expected bytes fails.
std::string ReadToEnd(int32_t handle, int32_t chunk = 7777) {
  std::string all;
  for (;;) {
    std::string piece = Read(handle, chunk);
    if (piece.empty() || piece.rfind("error ", 0) == 0)
      return piece.empty() ? all : piece;
    all += piece;
  }
}

// The number of WinINet handles our POSIX layer holds open; nothing where
// the system's WinINet serves.
std::optional<DWORD> LiveWinInetHandles() {
  // GetModuleHandleA neither loads the module nor adds a reference to it, so counting does not
  // change what is being measured.
  HMODULE wininet = GetModuleHandleA("WININET");
  if (wininet == nullptr)
    return 0u; // never loaded: no handle can be open
  using CountFn = DWORD(WINAPI *)();
  // This export tells the two apart: without it there is no count, and callers skip their
  // comparison instead of taking it for zero.
  auto count = ProcAs<CountFn>(GetProcAddress(wininet, "WinInetLiveHandleCount"));
  if (count == nullptr)
    return std::nullopt;
  return count();
}

// Stands between a stream and InternetReadFile, counting the reads.
struct ReadCounter {
  // The state is static because the hook is a plain function pointer and has nowhere to carry an
  // object. One counter therefore serves one stream at a time.
  static inline InternetReadFileFn real = nullptr;
  static inline int calls = 0;
  static BOOL WINAPI Read(HINTERNET file, LPVOID buffer, DWORD count, LPDWORD delivered) {
    ++calls;
    return real(file, buffer, count, delivered);
  }
  // The real function must be saved before the field is overwritten. Installing twice on the same
  // record would save Read as the real function, and the next read would call itself without end.
  static void Install(IoFile *record) {
    real = record->read_fn;
    record->read_fn = &Read;
    calls = 0;
  }
};

// Stands between a stream and InternetSetFilePointer, keeping the methods
// it was asked for and, when told to, failing.
struct PointerSpy {
  // Static for the same reason as in ReadCounter. The test that uses the spy sets real, methods
  // and fail itself before it puts Set into the record.
  static inline InternetSetFilePointerFn real = nullptr;
  static inline std::vector<DWORD> methods;
  static inline bool fail = false;
  static DWORD WINAPI Set(HINTERNET file, LONG distance, LPVOID reserved, DWORD method,
                          DWORD_PTR context);
};

class UrlStream : public ::testing::Test {
protected:
  // The baseline is taken for each test, since WinINet may be loaded by then and hold handles from
  // before; the test has to come back to this number, not to zero.
  void SetUp() override {
    servers_ = Servers();
    ASSERT_NE(servers_, nullptr) << "the test servers did not start";
    handles_before_ = LiveWinInetHandles();
  }

  void TearDown() override {
    // Streams that a failed assertion left open are closed before counting, or they would be
    // reported as leaked handles as well. This also runs after a skipped SetUp, where open_ and
    // handles_before_ are empty and nothing is compared.
    for (int32_t handle : open_)
      StreamClose(handle);
    std::optional<DWORD> after = LiveWinInetHandles();
    if (handles_before_ && after) {
      EXPECT_EQ(*after, *handles_before_) << "WinINet handles left open";
    }
  }

  // Puts bytes under a new name in the served directory (below subdir when
  // given) and returns the name relative to the servers' root.
  std::string Serve(const std::string &bytes, const std::string &subdir = "") {
    // The counter keeps names apart within a process, the random number between processes that
    // share the served directory.
    static std::atomic<int> counter{0};
    std::string name = subdir + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                       "-" + std::to_string(std::random_device{}()) + "-" +
                       std::to_string(counter++) + ".cal";
    // The parent is needed even without subdir: the name of a parameterised test contains a slash,
    // as in "ReadsTheResourceByteForByte/http", so the file lands in a folder named after the
    // test.
    std::filesystem::create_directories((servers_->root / name).parent_path());
    WriteBytes(servers_->root / name, bytes);
    return name;
  }

  // Opens a stream that the test closes at its end.
  int32_t Track(int32_t handle) {
    // Error codes pass through unrecorded, so a call can wrap Open directly and the test can still
    // assert on the result.
    if (handle > 0)
      open_.push_back(handle);
    return handle;
  }

  void Close(int32_t handle) {
    EXPECT_EQ(StreamClose(handle), 0);
    // Forgotten here so that TearDown does not close the same handle number a second time.
    open_.erase(std::remove(open_.begin(), open_.end(), handle), open_.end());
  }

  const TestServers *servers_ = nullptr;
  std::optional<DWORD> handles_before_;
  std::vector<int32_t> open_;
};

DWORD WINAPI PointerSpy::Set(HINTERNET file, LONG distance, LPVOID reserved, DWORD method,
                             DWORD_PTR context) {
  // Recorded before the failure check, so calls made to fail are listed too.
  methods.push_back(method);
  if (fail)
    return INVALID_SET_FILE_POINTER;
  return real(file, distance, reserved, method, context);
}

// The tests of one scheme; https: where the test authority is trusted.
class UrlScheme : public UrlStream, public ::testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    // The check comes before the base SetUp because GTEST_SKIP returns from this function: no
    // servers are asked for and no handle baseline is taken.
    if (const char *why = url_test::TestAuthorityUntrusted(); why && Server() == "https")
      GTEST_SKIP() << why;
    UrlStream::SetUp();
  }
  std::string Server() const { return GetParam(); }
  bool IsFtp() const { return Server() == "ftp"; }
};

INSTANTIATE_TEST_SUITE_P(Schemes, UrlScheme, ::testing::Values("http", "https", "ftp"),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(UrlScheme, ReadsTheResourceByteForByte) {
  const std::string data = Pattern();
  int32_t handle = Track(Open(servers_->Url(Server(), Serve(data))));
  ASSERT_GT(handle, 0);
  IoFile *record = LookupStream(handle);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->url_stream);
  EXPECT_EQ(record->file, nullptr);
  // ftp: has no file pointer to set, so its streams are marked to seek by reading; http: and
  // https: leave the mark at 0.
  EXPECT_EQ(record->emulate_seek, IsFtp() ? 1 : 0);
  EXPECT_EQ(record->emu_position, 0);
  EXPECT_TRUE(ReadToEnd(handle) == data);
  // A request for no bytes succeeds even with a null buffer and at the end of the data.
  EXPECT_EQ(StreamRead(handle, nullptr, 0), 0);
  EXPECT_EQ(Read(handle, 10), ""); // at the end
  Close(handle);
}

TEST_P(UrlScheme, IsRecognisedInAnyCase) {
  const std::string data = Pattern(5000);
  const std::string url = servers_->Url(Server(), Serve(data));
  std::string upper = Server();
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string mixed = Server();
  // Every second letter from the first is raised: "http" becomes "HtTp" and "ftp" becomes "FtP".
  // Only the scheme is altered, the rest of the URL is kept as served.
  for (std::size_t i = 0; i < mixed.size(); i += 2)
    mixed[i] = upper[i];
  for (const std::string &scheme : {upper, mixed}) {
    std::string name = scheme + url.substr(Server().size());
    SCOPED_TRACE(name);
    int32_t handle = Track(Open(name));
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(LookupStream(handle)->url_stream);
    // Recognising the URL is not enough: the choice of emulated seeking must ignore case too, or
    // an "FTP:" stream would be positioned the wrong way.
    EXPECT_EQ(LookupStream(handle)->emulate_seek, IsFtp() ? 1 : 0);
    EXPECT_TRUE(ReadToEnd(handle) == data);
    Close(handle);
  }
}

TEST_P(UrlScheme, RefusesWritesWhateverTheOpenFlagsAsked) {
  const std::string data = Pattern(4000);
  const std::string name = Serve(data);
  for (int32_t flags : {0x0, 0x1, 0x2, 0x3, 0x12}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    int32_t handle = Track(Open(servers_->Url(Server(), name), flags));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(StreamWrite(handle, "x", 1), ERR_ACCESS);
    // A write of no bytes is refused as well, so the refusal does not depend on there being data.
    // The full read that follows shows that neither attempt moved the position.
    EXPECT_EQ(StreamWrite(handle, "", 0), ERR_ACCESS);
    EXPECT_TRUE(ReadToEnd(handle) == data);
    Close(handle);
  }
  EXPECT_EQ(test_support::ReadBytes(servers_->root / name), data);
}

TEST_F(UrlStream, ARelativeNameIsResolvedAgainstTheBaseUrl) {
  const std::string data = Pattern(20000, 3);
  const std::string name = Serve(data, "sub/");
  // Drops the four characters of "sub/", leaving the bare file name to be resolved.
  const std::string file = name.substr(4);
  const struct {
    std::string base;
    std::string name;
    std::string expected; // the URL the stream reads
  } cases[] = {
      {servers_->Url("http", "sub/index.html"), file, servers_->Url("http", name)},
      {servers_->Url("ftp", "sub/deeper/"), "../" + file, servers_->Url("ftp", name)},
      {servers_->Url("http", "elsewhere/"), "/" + name, servers_->Url("http", name)},
      // An absolute URL stands alone.
      {servers_->Url("http", "elsewhere/"), servers_->Url("ftp", name), servers_->Url("ftp", name)},
  };
  // The first base loses its last segment, "index.html"; "../" climbs out of "deeper/"; a leading
  // slash replaces the whole path. Seeking follows the scheme of the result, not of the base: the
  // last case has an http: base and still needs emulation.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.base + " + " + c.name);
    WString base = W(c.base);
    int32_t handle = Track(Open(c.name, 0, base.c_str()));
    ASSERT_GT(handle, 0);
    IoFile *record = LookupStream(handle);
    EXPECT_TRUE(record->url_stream);
    EXPECT_TRUE(record->name == W(c.expected));
    EXPECT_EQ(record->emulate_seek, c.expected.rfind("ftp:", 0) == 0 ? 1 : 0);
    EXPECT_TRUE(ReadToEnd(handle) == data);
    Close(handle);
  }
}

TEST_F(UrlStream, ANameWhoseCombinationIsNoUrlOpensAsALocalFile) {
  TempDir dir;
  const std::string local = "local bytes";
  WriteBytes(dir / "local.cal", local);
  const std::string path = (dir / "local.cal").u8string();
  const std::string cases[] = {
      "file://" + dir.path().u8string() + "/", // combines into a file: URL
      "no scheme at all",                      // does not combine
  };
  for (const std::string &base_text : cases) {
    SCOPED_TRACE(base_text);
    WString base = W(base_text);
    int32_t handle = Track(Open(path, 0, base.c_str()));
    ASSERT_GT(handle, 0);
    IoFile *record = LookupStream(handle);
    EXPECT_FALSE(record->url_stream);
    EXPECT_NE(record->wininet, nullptr); // WinINet was asked, and is kept to the close
    EXPECT_TRUE(record->name == W(path));
    EXPECT_EQ(ReadToEnd(handle), local);
    Close(handle);
  }
}

TEST_F(UrlStream, UrlsLongerThanAnyFixedBufferAreHeldWhole) {
  const std::string data = Pattern(3000, 9);
  const std::string name = Serve(data);
  // The server serves the file whatever the query says.
  const std::string query = "?" + std::string(1500, 'q');
  WString base = W(servers_->Url("http", ""));
  // One round gives the whole URL directly, the other has it combined from base and name. Both
  // must keep all 1501 characters of the query in record->name.
  for (const WCHAR *with_base : {static_cast<const WCHAR *>(nullptr), base.c_str()}) {
    std::string url = with_base ? name + query : servers_->Url("http", name + query);
    int32_t handle = Track(Open(url, 0, with_base));
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(LookupStream(handle)->name == W(servers_->Url("http", name + query)));
    EXPECT_TRUE(ReadToEnd(handle) == data);
    Close(handle);
  }
}

TEST_F(UrlStream, FtpSeeksAreEmulatedByReading) {
  const std::string data = Pattern();
  const int32_t size = static_cast<int32_t>(data.size());
  int32_t handle = Track(Open(servers_->Url("ftp", Serve(data))));
  ASSERT_GT(handle, 0);
  IoFile *record = LookupStream(handle);
  auto at = [&](int32_t position, int32_t count) {
    return data.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(count));
  };

  EXPECT_EQ(Read(handle, 100), at(0, 100));
  // From position 100, 50 back is 50. An ftp: stream only runs forwards, hence the fresh start.
  EXPECT_EQ(StreamSeek(handle, -50, 1), 50); // reopened and read again from the start
  EXPECT_EQ(record->emu_position, 50);
  EXPECT_EQ(Read(handle, 16), at(50, 16));

  EXPECT_EQ(StreamSeek(handle, 0, 2), size); // the size is learnt by reading to the end
  EXPECT_EQ(record->emu_size, size);
  // Installed after the first seek to the end, so that only reads made once emu_size is known are
  // counted.
  ReadCounter::Install(record);
  EXPECT_EQ(StreamSeek(handle, 0, 2), size);
  EXPECT_EQ(ReadCounter::calls, 0); // known now: nothing more is read
  EXPECT_EQ(Read(handle, 16), "");

  // Each row starts where the read of up to 16 bytes after the previous row stopped. After the
  // seek to 100 the position is 116, so -200 from there is refused; the read then goes on to 132,
  // which is what the next row finds. INT32_MAX from 9164 does not fit in 32 bits and must still
  // stop at the size.
  const struct {
    int32_t offset;
    int32_t origin;
    int32_t position; // -1: refused, the position stays
  } seeks[] = {
      {-10, 2, size - 10}, {1000, 0, 1000},      {20000, 0, 20000}, {size + 5000, 0, size},
      {-1, 0, -1},         {100, 0, 100},        {-200, 1, -1},     {0, 1, 132},
      {9000, 1, 9148},     {INT32_MAX, 1, size}, {10, 2, size},     {-size - 1, 2, -1},
      {7, 9, 7}, // an unknown origin counts from the start
  };
  int32_t position = size;
  for (const auto &s : seeks) {
    SCOPED_TRACE(testing::Message() << "seek " << s.offset << " from " << s.origin);
    EXPECT_EQ(StreamSeek(handle, s.offset, s.origin), s.position);
    if (s.position >= 0)
      position = s.position;
    EXPECT_EQ(record->emu_position, position);
    // Near the end fewer than 16 bytes are left: at size - 10 the read gives 10, and at size it
    // gives none.
    std::string expected = at(position, std::min(16, size - position));
    EXPECT_EQ(Read(handle, 16), expected);
    // The expected position advances by the bytes read, also after a refused seek, because the
    // rows with origin 1 count from it.
    position += static_cast<int32_t>(expected.size());
  }
}

TEST_F(UrlStream, AnFtpSeekFromTheEndLearnsTheSizeFirst) {
  const std::string data = Pattern(50000, 5);
  int32_t handle = Track(Open(servers_->Url("ftp", Serve(data))));
  ASSERT_GT(handle, 0);
  // Nothing has been read yet, so the size is unknown when the offset is applied: 50000 - 50 is
  // 49950. The read of 100 then gets the 50 bytes that remain.
  EXPECT_EQ(StreamSeek(handle, -50, 2), 49950);
  EXPECT_EQ(LookupStream(handle)->emu_size, 50000);
  EXPECT_EQ(Read(handle, 100), data.substr(49950));
}

// A suite of its own, so that its test is instantiated without ftp:, while the skip for https: is
// inherited. The tests of UrlScheme are not run again under it.
class HttpScheme : public UrlScheme {};
INSTANTIATE_TEST_SUITE_P(Schemes, HttpScheme, ::testing::Values("http", "https"),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(HttpScheme, SeeksGoThroughWinInetsFilePointer) {
  if (const char *why = url_test::NoFilePointer())
    GTEST_SKIP() << why;
  const std::string data = Pattern();
  const int32_t size = static_cast<int32_t>(data.size());
  int32_t handle = Track(Open(servers_->Url(Server(), Serve(data))));
  ASSERT_GT(handle, 0);
  IoFile *record = LookupStream(handle);
  EXPECT_EQ(StreamSeek(handle, 100, 0), 100);
  EXPECT_EQ(Read(handle, 16), data.substr(100, 16));
  // The read moved the pointer from 100 to 116, and 50 back is 66: reads and seeks share WinINet's
  // one position.
  EXPECT_EQ(StreamSeek(handle, -50, 1), 66);
  EXPECT_EQ(StreamSeek(handle, 0, 2), size);
  EXPECT_EQ(StreamSeek(handle, -10, 2), size - 10);
  EXPECT_EQ(Read(handle, 16), data.substr(static_cast<std::size_t>(size - 10)));
  EXPECT_EQ(StreamSeek(handle, size + 100, 0), size); // stops at the end
  EXPECT_EQ(StreamSeek(handle, -1, 0), -1);           // WinINet's -1, unchanged
  // The emulation's own position stays 0 through all these reads and seeks, which shows that it
  // takes no part here.
  EXPECT_EQ(record->emu_position, 0);

  // The real function is saved before the spy replaces it, as the spy forwards to it.
  PointerSpy::real = record->set_pointer_fn;
  PointerSpy::methods.clear();
  PointerSpy::fail = false;
  record->set_pointer_fn = &PointerSpy::Set;
  // The refused seek to -1 left the pointer at the end, so 5 further on stops at size again. The
  // unknown origin 7 in the next call is passed on as FILE_BEGIN.
  EXPECT_EQ(StreamSeek(handle, 5, 1), size);
  EXPECT_EQ(StreamSeek(handle, 3, 7), 3);
  EXPECT_EQ(StreamSeek(handle, -3, 2), size - 3);
  EXPECT_EQ(PointerSpy::methods, (std::vector<DWORD>{FILE_CURRENT, FILE_BEGIN, FILE_END}));
  PointerSpy::fail = true;
  // INVALID_SET_FILE_POINTER has all 32 bits set, which reads as -1 in the signed result.
  EXPECT_EQ(StreamSeek(handle, 0, 0), -1);
  Close(handle);
}

// Tries each URL, which must fail as a local file of that name does, and
// leave no WinINet handle open.
void ExpectOpensFail(const std::vector<std::string> &urls,
                     const std::optional<DWORD> &handles_before) {
  for (const std::string &url : urls) {
    SCOPED_TRACE(url);
    // The handle is not tracked, as no stream is expected. Counting inside the loop ties a handle
    // left open to the URL that left it.
    EXPECT_EQ(Open(url), ERR_OPEN);
    std::optional<DWORD> live = LiveWinInetHandles();
    if (handles_before && live) {
      EXPECT_EQ(*live, *handles_before);
    }
  }
}

TEST_F(UrlStream, AUrlThatCannotBeReachedFailsAsALocalFileDoes) {
  const std::string name = Serve(Pattern(1000));
  // The file behind name exists, so the second and third URL cannot fail merely because it is
  // missing.
  ExpectOpensFail({servers_->Url("ftp", "missing.cal"), servers_->Url("down", name),
                   servers_->Url("https_untrusted", name)}, // certificates are checked
                  handles_before_);
}

TEST_F(UrlStream, ErrorPagesAndForbiddenRedirectsFailAsALocalFileDoes) {
  // This skip covers the https: URL below too, since TestAuthorityUntrusted gives its reason under
  // the same condition. The http: target of that redirect exists, so following it would open a
  // stream and fail the test.
  if (const char *why = url_test::OpensErrorPages())
    GTEST_SKIP() << why;
  const std::string name = Serve(Pattern(1000));
  ExpectOpensFail({servers_->Url("http", "missing.cal"), servers_->Url("http", "status/500"),
                   servers_->Url("http", "redirect?to=file:///etc/hostname"),
                   servers_->Url("https", "redirect?to=" + servers_->Url("http", name))},
                  handles_before_);
}

TEST_F(UrlStream, AFailedUrlFallsBackToTheNameGiven) {
  TempDir dir;
  std::string local = "the local file";
  WriteBytes(dir / "fallback.cal", local);
  const std::string path = (dir / "fallback.cal").u8string();
  // The absolute path combines into a URL on each server, where it is missing.
  std::vector<std::string> servers = {"down", "https_untrusted"};
  // Where error pages open as the resource, the missing file on this server would give a URL
  // stream and there would be no fall-back to see.
  if (url_test::OpensErrorPages() == nullptr)
    servers.push_back("http");
  for (const std::string &server : servers) {
    SCOPED_TRACE(server);
    WString base = W(servers_->Url(server, "dir/"));
    int32_t handle = Track(Open(path, 0x2, base.c_str()));
    ASSERT_GT(handle, 0);
    IoFile *record = LookupStream(handle);
    EXPECT_FALSE(record->url_stream);
    EXPECT_TRUE(record->name == W(path));
    EXPECT_EQ(ReadToEnd(handle), local);
    // Success is 0 here, not a byte count. ReadToEnd left the position at the end, so the "!" is
    // appended, and the next round must read it back: with three servers the file ends in "!!!".
    EXPECT_EQ(StreamWrite(handle, "!", 1), 0); // a local file, so writable
    local += "!";
    Close(handle);
  }
  EXPECT_EQ(test_support::ReadBytes(dir / "fallback.cal"), local);
}

} // namespace
