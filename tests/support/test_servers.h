// The local HTTP, HTTPS and FTP servers that the URL tests read from,
// started by test_servers.py. Under CTest a fixture starts them once for
// the run and RUZ_TEST_SERVERS names their directory; that is also how a
// Windows test program under Wine gets them. A POSIX test program run by
// hand starts its own and stops them when it exits.
//
// RUZ_TEST_SERVERS_SCRIPT (the script's path) is given by the build.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace test_support {

struct TestServers {
  // Base URLs, each ending in "/": http, https (its certificate signed by
  // the authority in ca_file), https_untrusted (a certificate nobody
  // trusts), ftp, down (a port where nothing listens) and silent (a port
  // where connections never complete).
  std::map<std::string, std::string> base;
  std::filesystem::path root;    // the directory all of them serve
  std::filesystem::path ca_file; // the test certificate authority

  std::string Url(const std::string &server, const std::string &path) const {
    auto found = base.find(server);
    return found == base.end() ? std::string() : found->second + path;
  }
};

namespace detail {

inline std::string Quoted(const std::filesystem::path &path) { return "'" + path.string() + "'"; }

inline std::string ScriptCommand(const char *verb, const std::filesystem::path &state) {
  return std::string("/usr/bin/python3 ") + Quoted(RUZ_TEST_SERVERS_SCRIPT) + " " + verb + " " +
         Quoted(state);
}

// Servers this process started itself; stopped at exit.
class OwnServers {
public:
  OwnServers() {
#ifndef _WIN32
    state_ =
        std::filesystem::temp_directory_path() / ("ruzivoz-servers-" + std::to_string(::getpid()));
    started_ = std::system(ScriptCommand("start", state_).c_str()) == 0;
#endif
  }
  ~OwnServers() {
    if (started_)
      std::system(ScriptCommand("stop", state_).c_str());
  }
  OwnServers(const OwnServers &) = delete;
  OwnServers &operator=(const OwnServers &) = delete;

  bool started() const { return started_; }
  const std::filesystem::path &state() const { return state_; }

private:
  std::filesystem::path state_;
  bool started_ = false;
};

inline std::unique_ptr<TestServers> Load(const std::filesystem::path &state) {
  std::ifstream list(state / "servers.txt");
  if (!list)
    return nullptr;
  auto servers = std::make_unique<TestServers>();
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name, url;
    if (fields >> name >> url)
      servers->base[name] = url;
  }
  servers->root = std::filesystem::absolute(state / "root");
  servers->ca_file = std::filesystem::absolute(state / "ca.pem");
#ifndef _WIN32
  // Our WinINet layer trusts the test authority; the system's WinINet on
  // Windows does not read this.
  ::setenv("RUZIVOZ_WININET_CA_FILE", servers->ca_file.c_str(), 1);
#endif
  return servers;
}

} // namespace detail

// The servers of this run, or null when none could be started.
inline const TestServers *Servers() {
  static const std::unique_ptr<TestServers> servers = [] {
    if (const char *state = std::getenv("RUZ_TEST_SERVERS"); state != nullptr && *state != 0)
      return detail::Load(state);
    static detail::OwnServers own;
    return own.started() ? detail::Load(own.state()) : nullptr;
  }();
  return servers.get();
}

} // namespace test_support
