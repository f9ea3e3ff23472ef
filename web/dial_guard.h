// The dial rule (dial_rule.h) inside a curl transfer: curl asks the guard for every socket it opens, and
// the guard opens it only when judge_dial allows the address. A refused address is, to curl, one that could
// not be connected to: a redirect to it ends the transfer with what came before it.
//
// One guard per transfer, living on the transfer's thread as long as the transfer. Not part of the web
// layer's public interface.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "web/curl_handle.h"
#include "web/dial_rule.h"

namespace vd {

class DialGuard {
 public:
  // connect_to: the entries handed to the same transfer's CURLOPT_CONNECT_TO. proxied: every connection
  // of the transfer goes to the proxy the caller gave.
  DialGuard(RequestStart start, std::vector<std::string> connect_to, bool proxied)
      : start_(start), connect_to_(std::move(connect_to)), proxied_(proxied) {}
  DialGuard(const DialGuard&) = delete;
  DialGuard& operator=(const DialGuard&) = delete;

  // Makes the handle open its sockets through this guard.
  void install(CURL* handle, CurlOptions& options);
  // How many connections the guard refused.
  int refused() const { return refused_; }

 private:
  static curl_socket_t open_socket(void* guard, curlsocktype purpose, curl_sockaddr* address);
  // The facts of a connection to address for the URL the transfer is at now.
  Dial facts_of(const curl_sockaddr& address) const;

  RequestStart start_;
  std::vector<std::string> connect_to_;
  bool proxied_;
  CURL* handle_ = nullptr;
  bool began_private_ = false;
  int refused_ = 0;
};

}  // namespace vd
