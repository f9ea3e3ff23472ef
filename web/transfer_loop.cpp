#include "web/transfer_loop.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "text/text_ops.h"
#include "web/transfer_setup.h"
#include "web/trusted_certificates.h"
#include "web/url_pieces.h"

namespace vd {

// One transfer: its set-up, what it brings, and the callback that gets it.
struct LoopTransfer {
  virtual ~LoopTransfer() = default;
  // False when the transfer cannot be made; it then ends at once as one that brought nothing.
  virtual bool set_up(std::string_view proxy) = 0;
  virtual CURL* handle() const = 0;
  // Reads the result once the transfer has ended with code (performed false: it never started).
  virtual void end(CURLcode code, bool performed) = 0;
  virtual void call_back() = 0;

  // Never set: a loop ends its transfers by removing them. The set-ups' progress callbacks read it.
  std::atomic<bool> cancelled{false};
};

namespace {

// Answers that a proxy gives for itself when it could not carry the request (authentication wanted, no
// way to the server, no answer from it): the page never came.
bool is_proxy_failure(long status) { return status == 407 || status == 502 || status == 504; }

bool set_proxy(CURL* handle, std::string_view proxy) {
  if (proxy.empty()) return true;
  const std::string text(proxy);
  if (curl_easy_setopt(handle, CURLOPT_PROXY, text.c_str()) != CURLE_OK) return false;
  return ascii_lower(text.substr(0, 8)) != "https://" || apply_trusted_proxy_certificates(handle);
}

class PageInLoop final : public LoopTransfer {
 public:
  PageInLoop(const PageRequest& request, std::chrono::milliseconds timeout, TransferLoop::PageDone done)
      : request_(request), timeout_(timeout), done_(std::move(done)), setup_(record_, cancelled) {
    record_.url = with_scheme_prefix(request.url);
    record_.extra_headers = request.extra_headers;
    record_.body_limit = default_body_limit;
  }

  bool set_up(std::string_view proxy) override {
    proxied_ = !proxy.empty();
    setup_.proxied = proxied_;
    return !trim_spaces(request_.url).empty() && set_up_request(setup_) && set_proxy(handle(), proxy) &&
           curl_easy_setopt(handle(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count())) == CURLE_OK;
  }
  CURL* handle() const override { return setup_.handle.get(); }

  void end(CURLcode code, bool performed) override {
    if (!performed) {
      page_ = fetched_page(request_, {}, {}, {}, false);
      return;
    }
    finish_request(setup_);
    if (code == CURLE_OPERATION_TIMEDOUT) {
      page_ = timed_out_page();
      return;
    }
    long status = 0;
    curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &status);
    if (proxied_ && is_proxy_failure(status)) {
      page_ = fetched_page(request_, {}, {}, {}, false);
      return;
    }
    page_ = fetched_page(request_, std::move(record_.response_body), record_.header_block,
                         std::move(record_.final_url), record_.body_cut);
  }
  void call_back() override { done_(std::move(page_)); }

 private:
  PageRequest request_;
  std::chrono::milliseconds timeout_;
  TransferLoop::PageDone done_;
  RequestRecord record_;
  RequestSetup setup_;
  bool proxied_ = false;
  FetchedPage page_;
};

class QueryInLoop final : public LoopTransfer {
 public:
  QueryInLoop(std::string_view url, TransferLoop::ReplyDone done)
      : done_(std::move(done)), setup_(query_, cancelled) {
    query_.url = std::string(url);
    query_.keep_body = true;
  }

  bool set_up(std::string_view proxy) override {
    setup_.proxied = !proxy.empty();
    return set_up_query(setup_) && set_proxy(handle(), proxy);
  }
  CURL* handle() const override { return setup_.handle.get(); }
  void end(CURLcode, bool performed) override {
    if (performed) reply_ = query_reply(query_);
  }
  void call_back() override { done_(std::move(reply_)); }

 private:
  TransferLoop::ReplyDone done_;
  Query query_;
  QuerySetup setup_;
  RedirectReply reply_;
};

}  // namespace

// The multi handle's owner.
struct TransferLoop::Multi {
  CURLM* handle = nullptr;
  Multi() {
    if (curl_ready()) handle = curl_multi_init();
  }
  ~Multi() {
    if (handle != nullptr) curl_multi_cleanup(handle);
  }
  Multi(const Multi&) = delete;
  Multi& operator=(const Multi&) = delete;
};

TransferLoop::TransferLoop() : TransferLoop(std::make_unique<PollReactor>(), nullptr) {}

TransferLoop::TransferLoop(Reactor& reactor) : TransferLoop(nullptr, &reactor) {}

TransferLoop::TransferLoop(std::unique_ptr<PollReactor> own, Reactor* reactor)
    : own_reactor_(std::move(own)),
      reactor_(reactor != nullptr ? *reactor : *own_reactor_),
      multi_(std::make_unique<Multi>()) {
  if (!ok()) return;
  curl_multi_setopt(multi_->handle, CURLMOPT_SOCKETFUNCTION, &TransferLoop::on_socket_change);
  curl_multi_setopt(multi_->handle, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_->handle, CURLMOPT_TIMERFUNCTION, &TransferLoop::on_timer_change);
  curl_multi_setopt(multi_->handle, CURLMOPT_TIMERDATA, this);
}

TransferLoop::~TransferLoop() {
  closing_ = true;
  for (const auto& transfer : running_) curl_multi_remove_handle(multi_->handle, transfer->handle());
  running_.clear();  // the easy handles go before the multi handle
  multi_.reset();    // its sockets are let go while the reactor still knows this loop
  reactor_.cancel(curl_timer_);
  reactor_.cancel(call_back_timer_);
}

bool TransferLoop::ok() const { return multi_->handle != nullptr; }

int TransferLoop::on_socket_change(void*, int fd, int what, void* data, void*) {
  auto* loop = static_cast<TransferLoop*>(data);
  int events = 0;
  if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= Reactor::kReadable;
  if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= Reactor::kWritable;
  if (loop->closing_) events = 0;
  loop->reactor_.watch_socket(fd, events, [loop, fd](int ready) { loop->act(fd, ready); });
  return 0;
}

int TransferLoop::on_timer_change(void*, long timeout_ms, void* data) {
  auto* loop = static_cast<TransferLoop*>(data);
  loop->reactor_.cancel(loop->curl_timer_);
  loop->curl_timer_ = 0;
  if (timeout_ms < 0 || loop->closing_) return 0;
  // Never acted on from inside curl: the reactor calls back at its next turn at the earliest.
  loop->curl_timer_ = loop->reactor_.call_after(std::chrono::milliseconds(timeout_ms), [loop] {
    loop->curl_timer_ = 0;
    loop->act(CURL_SOCKET_TIMEOUT, 0);
  });
  return 0;
}

void TransferLoop::act(int fd, int ready) {
  int flags = 0;
  if (ready & Reactor::kReadable) flags |= CURL_CSELECT_IN;
  if (ready & Reactor::kWritable) flags |= CURL_CSELECT_OUT;
  int still_running = 0;
  curl_multi_socket_action(multi_->handle, fd, flags, &still_running);
  collect_ended();
  call_back_ended();
}

void TransferLoop::fetch_page(const PageRequest& request, std::string_view proxy, PageDone done) {
  start(std::make_unique<PageInLoop>(request, page_timeout_, std::move(done)), proxy);
}

void TransferLoop::query_redirect(std::string_view url, std::string_view proxy, ReplyDone done) {
  start(std::make_unique<QueryInLoop>(url, std::move(done)), proxy);
}

void TransferLoop::start(std::unique_ptr<LoopTransfer> transfer, std::string_view proxy) {
  if (!ok() || !transfer->set_up(proxy) ||
      curl_multi_add_handle(multi_->handle, transfer->handle()) != CURLM_OK) {
    transfer->end(CURLE_OK, false);
    ended_.push_back(std::move(transfer));
    call_back_soon();
    return;
  }
  running_.push_back(std::move(transfer));
}

void TransferLoop::collect_ended() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_->handle, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const auto found = std::find_if(running_.begin(), running_.end(), [&](const auto& transfer) {
      return transfer->handle() == message->easy_handle;
    });
    if (found == running_.end()) continue;
    const CURLcode code = message->data.result;
    std::unique_ptr<LoopTransfer> transfer = std::move(*found);
    running_.erase(found);
    curl_multi_remove_handle(multi_->handle, transfer->handle());
    transfer->end(code, true);
    ended_.push_back(std::move(transfer));
  }
}

void TransferLoop::call_back_soon() {
  if (call_back_timer_ != 0) return;
  call_back_timer_ = reactor_.call_after(std::chrono::milliseconds(0), [this] {
    call_back_timer_ = 0;
    call_back_ended();
  });
}

void TransferLoop::call_back_ended() {
  // Callbacks may start transfers, which may end at once and join the list: take the list first.
  std::vector<std::unique_ptr<LoopTransfer>> ended;
  ended.swap(ended_);
  for (const auto& transfer : ended) {
    ++called_back_;
    transfer->call_back();
  }
}

void TransferLoop::run_for(std::chrono::milliseconds most) {
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::clamp<std::chrono::milliseconds>(most, std::chrono::milliseconds(0), std::chrono::minutes(1));
  const std::size_t before = called_back_;
  do {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    reactor_.turn(std::max(left, std::chrono::milliseconds(0)));
  } while (called_back_ == before && std::chrono::steady_clock::now() < deadline);
}

std::size_t TransferLoop::pending() const { return running_.size() + ended_.size(); }

}  // namespace vd
