// Serves the fixture search engine on 127.0.0.1 until killed, for benchmarks and for trying the
// programs by hand:
//
//   verodero-fixture-engine [--pages N] [--entries N] [--delay-ms N] [--utf8] [--tls CERT KEY]
//                           [--search-limit N --captcha FILE] [--proxies N]
//
// Prints the port, then one connect-to entry per engine host, one per line, then the URL of each proxy.
// With --tls the engine serves https with the PEM certificate and key given, and the entries map port
// 443. With --search-limit a client address gets the page of --captcha for every search beyond N within
// a second. --proxies starts N forwarding proxies on 127.0.0.2 and up, each dialling the engine from its
// own address (at most 20).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixture_engine.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kUsage =
    "usage: verodero-fixture-engine [--pages N] [--entries N] [--delay-ms N] [--utf8] [--tls CERT KEY]\n"
    "                               [--search-limit N --captcha FILE] [--proxies N]\n";

}  // namespace

int main(int argc, char** argv) {
  vd::test::FixtureOptions options;
  int proxy_count = 0;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](const char* name) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        std::exit(2);
      }
      return std::atoi(argv[++i]);
    };
    if (std::strcmp(argv[i], "--pages") == 0) {
      options.pages = value("--pages");
    } else if (std::strcmp(argv[i], "--entries") == 0) {
      options.entries = value("--entries");
    } else if (std::strcmp(argv[i], "--delay-ms") == 0) {
      options.delay = std::chrono::milliseconds(value("--delay-ms"));
    } else if (std::strcmp(argv[i], "--search-limit") == 0) {
      options.search_limit = value("--search-limit");
    } else if (std::strcmp(argv[i], "--captcha") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "--captcha needs a file\n");
        return 2;
      }
      options.captcha_page = vd::test::read_file(argv[++i]);
      if (options.captcha_page.empty()) {
        std::fprintf(stderr, "verodero-fixture-engine: cannot read %s\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--proxies") == 0) {
      proxy_count = value("--proxies");
      if (proxy_count < 0 || proxy_count > 20) {
        std::fprintf(stderr, "--proxies takes 0 to 20\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--utf8") == 0) {
      options.utf8 = true;
    } else if (std::strcmp(argv[i], "--tls") == 0) {
      if (i + 2 >= argc) {
        std::fprintf(stderr, "--tls needs a certificate and a key\n");
        return 2;
      }
      options.tls = vd::test::TlsFiles{argv[i + 1], argv[i + 2]};
      i += 2;
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  // The server aborts on files it cannot use; a person who typed a wrong path gets a message instead.
  if (options.tls) {
    std::string error;
    if (!vd::test::TlsServerContext::load(*options.tls, &error)) {
      std::fprintf(stderr, "verodero-fixture-engine: %s\n", error.c_str());
      return 2;
    }
  }
  vd::test::FixtureEngine engine(options);
  std::vector<std::unique_ptr<vd::test::ForwardingProxy>> proxies;
  for (int n = 0; n < proxy_count; ++n) {
    proxies.push_back(std::make_unique<vd::test::ForwardingProxy>(vd::test::ForwardingProxyOptions{
        .address = "127.0.0." + std::to_string(2 + n), .upstream = engine.server().authority()}));
  }
  std::printf("%d\n", engine.server().port());
  for (const std::string& entry : engine.connect_to_all()) std::printf("%s\n", entry.c_str());
  for (const auto& proxy : proxies) std::printf("%s\n", proxy->url().c_str());
  std::fflush(stdout);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int received = 0;
  sigwait(&set, &received);
  return 0;
}
