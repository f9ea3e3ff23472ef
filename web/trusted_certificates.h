// Certificates that TLS requests trust besides the system's (verodero-cli --cacert): for users behind
// an inspecting proxy, and for tests against a local server. Process-wide; set at start, read by every
// transfer. Thread-safe.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "system/result.h"

namespace vd {

// Adds the PEM certificates of the file (path in the file system's encoding) to those trusted; the value
// is how many the file holds. An error with a one-line message (UTF-8) when the file cannot be read
// (read_failed) or holds no PEM certificate (invalid); nothing is added then.
Result<int> add_trusted_certificates(std::string_view path);
void clear_trusted_certificates();

// Sets the transfer to trust the system's certificates and the added ones; leaves it alone when none
// were added. False when curl refused the setting.
bool apply_trusted_certificates(CURL* handle);
// The same for the TLS connection to an https proxy.
bool apply_trusted_proxy_certificates(CURL* handle);

}  // namespace vd
