#include "tests/support/server_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vd::test {

Wait wait_for(int fd, short events, int wake_fd, int timeout_ms) {
  pollfd fds[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
  for (;;) {
    int n = ::poll(fds, 2, timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::failed;
    }
    if (n == 0) return Wait::timed_out;
    if (fds[1].revents != 0) return Wait::stopping;
    return Wait::ready;
  }
}

namespace {

class PlainStream final : public ServerStream {
 public:
  PlainStream(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  ~PlainStream() override { ::close(fd_); }
  PlainStream(const PlainStream&) = delete;
  PlainStream& operator=(const PlainStream&) = delete;

  bool open() override { return true; }

  bool read_more(std::string& buffer) override {
    char chunk[16384];
    for (;;) {
      Wait w = wait_for(fd_, POLLIN, wake_fd_, -1);
      if (w != Wait::ready) return false;
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0) return false;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    }
  }

  bool write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (wait_for(fd_, POLLOUT, wake_fd_, -1) != Wait::ready) return false;
        continue;
      }
      return false;
    }
    return true;
  }

 private:
  int fd_;
  int wake_fd_;
};

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPointer = std::unique_ptr<SSL, SslFree>;

// The reason for the last OpenSSL failure on this thread, or fallback when OpenSSL recorded none.
std::string openssl_reason(const char* fallback) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

class TlsStream final : public ServerStream {
 public:
  // The SSL object is already bound to fd.
  TlsStream(SslPointer ssl, int fd, int wake_fd) : ssl_(std::move(ssl)), fd_(fd), wake_fd_(wake_fd) {}

  // An orderly end tells the client with a close_notify, as a plain connection's FIN does. OpenSSL
  // forbids it after a fatal error, and there is nothing to close before the handshake is through. One
  // attempt only: the client need not answer, and a full socket buffer must not hold the server up.
  ~TlsStream() override {
    if (healthy_ && SSL_is_init_finished(ssl_.get())) {
      ERR_clear_error();
      SSL_shutdown(ssl_.get());
    }
    ssl_.reset();
    ::close(fd_);
  }
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  bool open() override {
    // A client that leaves would otherwise end the test program with SIGPIPE on the next write. The
    // signal is directed at the writing thread, so blocking it here is enough.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (;;) {
      ERR_clear_error();
      int result = SSL_accept(ssl_.get());
      if (result == 1) return true;
      if (!wait_to_retry(result)) return false;
    }
  }

  // OpenSSL may hold decrypted bytes that poll cannot see, so the read comes first and the wait only
  // when OpenSSL asks for it.
  bool read_more(std::string& buffer) override {
    char chunk[16384];
    for (;;) {
      ERR_clear_error();
      std::size_t n = 0;
      int result = SSL_read_ex(ssl_.get(), chunk, sizeof chunk, &n);
      if (result == 1) {
        buffer.append(chunk, n);
        return true;
      }
      if (!wait_to_retry(result)) return false;
    }
  }

  bool write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      ERR_clear_error();
      std::size_t n = 0;
      int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &n);
      if (result == 1) {
        bytes.remove_prefix(n);
        continue;
      }
      if (!wait_to_retry(result)) return false;
    }
    return true;
  }

 private:
  // After an SSL call that did not complete: waits for what OpenSSL needs and tells whether to call
  // again. False when the client closed (its close_notify), the connection broke or the server stops.
  bool wait_to_retry(int result) {
    switch (SSL_get_error(ssl_.get(), result)) {
      case SSL_ERROR_WANT_READ:
        return wait_for(fd_, POLLIN, wake_fd_, -1) == Wait::ready;
      case SSL_ERROR_WANT_WRITE:
        return wait_for(fd_, POLLOUT, wake_fd_, -1) == Wait::ready;
      case SSL_ERROR_ZERO_RETURN:
        return false;
      default:
        healthy_ = false;
        ERR_clear_error();
        return false;
    }
  }

  SslPointer ssl_;
  int fd_;
  int wake_fd_;
  bool healthy_ = true;
};

}  // namespace

std::unique_ptr<ServerStream> plain_stream(int fd, int wake_fd) {
  return std::make_unique<PlainStream>(fd, wake_fd);
}

void TlsServerContext::Free::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

TlsServerContext TlsServerContext::load(const TlsFiles& files, std::string* error) {
  TlsServerContext made;
  ERR_clear_error();
  made.context_.reset(SSL_CTX_new(TLS_server_method()));
  SSL_CTX* context = made.context_.get();
  std::string problem;
  if (context == nullptr) {
    problem = "cannot make a TLS context: " + openssl_reason("out of memory");
  } else if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
    problem = "cannot require TLS 1.2: " + openssl_reason("unknown reason");
  } else if (SSL_CTX_use_certificate_chain_file(context, files.certificate.c_str()) != 1) {
    problem = "cannot load the certificate " + files.certificate + ": " + openssl_reason("unknown reason");
  } else if (SSL_CTX_use_PrivateKey_file(context, files.key.c_str(), SSL_FILETYPE_PEM) != 1) {
    problem = "cannot load the key " + files.key + ": " + openssl_reason("unknown reason");
  } else if (SSL_CTX_check_private_key(context) != 1) {
    problem = "the key " + files.key + " does not belong to the certificate " + files.certificate;
    ERR_clear_error();
  }
  if (problem.empty()) return made;
  if (error != nullptr) *error = problem;
  return {};
}

std::unique_ptr<ServerStream> TlsServerContext::stream(int fd, int wake_fd) const {
  SslPointer ssl(SSL_new(context_.get()));
  if (ssl == nullptr || SSL_set_fd(ssl.get(), fd) != 1) {
    ERR_clear_error();
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TlsStream>(std::move(ssl), fd, wake_fd);
}

}  // namespace vd::test
