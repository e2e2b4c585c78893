// Our WinINet layer for POSIX systems on its own, against the local
// servers: URL combination, the process cache behind offline handles,
// which fetches succeed (schemes, redirects, statuses, certificates),
// servers that misbehave, reading and positioning, and checked handles.
#include "temp_dir.h"
#include "test_servers.h"
#include "transfer_limits.h"
#include "url_cache.h"
#include "wininet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using test_support::Servers;
using test_support::TestServers;
using test_support::WriteBytes;

namespace {

// Copies each char into one UTF-16 unit, which is right for ASCII only. Where char is signed, a
// byte above 127 would be sign-extended into an unrelated unit.
WString W(const std::string &ascii) { return WString(ascii.begin(), ascii.end()); }

// Keeps the low byte of each unit up to the NUL, so a unit outside ASCII would turn into some
// other character. The text must be terminated.
std::string Narrow(const WCHAR *text) {
  std::string out;
  for (; *text != 0; ++text)
    out.push_back(static_cast<char>(*text));
  return out;
}

// A handle closed at the end of its scope.
class Handle {
public:
  // Takes null too, so the result of a failed open can be wrapped directly and then tested with
  // the bool conversion.
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr)
      InternetCloseHandle(handle_);
  }
  // Two copies would both close the same handle, and the second close of a handle fails.
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

private:
  HINTERNET handle_;
};

HINTERNET OpenRoot(DWORD flags) {
  return InternetOpenW(u"test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, flags);
}

// The widened URL is a temporary that lives until the call returns. A handle that comes back
// belongs to the caller, who must close it before the fixture counts live handles. Tests that
// expect a failure compare the raw result with nullptr, since there is nothing to close then.
HINTERNET OpenUrl(HINTERNET root, const std::string &url, DWORD flags = 0) {
  return InternetOpenUrlW(root, W(url).c_str(), nullptr, 0, flags, 0);
}

// Stops at the end of the resource, a successful read of no bytes, and also at a failed read. A
// failure halfway therefore shows up as a short result, which the caller's comparison with the
// expected bytes catches. With full reads, 40000 bytes take 13 reads of 3000, one of 1000 and a
// last one of 0.
std::string ReadAll(HINTERNET file) {
  std::string all;
  char buffer[3000];
  DWORD got = 0;
  while (InternetReadFile(file, buffer, sizeof buffer, &got) && got != 0)
    all.append(buffer, got);
  return all;
}

// A linear congruential generator: the same size and seed give the same bytes on every run, and
// different seeds keep one resource from passing for another.
std::string Pattern(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char &byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    // The top eight bits are taken because the low bits of such a generator repeat after short
    // periods.
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// An environment variable set for one scope, then as it was.
class ScopedVariable {
public:
  // Only the pointer to the name is kept, so the name must outlive this object, as a string
  // literal does. The old value is copied before setenv, which may invalidate what getenv
  // returned.
  ScopedVariable(const char *name, const std::string &value) : name_(name) {
    if (const char *old = std::getenv(name))
      old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    // The optional tells a variable that was unset from one that was empty: the first is removed
    // again, the second is set back to an empty text.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable &) = delete;
  ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
  const char *name_;
  std::optional<std::string> old_;
};

// Gives each test an online and an offline root and checks at the end that it left no handle open.
// The cache belongs to the process and outlives a test, so a test may assume a URL is not yet
// cached only if its file name is its own, which Serve sees to.
class WinInetLayer : public ::testing::Test {
protected:
  void SetUp() override {
    servers_ = Servers();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // servers_.
    ASSERT_NE(servers_, nullptr) << "the test servers did not start";
    // Counted before the roots are opened, so that TearDown, which closes both first, must come
    // back to exactly this number.
    live_before_ = WinInetLiveHandleCount();
    online_ = OpenRoot(0);
    offline_ = OpenRoot(INTERNET_FLAG_OFFLINE);
    ASSERT_NE(online_, nullptr);
    ASSERT_NE(offline_, nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(InternetCloseHandle(online_));
    EXPECT_TRUE(InternetCloseHandle(offline_));
    EXPECT_EQ(WinInetLiveHandleCount(), live_before_);
  }

  // Writes the bytes under the servers' root and returns the name to ask for. The name is the
  // test's name plus the tag: tag "3" in a test named Foo gives Foo3.bin. A second call with the
  // same tag in one test overwrites the file, so files needed side by side must have different
  // tags.
  std::string Serve(const std::string &bytes, const std::string &tag = "") {
    std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + tag + ".bin";
    WriteBytes(servers_->root / name, bytes);
    return name;
  }

  const TestServers *servers_ = nullptr;
  DWORD live_before_ = 0;
  HINTERNET online_ = nullptr;
  HINTERNET offline_ = nullptr;
};

TEST(WinInetCombine, ResolvesReferencesWithTheUrlParser) {
  // With an empty base the second text stands alone: a URL gets its scheme in lower case, and a
  // plain name comes back unchanged, its space included. Against an http base the same kind of
  // space becomes %20.
  const struct {
    const char *base;
    const char *relative;
    const char *combined; // null: the two do not combine
  } cases[] = {
      {"http://h/dir/a.cal", "b.cal", "http://h/dir/b.cal"},
      {"http://h/dir/sub/", "../x.cal", "http://h/dir/x.cal"},
      {"http://h:8080/dir/", "/top.cal", "http://h:8080/top.cal"},
      {"ftp://h/d/", "f.cal", "ftp://h/d/f.cal"},
      {"http://h/dir/", "x y.cal", "http://h/dir/x%20y.cal"},
      {"HTTP://h/dir/", "FTP://other/x", "ftp://other/x"},
      {"", "HtTpS://h/x", "https://h/x"},
      {"", "relative name.cal", "relative name.cal"},
      {"file:///tmp/dir/", "/tmp/x.cal", "file:///tmp/x.cal"},
      {"no scheme here", "x.cal", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
    WCHAR buffer[200];
    // Goes in as the room in the buffer, counted in units with the NUL, and comes out as the
    // length of the text without it.
    DWORD length = 200;
    BOOL combined =
        InternetCombineUrlW(W(c.base).c_str(), W(c.relative).c_str(), buffer, &length, 0);
    if (c.combined == nullptr) {
      EXPECT_FALSE(combined);
      EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
      continue;
    }
    ASSERT_TRUE(combined);
    EXPECT_EQ(Narrow(buffer), c.combined);
    EXPECT_EQ(length, std::string(c.combined).size());
  }
}

TEST(WinInetCombine, ATooSmallBufferReportsTheLengthNeeded) {
  const WString base = W("http://host/dir/");
  const WString relative = W("file.cal"); // "http://host/dir/file.cal": 24 units
  WCHAR buffer[64];
  DWORD length = 24; // no room for the NUL
  EXPECT_FALSE(InternetCombineUrlW(base.c_str(), relative.c_str(), buffer, &length, 0));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 25u);
  // The failed call left 25 in length, the 24 units and the NUL, and that value goes straight back
  // in as the room available. Success then sets it to 24.
  EXPECT_TRUE(InternetCombineUrlW(base.c_str(), relative.c_str(), buffer, &length, 0));
  EXPECT_EQ(length, 24u);
  EXPECT_EQ(Narrow(buffer), "http://host/dir/file.cal");

  // A null base is an invalid parameter, unlike the empty base, which is accepted.
  EXPECT_FALSE(InternetCombineUrlW(nullptr, relative.c_str(), buffer, &length, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinInetLayer, AnOfflineHandleServesOnlyWhatAnOnlineOpenFetched) {
  const std::string first = Pattern(40000, 1);
  const std::string url = servers_->Url("http", Serve(first));
  // Asked before any online open, this shows that an offline handle does not turn to the server,
  // which does have the file.
  EXPECT_EQ(OpenUrl(offline_, url), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  {
    Handle online(OpenUrl(online_, url));
    ASSERT_TRUE(online);
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print 40000 binary
    // bytes.
    EXPECT_TRUE(ReadAll(online.get()) == first);
  }
  // The cache keeps what was fetched, whatever the server has now.
  const std::string second = Pattern(500, 2);
  // Same test and same empty tag, so this replaces the file behind url: 40000 bytes become 500.
  Serve(second);
  {
    Handle cached(OpenUrl(offline_, url));
    ASSERT_TRUE(cached);
    EXPECT_TRUE(ReadAll(cached.get()) == first);
    // The offline flag of one open does the same on an online root.
    Handle flagged(OpenUrl(online_, url, INTERNET_FLAG_OFFLINE));
    ASSERT_TRUE(flagged);
    EXPECT_TRUE(ReadAll(flagged.get()) == first);
  }
  // An online open fetches again and replaces the cached resource.
  Handle refetched(OpenUrl(online_, url));
  ASSERT_TRUE(refetched);
  EXPECT_EQ(ReadAll(refetched.get()), second);
  Handle cached(OpenUrl(offline_, url));
  // Needs no check of the handle first: reading a null handle fails, ReadAll returns an empty
  // string, and the comparison reports it.
  EXPECT_EQ(ReadAll(cached.get()), second);
}

TEST_F(WinInetLayer, OpensFailForStatusesOf400OrMoreAndUnreachableServers) {
  // Of the statuses here only 403 has an error of its own. The others, server errors such as 503
  // included, count as an item not found, and so does a missing ftp file. A server that does not
  // answer at all is told apart as a failed connection.
  const struct {
    std::string url;
    DWORD error;
  } cases[] = {
      {servers_->Url("http", "missing.bin"), ERROR_INTERNET_ITEM_NOT_FOUND},
      {servers_->Url("http", "status/403"), ERROR_ACCESS_DENIED},
      {servers_->Url("https", "status/400"), ERROR_INTERNET_ITEM_NOT_FOUND},
      {servers_->Url("http", "status/503"), ERROR_INTERNET_ITEM_NOT_FOUND},
      {servers_->Url("ftp", "missing.bin"), ERROR_INTERNET_ITEM_NOT_FOUND},
      {servers_->Url("down", "x.bin"), ERROR_INTERNET_CANNOT_CONNECT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(OpenUrl(online_, c.url), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(OpenUrl(offline_, c.url), nullptr); // nothing was cached
  }
  // Any status below 400 that is no redirect passes as success, even an unusual one such as 299,
  // and its body is the resource.
  Handle fine(OpenUrl(online_, servers_->Url("http", "status/299")));
  ASSERT_TRUE(fine);
  EXPECT_EQ(ReadAll(fine.get()), "status page");
}

TEST_F(WinInetLayer, OnlyHttpHttpsAndFtpAreFetchedAlsoAcrossRedirects) {
  const std::string data = Pattern(10000, 3);
  const std::string name = Serve(data);
  // Builds a URL on one server that sends the client on to another. Calls nest: the last target
  // below, wrapped once more in the loop, goes from http to https and from there to https again,
  // two hops in all.
  auto redirect = [&](const std::string &from, const std::string &to) {
    return servers_->Url(from, "redirect?to=" + to);
  };
  // Followed: each hop one of the three schemes, never from https to http.
  for (const std::string &target :
       {servers_->Url("http", name), servers_->Url("https", name), servers_->Url("ftp", name),
        redirect("https", servers_->Url("https", name))}) {
    SCOPED_TRACE(target);
    std::string url = redirect("http", target);
    Handle file(OpenUrl(online_, url));
    ASSERT_TRUE(file);
    EXPECT_TRUE(ReadAll(file.get()) == data);
    Handle by_first(OpenUrl(offline_, url)); // cached under the URL asked for
    EXPECT_TRUE(by_first);
  }
  // No open above asked for this ftp address itself, so only the redirect that ended there can
  // have put it into the cache.
  Handle by_last(OpenUrl(offline_, servers_->Url("ftp", name))); // and where it was served
  EXPECT_TRUE(by_last);

  const struct {
    std::string url;
    DWORD error;
  } refused[] = {
      {"file:///etc/hostname", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"gopher://127.0.0.1/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"not a url", ERROR_INTERNET_INVALID_URL},
      {redirect("http", "file:///etc/hostname"), ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {redirect("http", "dict://127.0.0.1/x"), ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {redirect("https", servers_->Url("http", name)), ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR},
      {redirect("http", servers_->Url("http", "redirect")), ERROR_HTTP_REDIRECT_FAILED},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(OpenUrl(online_, c.url), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(WinInetLayer, MisbehavingServersFailInBoundedTimeWithTheReasonKept) {
  // These three must be set before the opens they are to govern and stay in place until the test
  // ends. One second keeps the cases that wait for a timeout short.
  ScopedVariable stall("RUZIVOZ_WININET_STALL_TIMEOUT", "1");
  ScopedVariable connect("RUZIVOZ_WININET_CONNECT_TIMEOUT", "1");
  ScopedVariable largest("RUZIVOZ_WININET_MAX_BYTES", std::to_string(1 << 20));
  // Exactly 1048576 bytes, and one byte more in the next file, to pin down that the limit itself
  // is still allowed.
  const std::string at_limit = Serve(Pattern(1 << 20, 5), "at-limit");
  const std::string past_limit = Serve(Pattern((1 << 20) + 1, 6), "past-limit");
  const struct {
    std::string url;
    DWORD error;
    // The status that arrived before the fetch failed. It is 0 where no HTTP answer came: for ftp
    // and for servers that were never connected to.
    DWORD http_status;
    bool connected;
  } cases[] = {
      {servers_->Url("http", "endless"), ERROR_FILE_TOO_LARGE, 200, true},
      {servers_->Url("http", "claims/2000000000"), ERROR_FILE_TOO_LARGE, 200, true},
      {servers_->Url("http", past_limit), ERROR_FILE_TOO_LARGE, 200, true},
      {servers_->Url("ftp", past_limit), ERROR_FILE_TOO_LARGE, 0, true},
      {servers_->Url("http", "drip"), ERROR_INTERNET_TIMEOUT, 200, true},
      {servers_->Url("http", "stall"), ERROR_INTERNET_TIMEOUT, 200, true},
      {servers_->Url("http", "cut"), ERROR_INTERNET_CONNECTION_RESET, 200, true},
      {servers_->Url("http", "status/404"), ERROR_INTERNET_ITEM_NOT_FOUND, 404, true},
      {servers_->Url("down", "x.bin"), ERROR_INTERNET_CANNOT_CONNECT, 0, false},
      {servers_->Url("silent", "x.bin"), ERROR_INTERNET_TIMEOUT, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    // The steady clock, because a change of the system time must not lengthen or shorten the
    // measured wait.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenUrl(online_, c.url), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    WinInetFetchFailure failure{};
    ASSERT_TRUE(WinInetTakeFetchFailure(&failure));
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(failure.http_status, c.http_status);
    // A BOOL may hold any nonzero value for true, so it is compared with FALSE before it meets a
    // bool.
    EXPECT_EQ(failure.connected != FALSE, c.connected);
    EXPECT_EQ(failure.stall_timeout_seconds, 1u);
    EXPECT_EQ(failure.connect_timeout_seconds, 1u);
    EXPECT_EQ(failure.max_bytes, uint64_t(1) << 20);
    EXPECT_FALSE(WinInetTakeFetchFailure(&failure)); // taken once
    EXPECT_EQ(OpenUrl(offline_, c.url), nullptr);     // nothing was cached
  }
  // A resource of the largest size is fetched, and then no failure is kept.
  for (const char *scheme : {"http", "ftp"}) {
    Handle fine(OpenUrl(online_, servers_->Url(scheme, at_limit)));
    ASSERT_TRUE(fine) << scheme;
    EXPECT_EQ(ReadAll(fine.get()).size(), std::size_t(1) << 20);
    WinInetFetchFailure failure{};
    EXPECT_FALSE(WinInetTakeFetchFailure(&failure));
  }
}

TEST_F(WinInetLayer, BodiesAreHeldInFilesWithoutAName) {
  test_support::TempDir temporary;
  const std::string data = Pattern(300000, 7);
  const std::string url = servers_->Url("http", Serve(data));
  {
    // Set only for this block, so the body of the first fetch is created in the empty directory.
    // The directory must still look empty while the handle is open and readable.
    ScopedVariable directory("TMPDIR", temporary.path().string());
    Handle file(OpenUrl(online_, url));
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    EXPECT_TRUE(ReadAll(file.get()) == data);
  }
  // With no directory to create the body in, the open fails although the server would deliver. The
  // offline open below succeeds under the same setting, so serving from the cache needs no new
  // file.
  ScopedVariable missing("TMPDIR", (temporary / "missing").string());
  EXPECT_EQ(OpenUrl(online_, url), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_MAKE);
  Handle cached(OpenUrl(offline_, url)); // the first fetch stays served
  ASSERT_TRUE(cached);
  EXPECT_TRUE(ReadAll(cached.get()) == data);
}

TEST_F(WinInetLayer, CertificatesAndHostNamesAreVerified) {
  const std::string name = Serve("secret");
  Handle trusted(OpenUrl(online_, servers_->Url("https", name)));
  ASSERT_TRUE(trusted);
  EXPECT_EQ(ReadAll(trusted.get()), "secret");

  std::string by_name = servers_->Url("https", name);
  by_name.replace(by_name.find("127.0.0.1"), 9, "localhost"); // the certificate names the address
  // An unknown issuer and a name that does not match are different faults, but both are reported
  // as the same error.
  for (const std::string &url : {servers_->Url("https_untrusted", name), by_name}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(OpenUrl(online_, url), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_CA);
  }
}

TEST_F(WinInetLayer, ReadsAndThePointerMoveWithinTheResource) {
  const std::string data = Pattern(10000, 4);
  Handle file(OpenUrl(online_, servers_->Url("http", Serve(data))));
  ASSERT_TRUE(file);
  char buffer[100];
  DWORD got = 0;
  ASSERT_TRUE(InternetReadFile(file.get(), buffer, 100, &got));
  EXPECT_EQ(std::string(buffer, got), data.substr(0, 100));

  // The rows depend on their order, since each starts where the read after the previous one ended.
  // The first read leaves 100, so +50 gives 150; reading 10 bytes gives 160, and -20 then gives
  // 140.
  const struct {
    LONG distance;
    DWORD method;
    DWORD position; // INVALID_SET_FILE_POINTER: refused, the position stays
  } moves[] = {
      {50, FILE_CURRENT, 150},
      {-20, FILE_CURRENT, 140},
      {0, FILE_END, 10000},
      {-1, FILE_END, 9999},
      {7, FILE_BEGIN, 7},
      {-1, FILE_BEGIN, INVALID_SET_FILE_POINTER},
      {5, 3, INVALID_SET_FILE_POINTER},
      {-10001, FILE_END, INVALID_SET_FILE_POINTER},
      {20000, FILE_BEGIN, 10000}, // stops at the end
  };
  DWORD position = 100;
  for (const auto &m : moves) {
    SCOPED_TRACE(testing::Message() << m.distance << " by method " << m.method);
    EXPECT_EQ(InternetSetFilePointer(file.get(), m.distance, nullptr, m.method, 0), m.position);
    if (m.position == INVALID_SET_FILE_POINTER) {
      // FILE_END is the highest valid method, so a larger number is a bad parameter. The other
      // refusals are moves to before the start, such as -10001 from an end at 10000.
      EXPECT_EQ(GetLastError(),
                m.method > FILE_END ? ERROR_INVALID_PARAMETER : ERROR_NEGATIVE_SEEK);
    } else {
      position = m.position;
    }
    // Reading after every row, refused ones included, shows where the pointer really is, not just
    // what the call returned.
    ASSERT_TRUE(InternetReadFile(file.get(), buffer, 10, &got));
    EXPECT_EQ(std::string(buffer, got), data.substr(position, 10));
    // Adds what was delivered, not 10: from 9999 only one byte is left, and at 10000 none.
    position += got;
  }
  // A pointer for the high half of the distance is refused even when the half it holds is 0.
  LONG high = 0;
  EXPECT_EQ(InternetSetFilePointer(file.get(), 0, &high, FILE_BEGIN, 0), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  ASSERT_EQ(InternetSetFilePointer(file.get(), 0, nullptr, FILE_END, 0), 10000u);
  // Preset to a wrong value, so that the 0 below proves the call wrote it.
  got = 99;
  EXPECT_TRUE(InternetReadFile(file.get(), buffer, 100, &got)); // the end: success, no bytes
  EXPECT_EQ(got, 0u);
  // A null buffer is refused even here at the end, where there would be nothing to copy.
  EXPECT_FALSE(InternetReadFile(file.get(), nullptr, 100, &got));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinInetLayer, HandlesAreCheckedForLifeAndKind) {
  const std::string name = Serve("abc");
  // A raw handle, because the test closes it by hand and then goes on using the stale value.
  HINTERNET file = OpenUrl(online_, servers_->Url("ftp", name));
  ASSERT_NE(file, nullptr);
  // The two roots of the fixture and this file.
  EXPECT_EQ(WinInetLiveHandleCount(), live_before_ + 3);

  char buffer[10];
  DWORD got = 0;
  // A live handle of the wrong kind has its own error, distinct from that of a dead one. It holds
  // both ways: a root cannot be read, and a file cannot serve as a root below.
  EXPECT_FALSE(InternetReadFile(online_, buffer, 10, &got));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(OpenUrl(file, servers_->Url("ftp", name)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);

  EXPECT_TRUE(InternetCloseHandle(file));
  // A closed handle, a number that was never a handle and null are all answered with the same
  // error, without being followed as pointers.
  for (HINTERNET stale :
       {file, reinterpret_cast<HINTERNET>(uintptr_t(0x7654321)), static_cast<HINTERNET>(nullptr)}) {
    EXPECT_FALSE(InternetReadFile(stale, buffer, 10, &got));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetCloseHandle(stale));
    EXPECT_EQ(InternetSetFilePointer(stale, 0, nullptr, FILE_BEGIN, 0), INVALID_SET_FILE_POINTER);
  }
  EXPECT_EQ(InternetOpenW(u"test", 2, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinInetLayer, ThreadsFetchAndReadAtTheSameTime) {
  constexpr int kThreads = 8;
  std::vector<std::string> data;
  std::vector<std::string> urls;
  for (int i = 0; i < kThreads; ++i) {
    // Size and seed both differ for each thread, so bytes delivered to the wrong thread cannot
    // match.
    data.push_back(Pattern(30000 + i, 10 + i));
    urls.push_back(
        servers_->Url(i % 2 == 0 ? "http" : "ftp", Serve(data.back(), std::to_string(i))));
  }
  // Each thread writes only its own int, so no lock is needed. A vector of bool would pack
  // neighbours into shared bytes and make those writes a data race.
  std::vector<int> matched(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing it. Everything else is
    // captured by reference, which requires the joins below to come before those locals end.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        // The first round fetches and fills the cache, the other two read from it. Each adds 1
        // when the bytes match, so every thread must reach 3.
        Handle file(OpenUrl(round == 0 ? online_ : offline_, urls[i]));
        matched[i] += file && ReadAll(file.get()) == data[i];
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(matched, std::vector<int>(kThreads, 3));
}

TEST(WinInetLimits, TheEnvironmentSetsThemWithinBounds) {
  // Each text is given to both variables. A number that is too large is cut to the upper bound,
  // even one too long for 64 bits, while 0, a negative number, trailing letters or an empty text
  // give the default. For the size the default and the upper bound are the same number.
  const struct {
    const char *value;
    uint64_t max_bytes;
    long stall_seconds;
  } cases[] = {
      {"7", 7, 7},
      {"5000000000", INT32_MAX, 24 * 3600}, // positions are 32-bit; a day is the longest wait
      {"0", INT32_MAX, 30},                 // no limit is not a limit: the default
      {"-5", INT32_MAX, 30},
      {"12x", INT32_MAX, 30},
      {"", INT32_MAX, 30},
      {"99999999999999999999999", INT32_MAX, 24 * 3600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    ScopedVariable largest("RUZIVOZ_WININET_MAX_BYTES", c.value);
    ScopedVariable stall("RUZIVOZ_WININET_STALL_TIMEOUT", c.value);
    // Read after the variables are set. The rows only work because the limits are taken from the
    // environment at each call, not kept from an earlier one.
    wininet::TransferLimits limits = wininet::CurrentLimits();
    EXPECT_EQ(limits.max_bytes, c.max_bytes);
    EXPECT_EQ(limits.stall_seconds, c.stall_seconds);
    // Not set here, so this expects the default and relies on the environment of the run leaving
    // RUZIVOZ_WININET_CONNECT_TIMEOUT alone.
    EXPECT_EQ(limits.connect_seconds, 30);
  }
}

// The cache's limit, with resources of a few bytes standing for large ones.
wininet::Resource ResourceOf(std::size_t size) {
  DWORD error = 0;
  std::unique_ptr<wininet::ResourceFile> file = wininet::ResourceFile::Create(error);
  EXPECT_TRUE(file) << error;
  if (file) {
    // The temporary string lives until Append returns. On a failure the error number is printed
    // with the message.
    EXPECT_TRUE(file->Append(std::string(size, 'x').data(), size, error)) << error;
  }
  return file;
}

TEST(WinInetCache, TheOldestLeaveFirstAndAResourceCountsOnceUnderAllItsNames) {
  wininet::UrlCache cache(100);
  wininet::Resource first = ResourceOf(40);
  wininet::Resource redirected = ResourceOf(55);
  cache.Store({"u:first"}, first);
  cache.Store({"u:asked", "u:served"}, redirected);
  // 40 + 55: the second resource has two names but is counted once.
  EXPECT_EQ(cache.bytes(), 95u);
  EXPECT_EQ(cache.Find("u:first"), first);
  EXPECT_EQ(cache.Find("u:asked"), redirected);
  EXPECT_EQ(cache.Find("u:served"), redirected);

  // Replacing what one name holds leaves the resource under its other name.
  wininet::Resource again = ResourceOf(30);
  cache.Store({"u:asked"}, again);
  EXPECT_EQ(cache.Find("u:served"), redirected);
  EXPECT_EQ(cache.Find("u:first"), nullptr); // 40 + 55 + 30 > 100: the oldest went
  // 55 + 30: u:served still holds the resource of 55 bytes, so its size keeps counting after
  // u:asked moved on.
  EXPECT_EQ(cache.bytes(), 85u);

  // The newest stays, also when it alone passes the limit.
  wininet::Resource large = ResourceOf(150);
  // 85 + 150 passes 100, so both older resources leave, and 150 bytes remain although that is
  // still over the limit.
  cache.Store({"u:large", "u:large-served"}, large);
  EXPECT_EQ(cache.Find("u:large"), large);
  EXPECT_EQ(cache.Find("u:large-served"), large);
  EXPECT_EQ(cache.Find("u:served"), nullptr);
  EXPECT_EQ(cache.Find("u:asked"), nullptr);
  EXPECT_EQ(cache.bytes(), 150u);
  // A handle that holds a resource the cache let go still reads it.
  char byte = 0;
  std::size_t delivered = 0;
  DWORD error = 0;
  // Ten bytes are asked for at offset 39 of 40, so one is delivered, which is why a single char is
  // enough room.
  EXPECT_TRUE(first->ReadAt(39, &byte, 10, delivered, error));
  EXPECT_EQ(delivered, 1u);
  EXPECT_EQ(byte, 'x');
}

} // namespace
