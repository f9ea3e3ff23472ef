#include "web/transfer_loop.h"

#include <curl/curl.h>

#include <algorithm>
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
  virtual bool set_up(const ProxyRoute& proxy) = 0;
  virtual CURL* handle() const = 0;
  // Reads the result once the transfer has ended with code (performed false: it never started).
  virtual void end(CURLcode code, bool performed) = 0;
  virtual void call_back() = 0;
};

namespace {

// Answers that a proxy gives for itself when it could not carry the request (authentication wanted, no
// way to the server, no answer from it): the page never came.
bool is_proxy_failure(long status) { return status == 407 || status == 502 || status == 504; }

// The pieces of the proxy's one reading, each as it was read: nothing is parsed again.
bool set_proxy(CURL* handle, const ProxyRoute& proxy) {
  if (proxy.address.empty()) return true;
  CurlOptions options(handle);
  options.set(CURLOPT_PROXY, proxy.address.c_str());
  if (proxy.has_user) options.set(CURLOPT_PROXYUSERNAME, proxy.user.c_str());
  if (proxy.has_password) options.set(CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  return options.ok() &&
         (ascii_lower(proxy.address.substr(0, 8)) != "https://" || apply_trusted_proxy_certificates(handle));
}

// A page's share of its loop's budget, given back when the last owner of the page lets go.
struct BudgetHold {
  std::weak_ptr<BodyBudget> budget;
  std::size_t bytes = 0;
  ~BudgetHold() {
    if (const auto held = budget.lock()) held->held -= bytes;
  }
};

// A transfer of a request record: its set-up and its time-out.
class RecordInLoop : public LoopTransfer {
 public:
  RecordInLoop(std::string_view url, std::chrono::milliseconds timeout) : timeout_(timeout), setup_(record_) {
    asked_ = !trim_spaces(url).empty();
    record_.url = with_scheme_prefix(url);
  }

  bool set_up(const ProxyRoute& proxy) override {
    proxied_ = !proxy.address.empty();
    setup_.proxied = proxied_;
    return asked_ && timeout_.count() > 0 && set_up_request(setup_) && set_proxy(handle(), proxy) &&
           curl_easy_setopt(handle(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count())) == CURLE_OK;
  }
  CURL* handle() const override { return setup_.handle.get(); }

 protected:
  // A transfer that was not made because its time was up before it began: one that timed out.
  bool out_of_time() const { return asked_ && timeout_.count() <= 0; }
  // After a performed transfer: the final address, how it ended and the cookies received.
  void finish(CURLcode code) { finish_request(setup_, code); }

  RequestRecord record_;
  bool proxied_ = false;

 private:
  bool asked_ = false;  // an address was given
  std::chrono::milliseconds timeout_;
  RequestSetup setup_;
};

class PageInLoop final : public RecordInLoop {
 public:
  PageInLoop(const PageRequest& request, std::chrono::milliseconds timeout,
             const std::shared_ptr<BodyBudget>& budget, TransferLoop::PageDone done)
      : RecordInLoop(request.url, timeout), request_(request), budget_(budget), done_(std::move(done)) {
    record_.extra_headers = request.extra_headers;
    record_.body_limit = default_body_limit;
    record_.budget = budget.get();
  }
  // What the page did not take with it goes back to the budget.
  ~PageInLoop() override { budget_->held -= record_.charged; }

  void end(CURLcode code, bool performed) override {
    if (!performed) {
      page_ = out_of_time() ? timed_out_page()
                            : fetched_page(request_, {}, {}, {}, false, TransferEnd::unanswered);
      return;
    }
    finish(code);
    if (code == CURLE_OPERATION_TIMEDOUT) {
      page_ = timed_out_page();
      return;
    }
    long status = 0;
    long tunnel = 0;  // the proxy's answer to CONNECT, when the page went through a tunnel
    if (curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        curl_easy_getinfo(handle(), CURLINFO_HTTP_CONNECTCODE, &tunnel) != CURLE_OK ||
        (proxied_ && (is_proxy_failure(status) || tunnel >= 300))) {
      page_ = fetched_page(request_, {}, {}, {}, false, TransferEnd::unanswered);
      return;
    }
    page_ = fetched_page(request_, std::move(record_.response_body), record_.header_block,
                         std::move(record_.final_url), record_.body_cut, record_.end);
    if (!page_.body.empty())
      page_.budget_hold = std::make_shared<BudgetHold>(budget_, std::exchange(record_.charged, 0));
  }
  void call_back() override { done_(std::move(page_)); }

 private:
  PageRequest request_;
  std::shared_ptr<BodyBudget> budget_;
  TransferLoop::PageDone done_;
  FetchedPage page_;
};

class RequestInLoop final : public RecordInLoop {
 public:
  RequestInLoop(std::string_view url, const WebRequestOptions& options, TransferLoop::ResponseDone done)
      : RecordInLoop(url, std::chrono::seconds(std::max(options.timeout_seconds, 0))),
        conversion_(options.conversion),
        done_(std::move(done)) {
    record_.method = options.method;
    record_.proxy = options.proxy;
    record_.extra_headers = options.extra_headers;
    record_.body = options.body;
    record_.cookies = options.cookies;
    record_.allow_redirects = options.allow_redirects;
    record_.body_limit = options.body_limit;
  }

  void end(CURLcode code, bool performed) override {
    if (performed) finish(code);
    if ((performed && code == CURLE_OPERATION_TIMEDOUT) || (!performed && out_of_time())) {
      response_.timed_out = true;
      response_.body = timeout_message();
      return;
    }
    if (!performed) return;
    response_.body = convert_body(record_.response_body, conversion_);
    response_.headers = std::move(record_.header_block);
    response_.cookies_received = std::move(record_.cookies_received);
    response_.final_url = std::move(record_.final_url);
    response_.body_cut = record_.body_cut;
    response_.end = record_.end;
  }
  void call_back() override { done_(std::move(response_)); }

 private:
  TextConversion conversion_;
  TransferLoop::ResponseDone done_;
  WebResponse response_;
};

class QueryInLoop final : public LoopTransfer {
 public:
  QueryInLoop(std::string_view url, TransferLoop::ReplyDone done) : done_(std::move(done)), setup_(query_) {
    query_.url = std::string(url);
    query_.keep_body = true;
  }

  bool set_up(const ProxyRoute& proxy) override {
    setup_.proxied = !proxy.address.empty();
    return set_up_query(setup_) && set_proxy(handle(), proxy);
  }
  CURL* handle() const override { return setup_.handle.get(); }
  void end(CURLcode code, bool performed) override {
    if (!performed) return;
    query_.result = code;
    reply_ = query_reply(query_);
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
      multi_(std::make_unique<Multi>()),
      budget_(std::make_shared<BodyBudget>(BodyBudget{default_body_budget, 0})) {
  if (!ok()) return;
  // A multi handle that would not tell of its sockets and its time-outs could never be driven: it is
  // given up, and every transfer then ends at once as one that brought nothing.
  if (curl_multi_setopt(multi_->handle, CURLMOPT_SOCKETFUNCTION, &TransferLoop::on_socket_change) !=
          CURLM_OK ||
      curl_multi_setopt(multi_->handle, CURLMOPT_SOCKETDATA, this) != CURLM_OK ||
      curl_multi_setopt(multi_->handle, CURLMOPT_TIMERFUNCTION, &TransferLoop::on_timer_change) != CURLM_OK ||
      curl_multi_setopt(multi_->handle, CURLMOPT_TIMERDATA, this) != CURLM_OK) {
    curl_multi_cleanup(multi_->handle);
    multi_->handle = nullptr;
  }
}

void TransferLoop::set_body_budget(std::size_t bytes) { budget_->limit = bytes; }

TransferLoop::~TransferLoop() {
  closing_ = true;
  // Nothing is left to tell of a transfer that fails to come off: its handle goes all the same.
  for (const auto& transfer : running_) (void)curl_multi_remove_handle(multi_->handle, transfer->handle());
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
  // The multi handle failed: no transfer of it can be trusted to end, so each ends now as failed.
  if (curl_multi_socket_action(multi_->handle, fd, flags, &still_running) != CURLM_OK)
    fail_running();
  else
    collect_ended();
  call_back_ended();
}

void TransferLoop::fetch_page(const PageRequest& request, const ProxyRoute& proxy, PageDone done) {
  start(std::make_unique<PageInLoop>(request, page_timeout_, budget_, std::move(done)), proxy);
}

void TransferLoop::request(std::string_view url, const WebRequestOptions& options, ResponseDone done) {
  start(std::make_unique<RequestInLoop>(url, options, std::move(done)), {});
}

void TransferLoop::query_redirect(std::string_view url, const ProxyRoute& proxy, ReplyDone done) {
  start(std::make_unique<QueryInLoop>(url, std::move(done)), proxy);
}

void TransferLoop::start(std::unique_ptr<LoopTransfer> transfer, const ProxyRoute& proxy) {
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
    // A handle the multi handle will not give back is not one whose result can be trusted.
    const bool removed = curl_multi_remove_handle(multi_->handle, transfer->handle()) == CURLM_OK;
    transfer->end(code, removed);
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

void TransferLoop::fail_running() {
  for (auto& transfer : running_) {
    (void)curl_multi_remove_handle(multi_->handle, transfer->handle());
    transfer->end(CURLE_OK, false);
    ended_.push_back(std::move(transfer));
  }
  running_.clear();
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
