// The tests' HTTP server and fixture engine over TLS, with certificates made at run time: real clients
// (the curl program, the product's web layer, a small OpenSSL client of our own) against the server on
// 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/blocking_web.h"
#include "tests/support/fixture_engine.h"
#include "tests/support/http_server.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "web/connect_to.h"
#include "web/cookie_store.h"
#include "web/web_request.h"

namespace vd {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::FixtureEngine;
using test::FixtureOptions;
using test::HttpReply;
using test::HttpServer;
using test::TestCertificates;

const TestCertificates& certificates() { return test::shared_test_certificates(); }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A TCP connection to 127.0.0.1:port with reads and writes that give up after the time given; -1 when it
// could not be made. The caller closes it.
int connect_loopback(int port, std::chrono::milliseconds io_timeout) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{static_cast<time_t>(io_timeout.count() / 1000),
                static_cast<suseconds_t>(io_timeout.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A blocking TLS client on one connection that trusts the test CA and checks the server's name. Every
// send() is one TLS record, so a test decides where the server's reads split a request.
class TlsClient {
 public:
  enum class End { enough, closed, broken, timed_out };

  TlsClient(int port, const std::string& name, std::chrono::milliseconds io_timeout = 2s)
      : context_(SSL_CTX_new(TLS_client_method())) {
    if (context_ == nullptr ||
        SSL_CTX_load_verify_locations(context_.get(), certificates().ca_certificate.c_str(), nullptr) != 1)
      return;
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    fd_ = connect_loopback(port, io_timeout);
    if (fd_ < 0) return;
    ssl_.reset(SSL_new(context_.get()));
    connected_ = ssl_ != nullptr && SSL_set_fd(ssl_.get(), fd_) == 1 &&
                 SSL_set_tlsext_host_name(ssl_.get(), name.c_str()) == 1 &&
                 SSL_set1_host(ssl_.get(), name.c_str()) == 1 && SSL_connect(ssl_.get()) == 1;
    ERR_clear_error();
  }
  ~TlsClient() {
    ssl_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  bool connected() const { return connected_; }

  bool send(std::string_view bytes) {
    std::size_t written = 0;
    return SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written) == 1 && written == bytes.size();
  }

  // Reads until `wanted` bytes have come, the server ended the connection or a read timed out; end()
  // tells which.
  std::string receive(std::size_t wanted) {
    std::string got;
    char chunk[16384];
    while (got.size() < wanted) {
      std::size_t n = 0;
      int result = SSL_read_ex(ssl_.get(), chunk, sizeof chunk, &n);
      if (result == 1) {
        got.append(chunk, n);
        continue;
      }
      const int error = SSL_get_error(ssl_.get(), result);
      ERR_clear_error();
      end_ = error == SSL_ERROR_ZERO_RETURN ? End::closed
             : error == SSL_ERROR_WANT_READ ? End::timed_out
                                            : End::broken;
      return got;
    }
    end_ = End::enough;
    return got;
  }
  End end() const { return end_; }

 private:
  struct FreeContext {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  struct FreeSsl {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };
  std::unique_ptr<SSL_CTX, FreeContext> context_;
  std::unique_ptr<SSL, FreeSsl> ssl_;
  int fd_ = -1;
  bool connected_ = false;
  End end_ = End::enough;
};

struct CurlOutcome {
  int exit_status = -1;  // curl's: 0 done, 18 partial body, 28 time-out, 60 certificate not verified
  int http_status = 0;
  std::string body;
  std::string err;
};

// Runs the curl program with the arguments after options that keep it to what the test says: no
// configuration file, no proxy from the environment.
CurlOutcome run_curl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"curl",        "--disable",     "--noproxy",  "*",
                                   "--silent",    "--show-error",  "--max-time", "10",
                                   "--write-out", "\n%{http_code}"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  test::ProgramResult run = test::run_program(argv);
  CurlOutcome outcome;
  outcome.exit_status = run.exit_status;
  outcome.err = run.error + run.err;
  const std::size_t last_line = run.out.rfind('\n');
  if (last_line != std::string::npos) {
    outcome.body = run.out.substr(0, last_line);
    outcome.http_status = std::atoi(run.out.c_str() + last_line + 1);
  }
  return outcome;
}

// A TLS server with the shared certificates; a test fails at set-up, with openssl's reason, when the
// certificates could not be made.
class TlsServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificates().ok()) << certificates().error;
    server.emplace(test::HttpServerOptions{.tls = certificates().server_files()});
  }

  std::string port() const { return std::to_string(server->port()); }

  std::optional<HttpServer> server;
};

TEST(TestCertificates, TheServerCertificateNamesWhatItWasAskedForAndChainsToTheCa) {
  struct Case {
    std::vector<std::string> names;
    std::string alt_names;  // as openssl prints them
  };
  const Case cases[] = {
      {test::default_certificate_names(),
       "DNS:www.baidu.com, DNS:www.so.com, DNS:www.sogou.com, DNS:www.google.com, DNS:www.bing.com, "
       "DNS:cn.bing.com, DNS:localhost, IP Address:127.0.0.1"},
      {{"only.test", "*.wild.test", "::1"}, "DNS:only.test, DNS:*.wild.test, IP Address:0:0:0:0:0:0:0:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alt_names);
    test::TempDir folder;
    const TestCertificates made = test::make_test_certificates(folder.path(), c.names);
    ASSERT_TRUE(made.ok()) << made.error;
    const test::ProgramResult shown =
        test::run_program({"openssl", "x509", "-in", made.server_certificate, "-noout", "-ext",
                           "subjectAltName,basicConstraints"});
    EXPECT_NE(shown.out.find(c.alt_names + "\n"), std::string::npos) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("CA:FALSE"), std::string::npos) << shown.out;
    const test::ProgramResult verified =
        test::run_program({"openssl", "verify", "-CAfile", made.ca_certificate, made.server_certificate});
    EXPECT_EQ(verified.exit_status, 0) << verified.out << verified.err;
  }
  ASSERT_TRUE(certificates().ok()) << certificates().error;
}

TEST(TestCertificates, FailuresSayWhyAndGiveNoFiles) {
  test::TempDir folder;
  // A folder where openssl cannot write the CA's key.
  ASSERT_EQ(::mkdir(folder.file("blocked").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(folder.file("blocked/ca.key").c_str(), 0700), 0);
  struct Case {
    std::string folder;
    std::vector<std::string> names;
    std::string reason;
  };
  const Case cases[] = {
      {folder.path(), {}, "at least one name"},
      {folder.path(), {"a.test, DNS:b.test"}, "not a host name or address: \"a.test, DNS:b.test\""},
      {folder.path(), {"line\nbreak.test"}, "not a host name"},
      {folder.file("missing"), {"a.test"}, "cannot write"},
      {folder.file("blocked"), {"a.test"}, "openssl genpkey ended with status 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const TestCertificates made = test::make_test_certificates(c.folder, c.names);
    EXPECT_NE(made.error.find(c.reason), std::string::npos) << made.error;
    EXPECT_EQ(made.ca_certificate + made.server_certificate + made.server_key, "");
  }
}

TEST(TlsServerContext, FilesThatCannotServeAreNamedInTheReason) {
  ASSERT_TRUE(certificates().ok()) << certificates().error;
  const TestCertificates& set = certificates();
  struct Case {
    test::TlsFiles files;
    std::string reason;
  };
  const Case cases[] = {
      {{set.server_certificate + ".missing", set.server_key},
       "cannot load the certificate " + set.server_certificate},
      {{set.server_key, set.server_key}, "cannot load the certificate " + set.server_key},
      {{set.server_certificate, set.ca_certificate}, "cannot load the key " + set.ca_certificate},
      // The CA's key is a good key, only not the server certificate's.
      {{set.server_certificate, set.server_key.substr(0, set.server_key.rfind('/')) + "/ca.key"}, "ca.key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::string error;
    EXPECT_FALSE(test::TlsServerContext::load(c.files, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(test::TlsServerContext::load(set.server_files(), &error)) << error;
}

TEST_F(TlsServerTest, CurlTrustingTheCaReachesEveryNameTheCertificateHolds) {
  server->on("/probe", HttpReply::page("tls ok"));
  EXPECT_EQ(server->url("/probe"), "https://127.0.0.1:" + port() + "/probe");
  const std::string& ca = certificates().ca_certificate;
  struct Case {
    std::vector<std::string> arguments;
    std::string host_line;
  };
  std::vector<Case> cases = {
      {{"--cacert", ca, server->url("/probe")}, "127.0.0.1:" + port()},
      {{"--cacert", ca, "--resolve", "localhost:" + port() + ":127.0.0.1",
        "https://localhost:" + port() + "/probe"},
       "localhost:" + port()},
      {{"--cacert", ca, "--resolve", "cn.bing.com:" + port() + ":127.0.0.1",
        "https://cn.bing.com:" + port() + "/probe"},
       "cn.bing.com:" + port()},
  };
  for (const char* host :
       {"www.baidu.com", "www.so.com", "www.sogou.com", "www.google.com", "www.bing.com"}) {
    cases.push_back({{"--cacert", ca, "--connect-to", std::string(host) + ":443:127.0.0.1:" + port(),
                      "https://" + std::string(host) + "/probe"},
                     host});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_line);
    server->clear_requests();
    const CurlOutcome outcome = run_curl(c.arguments);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(outcome.http_status, 200);
    EXPECT_EQ(outcome.body, "tls ok");
    ASSERT_EQ(server->request_count(), 1u);
    EXPECT_EQ(server->requests()[0].header("Host"), c.host_line);
  }
}

TEST_F(TlsServerTest, WithoutTheCaOrForAnotherNameCurlRefusesBeforeSendingTheRequest) {
  server->on("/probe", HttpReply::page("tls ok"));
  const std::string& ca = certificates().ca_certificate;
  const std::vector<std::vector<std::string>> cases = {
      {server->url("/probe")},
      {"--connect-to", "www.baidu.com:443:127.0.0.1:" + port(), "https://www.baidu.com/probe"},
      {"--cacert", ca, "--resolve", "www.example.com:" + port() + ":127.0.0.1",
       "https://www.example.com:" + port() + "/probe"},
      {"--cacert", ca, "--connect-to", "baidu.com:443:127.0.0.1:" + port(), "https://baidu.com/probe"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    const CurlOutcome outcome = run_curl(arguments);
    EXPECT_EQ(outcome.exit_status, 60) << outcome.err;
  }
  EXPECT_EQ(server->connection_count(), cases.size());
  EXPECT_EQ(server->request_count(), 0u);
}

TEST_F(TlsServerTest, AcceptsTls12AndTls13) {
  server->on("/probe", HttpReply::page("tls ok"));
  const std::vector<std::vector<std::string>> versions = {{"--tlsv1.2", "--tls-max", "1.2"}, {"--tlsv1.3"}};
  for (std::vector<std::string> arguments : versions) {
    SCOPED_TRACE(arguments[0]);
    arguments.insert(arguments.end(), {"--cacert", certificates().ca_certificate, server->url("/probe")});
    const CurlOutcome outcome = run_curl(arguments);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    EXPECT_EQ(outcome.body, "tls ok");
  }
}

// Requests split across TLS records at awkward places, two of them in one record, a zero byte and
// high bytes in a body, and a body larger than a record: each request is recorded byte for byte and
// answered in turn.
TEST_F(TlsServerTest, RequestsAreRecordedExactlyWhereverTheRecordsSplitThem) {
  const std::string body = "k=\0\xfe\xff\r\n\r\nend"s;
  const std::string post =
      "POST /form?x=1 HTTP/1.1\r\nHost: www.baidu.com\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nX-Empty:\r\n\r\n" + body;
  const std::string get = "GET /page HTTP/1.1\r\nHost: www.baidu.com\r\n\r\n";
  const std::string big_body(40000, 'b');
  const std::string big =
      "PUT /big HTTP/1.1\r\nHost: www.baidu.com\r\nContent-Length: 40000\r\n\r\n" + big_body;
  const std::string stream = post + get + big;
  const std::size_t post_blank = post.find("\r\n\r\n");
  const std::size_t cuts[] = {
      3, post_blank + 1, post_blank + 3, post.size() - 5, post.size() + 20, stream.size()};

  const HttpReply form = HttpReply::page("form");
  const HttpReply page = HttpReply::page("pa\0ge"s);
  const HttpReply stored = HttpReply::page("stored");
  server->script({form, page, stored});
  TlsClient client(server->port(), "www.baidu.com");
  ASSERT_TRUE(client.connected());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    ASSERT_TRUE(client.send(std::string_view(stream).substr(from, cut - from)));
    from = cut;
  }
  const std::string expected = form.wire_bytes() + page.wire_bytes() + stored.wire_bytes();
  EXPECT_EQ(client.receive(expected.size()), expected);

  ASSERT_TRUE(server->wait_for_requests(3));
  const std::vector<test::HttpRequest> requests = server->requests();
  EXPECT_EQ(requests[0].raw, post);
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].header("X-Empty"), "");
  EXPECT_EQ(requests[1].raw, get);
  EXPECT_EQ(requests[2].raw, big);
  EXPECT_EQ(server->connection_count(), 1u);
}

TEST_F(TlsServerTest, ScriptedTroubleReachesTheClientInsideTls) {
  const std::string body(300, 'x');
  const std::string wire = HttpReply::page(body).wire_bytes();
  auto cut = [&](bool close) {
    HttpReply reply = HttpReply::page(body);
    reply.cut_at = 50;
    reply.close_after_cut = close;
    return reply;
  };
  auto closing = [&] {
    HttpReply reply = HttpReply::page(body);
    reply.close_connection = true;
    return reply;
  };
  auto late = [&] {
    HttpReply reply = HttpReply::page(body);
    reply.delay = 300ms;
    return reply;
  };
  struct Case {
    const char* name;
    HttpReply reply;
    std::string received;
    TlsClient::End end;
  };
  const Case cases[] = {
      {"silent", HttpReply::silent(), "", TlsClient::End::timed_out},
      {"cut, then stalled", cut(false), wire.substr(0, 50), TlsClient::End::timed_out},
      {"cut, then closed", cut(true), wire.substr(0, 50), TlsClient::End::closed},
      {"closed after the reply", closing(), closing().wire_bytes(), TlsClient::End::closed},
      {"late", late(), wire, TlsClient::End::timed_out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->on("/trouble", c.reply);
    TlsClient client(server->port(), "www.so.com", 1s);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET /trouble HTTP/1.1\r\nHost: www.so.com\r\n\r\n"));
    // Asking for more than the reply shows how the connection goes on after it.
    EXPECT_EQ(client.receive(wire.size() + 100), c.received);
    EXPECT_EQ(client.end(), c.end);
  }
}

// What the curl program (libcurl, like the product's web layer) makes of a silent server and of a reply
// cut off in its body.
TEST_F(TlsServerTest, CurlTimesOutOnASilentReplyAndReportsACutReply) {
  HttpReply cut = HttpReply::page(std::string(300, 'x'));
  cut.cut_at = cut.wire_bytes().size() - 100;
  cut.close_after_cut = true;
  server->on("/silent", HttpReply::silent());
  server->on("/cut", cut);
  struct Case {
    std::string path;
    int exit_status;  // curl's: 28 time-out, 18 body shorter than announced
  };
  for (const Case& c : {Case{"/silent", 28}, Case{"/cut", 18}}) {
    SCOPED_TRACE(c.path);
    const CurlOutcome outcome =
        run_curl({"--cacert", certificates().ca_certificate, "--max-time", "1", server->url(c.path)});
    EXPECT_EQ(outcome.exit_status, c.exit_status) << outcome.err;
  }
  EXPECT_EQ(server->request_count(), 2u);
}

// A client that leaves before its reply comes: the server's writes then fail, with SIGPIPE unless the
// server keeps it off, and that must end the one connection, not the test program.
TEST_F(TlsServerTest, AClientLeavingBeforeItsReplyEndsOnlyItsOwnConnection) {
  HttpReply late = HttpReply::page(std::string(std::size_t{4} << 20, 'l'));
  late.delay = 200ms;
  server->on("/late", late);
  server->on("/probe", HttpReply::page("tls ok"));
  {
    TlsClient leaving(server->port(), "www.sogou.com", 50ms);
    ASSERT_TRUE(leaving.connected());
    ASSERT_TRUE(leaving.send("GET /late HTTP/1.1\r\nHost: www.sogou.com\r\n\r\n"));
    // Takes in what the server sent after the handshake, so that the close below is an orderly one.
    EXPECT_EQ(leaving.receive(1), "");
  }
  std::this_thread::sleep_for(500ms);
  const CurlOutcome outcome = run_curl({"--cacert", certificates().ca_certificate, server->url("/probe")});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.body, "tls ok");
}

// Clients that stop at points of the handshake: a destructor that waited for them would hang the
// test program, and a handshake on the accepting thread would keep everyone else out.
TEST_F(TlsServerTest, ClientsStuckInTheHandshakeHoldUpNeitherOthersNorTheDestructor) {
  server->on("/probe", HttpReply::page("tls ok"));
  const std::string stuck_at[] = {
      "",                               // connected, sent nothing
      "\x16\x03\x01"s,                  // part of a record header
      "\x16\x03\x01\x02\x00\x01\x00"s,  // a record that promises 512 bytes
  };
  std::vector<int> clients;
  for (const std::string& bytes : stuck_at) {
    const int fd = connect_loopback(server->port(), 1s);
    ASSERT_GE(fd, 0);
    clients.push_back(fd);
    if (!bytes.empty()) {
      ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
  }
  const auto connected = std::chrono::steady_clock::now();
  while (server->connection_count() < clients.size() && seconds_since(connected) < 5)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server->connection_count(), clients.size());

  const CurlOutcome outcome = run_curl({"--cacert", certificates().ca_certificate, server->url("/probe")});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(outcome.body, "tls ok");

  const auto start = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(seconds_since(start), 1.0);
  for (int fd : clients) ::close(fd);
}

TEST_F(TlsServerTest, TheDestructorReturnsPromptlyWhileAReplyIsHeldBack) {
  HttpReply late = HttpReply::page("late");
  late.delay = 30s;
  server->on("/silent", HttpReply::silent());
  server->on("/late", late);
  TlsClient silent(server->port(), "localhost");
  TlsClient waiting(server->port(), "127.0.0.1");
  ASSERT_TRUE(silent.connected() && waiting.connected());
  ASSERT_TRUE(silent.send("GET /silent HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  ASSERT_TRUE(waiting.send("GET /late HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(server->wait_for_requests(2));

  const auto start = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(seconds_since(start), 1.0);
  EXPECT_EQ(silent.receive(1), "");
  EXPECT_EQ(silent.end(), TlsClient::End::closed);
}

class TlsFixtureEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    clear_cookie_store();
    clear_connect_to();
    ASSERT_TRUE(certificates().ok()) << certificates().error;
    FixtureOptions options;
    options.tls = certificates().server_files();
    engine.emplace(options);
  }
  void TearDown() override { clear_connect_to(); }

  std::optional<FixtureEngine> engine;
};

TEST_F(TlsFixtureEngineTest, EveryConnectToEntryLeadsToTheEngineOverHttps) {
  const std::string port = std::to_string(engine->server().port());
  const std::vector<std::string> entries = engine->connect_to_all();
  const std::vector<std::string> expected = {
      "www.baidu.com:443:127.0.0.1:" + port, "www.so.com:443:127.0.0.1:" + port,
      "www.sogou.com:443:127.0.0.1:" + port, "www.google.com:443:127.0.0.1:" + port,
      "www.bing.com:443:127.0.0.1:" + port,
  };
  ASSERT_EQ(entries, expected);
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    const std::string host = entry.substr(0, entry.find(':'));
    const CurlOutcome outcome = run_curl({"--cacert", certificates().ca_certificate, "--connect-to", entry,
                                          "https://" + host + "/s?wd=abc&q=abc&query=abc"});
    EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
    if (host == "www.bing.com") {
      EXPECT_EQ(outcome.http_status, 404);
      EXPECT_EQ(outcome.body, "unknown host");
    } else {
      EXPECT_EQ(outcome.http_status, 200);
      EXPECT_NE(outcome.body.find("<em>abc</em>"), std::string::npos);
    }
  }
}

TEST(FixtureEngineConnectTo, PlainEnginesMapPort80ForTheSameFiveHosts) {
  FixtureEngine engine;
  const std::vector<std::string> entries = engine.connect_to_all();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.back(), "www.bing.com:80:127.0.0.1:" + std::to_string(engine.server().port()));
  EXPECT_EQ(engine.server().url("/"), "http://" + engine.server().authority() + "/");
}

// The product's web layer verifies the server: until it is told to trust the test CA, it reaches the
// server but sends no request over the connection.
TEST_F(TlsFixtureEngineTest, TheWebLayerRefusesTheServerItHasNoReasonToTrust) {
  ASSERT_TRUE(add_connect_to(engine->connect_to("www.baidu.com")));
  WebRequestOptions options;
  options.timeout_seconds = 10;
  EXPECT_EQ(test::web_request("https://www.baidu.com/s?wd=abc", options).body, "");
  EXPECT_EQ(test::fetch_result_page({"https://www.baidu.com/s?wd=abc", ""}).text, "");
  EXPECT_EQ(engine->server().connection_count(), 2u);
  EXPECT_EQ(engine->server().request_count(), 0u);
}

}  // namespace
}  // namespace vd
