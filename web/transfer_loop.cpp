#include "web/transfer_loop.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <thread>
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

  // Never set: a loop ends its transfers by removing them. The set-ups' progress callbacks read it.
  std::atomic<bool> cancelled{false};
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

class PageInLoop final : public LoopTransfer {
 public:
  PageInLoop(const PageRequest& request, std::chrono::milliseconds timeout,
             const std::shared_ptr<BodyBudget>& budget, TransferLoop::PageDone done)
      : request_(request),
        timeout_(timeout),
        budget_(budget),
        done_(std::move(done)),
        setup_(record_, cancelled) {
    record_.url = with_scheme_prefix(request.url);
    record_.extra_headers = request.extra_headers;
    record_.body_limit = default_body_limit;
    record_.budget = budget.get();
  }
  // What the page did not take with it goes back to the budget.
  ~PageInLoop() override { budget_->held -= record_.charged; }

  bool set_up(const ProxyRoute& proxy) override {
    proxied_ = !proxy.address.empty();
    setup_.proxied = proxied_;
    return !trim_spaces(request_.url).empty() && set_up_request(setup_) && set_proxy(handle(), proxy) &&
           curl_easy_setopt(handle(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count())) == CURLE_OK;
  }
  CURL* handle() const override { return setup_.handle.get(); }

  void end(CURLcode code, bool performed) override {
    if (!performed) {
      page_ = fetched_page(request_, {}, {}, {}, false, TransferEnd::unanswered);
      return;
    }
    finish_request(setup_, code);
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
  std::chrono::milliseconds timeout_;
  std::shared_ptr<BodyBudget> budget_;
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

TransferLoop::TransferLoop()
    : multi_(std::make_unique<Multi>()),
      budget_(std::make_shared<BodyBudget>(BodyBudget{default_body_budget, 0})) {}

void TransferLoop::set_body_budget(std::size_t bytes) { budget_->limit = bytes; }

TransferLoop::~TransferLoop() {
  // Nothing is left to tell of a transfer that fails to come off: its handle goes all the same.
  for (const auto& transfer : running_) (void)curl_multi_remove_handle(multi_->handle, transfer->handle());
  running_.clear();  // the easy handles go before the multi handle
}

bool TransferLoop::ok() const { return multi_->handle != nullptr; }

void TransferLoop::fetch_page(const PageRequest& request, const ProxyRoute& proxy, PageDone done) {
  start(std::make_unique<PageInLoop>(request, page_timeout_, budget_, std::move(done)), proxy);
}

void TransferLoop::query_redirect(std::string_view url, const ProxyRoute& proxy, ReplyDone done) {
  start(std::make_unique<QueryInLoop>(url, std::move(done)), proxy);
}

void TransferLoop::start(std::unique_ptr<LoopTransfer> transfer, const ProxyRoute& proxy) {
  if (!ok() || !transfer->set_up(proxy) ||
      curl_multi_add_handle(multi_->handle, transfer->handle()) != CURLM_OK) {
    transfer->end(CURLE_OK, false);
    ended_.push_back(std::move(transfer));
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

void TransferLoop::fail_running() {
  for (auto& transfer : running_) {
    (void)curl_multi_remove_handle(multi_->handle, transfer->handle());
    transfer->end(CURLE_OK, false);
    ended_.push_back(std::move(transfer));
  }
  running_.clear();
}

bool TransferLoop::drive() {
  int still_running = 0;
  if (curl_multi_perform(multi_->handle, &still_running) != CURLM_OK) return false;
  collect_ended();
  return true;
}

void TransferLoop::run_for(std::chrono::milliseconds most) {
  const auto wait =
      std::clamp<std::chrono::milliseconds>(most, std::chrono::milliseconds(0), std::chrono::minutes(1));
  if (!ok()) {
    if (ended_.empty()) std::this_thread::sleep_for(wait);
  } else {
    bool driven = running_.empty() || drive();
    // Waits even without transfers, so that a caller with only timers to keep does not spin.
    if (driven && ended_.empty()) {
      driven =
          curl_multi_poll(multi_->handle, nullptr, 0, static_cast<int>(wait.count()), nullptr) == CURLM_OK &&
          drive();
    }
    // The multi handle failed: no transfer of it can be trusted to end, so each ends now as failed.
    if (!driven) {
      fail_running();
      if (ended_.empty()) std::this_thread::sleep_for(wait);
    }
  }
  // Callbacks may start transfers, which may end at once and join the list: take the list first.
  std::vector<std::unique_ptr<LoopTransfer>> ended;
  ended.swap(ended_);
  for (const auto& transfer : ended) transfer->call_back();
}

std::size_t TransferLoop::pending() const { return running_.size() + ended_.size(); }

}  // namespace vd
