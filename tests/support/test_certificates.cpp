#include "tests/support/test_certificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <random>
#include <string_view>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace vd::test {
namespace {

constexpr int kValidDays = 7;

bool is_ip_address(const std::string& name) {
  in6_addr address;
  return ::inet_pton(AF_INET, name.c_str(), &address) == 1 ||
         ::inet_pton(AF_INET6, name.c_str(), &address) == 1;
}

// The characters of a DNS name; anything else could break the configuration line the names go into.
bool is_dns_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '-' && c != '.' && c != '*') return false;
  }
  return true;
}

// "DNS:a, IP:127.0.0.1, ..." or empty with error set.
std::string alt_names(const std::vector<std::string>& names, std::string& error) {
  if (names.empty()) {
    error = "a server certificate needs at least one name";
    return {};
  }
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    if (is_ip_address(name)) {
      list += "IP:" + name;
    } else if (is_dns_name(name)) {
      list += "DNS:" + name;
    } else {
      error = "not a host name or address: \"" + name + "\"";
      return {};
    }
  }
  return list;
}

// Our own configuration, so that the system's openssl.cnf (its default extensions above all) plays no
// part in what the certificates hold.
std::string configuration(const std::string& alt_name_list) {
  return "[req]\n"
         "distinguished_name = dn\n"
         "prompt = no\n"
         "[dn]\n"
         "CN = verodero test\n"
         "[ca_ext]\n"
         "basicConstraints = critical, CA:TRUE\n"
         "keyUsage = critical, keyCertSign, cRLSign\n"
         "subjectKeyIdentifier = hash\n"
         "[server_ext]\n"
         "basicConstraints = critical, CA:FALSE\n"
         "keyUsage = critical, digitalSignature, keyEncipherment\n"
         "extendedKeyUsage = serverAuth\n"
         "subjectKeyIdentifier = hash\n"
         "authorityKeyIdentifier = keyid\n"
         "subjectAltName = " +
         alt_name_list + "\n";
}

std::string random_serial() {
  std::random_device device;
  std::uniform_int_distribution<unsigned long long> digits(1, (1ULL << 62) - 1);
  return std::to_string(digits(device));
}

// Runs openssl with the arguments; empty on success, else what went wrong.
std::string run_openssl(std::vector<std::string> arguments) {
  const std::string step = arguments.front();
  arguments.insert(arguments.begin(), "openssl");
  ProgramResult run = run_program(arguments);
  if (!run.error.empty()) return run.error;
  if (run.exit_status == 0) return {};
  std::string words = run.err;
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  return "openssl " + step + " ended with status " + std::to_string(run.exit_status) + ": " + words;
}

}  // namespace

const std::vector<std::string>& default_certificate_names() {
  static const std::vector<std::string> names = {"www.baidu.com",  "www.so.com",   "www.sogou.com",
                                                 "www.google.com", "www.bing.com", "cn.bing.com",
                                                 "localhost",      "127.0.0.1"};
  return names;
}

TestCertificates make_test_certificates(const std::string& folder, const std::vector<std::string>& names) {
  TestCertificates failed;
  const std::string alt_name_list = alt_names(names, failed.error);
  if (!failed.ok()) return failed;
  const std::string config = folder + "/openssl.cnf";
  if (!write_file(config, configuration(alt_name_list))) {
    failed.error = "cannot write " + config;
    return failed;
  }
  TestCertificates made;
  made.ca_certificate = folder + "/ca.pem";
  made.server_certificate = folder + "/server.pem";
  made.server_key = folder + "/server.key";
  const std::string ca_key = folder + "/ca.key";
  const std::string request = folder + "/server.csr";
  const std::string days = std::to_string(kValidDays);
  const std::vector<std::vector<std::string>> steps = {
      {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", ca_key},
      {"req", "-new", "-x509", "-config", config, "-key", ca_key, "-subj", "/CN=verodero test CA", "-days",
       days, "-extensions", "ca_ext", "-out", made.ca_certificate},
      {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", made.server_key},
      {"req", "-new", "-config", config, "-key", made.server_key, "-subj", "/CN=verodero test server", "-out",
       request},
      {"x509", "-req", "-in", request, "-CA", made.ca_certificate, "-CAkey", ca_key, "-set_serial",
       random_serial(), "-days", days, "-extfile", config, "-extensions", "server_ext", "-out",
       made.server_certificate},
  };
  for (const std::vector<std::string>& step : steps) {
    failed.error = run_openssl(step);
    if (!failed.ok()) return failed;
  }
  return made;
}

const TestCertificates& shared_test_certificates() {
  static const TempDir folder;
  static const TestCertificates made = [] {
    if (folder.ok()) return make_test_certificates(folder.path());
    TestCertificates failed;
    failed.error = "cannot make a temporary folder";
    return failed;
  }();
  return made;
}

}  // namespace vd::test
