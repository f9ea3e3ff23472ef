// Certificates for TLS tests, made at run time with the openssl program: a small CA (key and self-signed
// certificate) and a server key and certificate signed by it, valid for a week from now.
//
//   const vd::test::TestCertificates& certificates = vd::test::shared_test_certificates();
//   ASSERT_TRUE(certificates.ok()) << certificates.error;
//   vd::test::HttpServer server({.tls = certificates.server_files()});
//   // a client trusts certificates.ca_certificate and may ask for any of the names
//
// Keys are elliptic-curve (P-256): quick to make, and every TLS client takes them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/server_stream.h"

namespace vd::test {

// The names the server certificate holds unless told otherwise: the engines' hosts, localhost and
// 127.0.0.1.
const std::vector<std::string>& default_certificate_names();

struct TestCertificates {
  std::string ca_certificate;      // PEM file of the CA
  std::string server_certificate;  // PEM file, signed by the CA
  std::string server_key;          // PEM file, unencrypted
  std::string error;               // empty when the set was made; else what failed, with openssl's words

  bool ok() const { return error.empty(); }
  TlsFiles server_files() const { return {server_certificate, server_key}; }
};

// Makes the set in folder (which must exist), as ca.pem, ca.key, server.pem and server.key. Each name
// goes into the server certificate's subjectAltName: an IPv4 or IPv6 address as an address, anything
// else as a DNS name (letters, digits, '-', '.', and '*' for a wildcard). On failure only error is set.
TestCertificates make_test_certificates(const std::string& folder,
                                        const std::vector<std::string>& names = default_certificate_names());

// One set with the default names for the whole test program, made on first use in a temporary folder
// that is removed at exit. Thread-safe.
const TestCertificates& shared_test_certificates();

}  // namespace vd::test
