// The byte stream of one connection that the tests' HttpServer accepted: plain TCP, or TLS over it.
//
// A stream owns its socket (non-blocking) and closes it when it goes away. Every wait inside a stream
// also watches the server's wake descriptor; once that becomes readable (the server stops), the call
// returns false at once, so a client that hangs anywhere, in the middle of a TLS handshake included,
// cannot hold the server up.
//
// Threads: a stream is used by one thread at a time; a TLS stream does its I/O on the thread that calls
// open() and blocks SIGPIPE there (OpenSSL writes to the socket with plain write()).
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct ssl_ctx_st;

namespace vd::test {

enum class Wait { ready, timed_out, stopping, failed };

// Waits until fd is ready for the events or wake_fd becomes readable (the server stops); timeout_ms -1
// waits without limit.
Wait wait_for(int fd, short events, int wake_fd, int timeout_ms);

class ServerStream {
 public:
  virtual ~ServerStream() = default;
  // Gets the stream ready for requests (TLS: the handshake). False when the client went away or broke
  // the protocol, or the server stops.
  virtual bool open() = 0;
  // Appends the next bytes that arrive to buffer; false when the client closed, the read failed or the
  // server stops.
  virtual bool read_more(std::string& buffer) = 0;
  // Writes all bytes; false when the client went away or the server stops.
  virtual bool write_all(std::string_view bytes) = 0;
};

std::unique_ptr<ServerStream> plain_stream(int fd, int wake_fd);

// The PEM files a TLS server presents: its certificate (followed by any intermediates) and its key.
struct TlsFiles {
  std::string certificate;
  std::string key;
};

// A TLS server context (TLS 1.2 and 1.3) with one certificate and key. Movable, not copyable. An empty
// context (default made, or a failed load) tests false.
class TlsServerContext {
 public:
  TlsServerContext() = default;
  // Loads and checks the files; on failure the context is empty and error says why.
  static TlsServerContext load(const TlsFiles& files, std::string* error);

  explicit operator bool() const { return context_ != nullptr; }
  // A TLS stream over fd, which it takes over (and closes, even when it fails: then the result is null).
  // The handshake waits for open(). The context must be set.
  std::unique_ptr<ServerStream> stream(int fd, int wake_fd) const;

 private:
  struct Free {
    void operator()(ssl_ctx_st* context) const;
  };
  std::unique_ptr<ssl_ctx_st, Free> context_;
};

}  // namespace vd::test
