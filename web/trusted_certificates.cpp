#include "web/trusted_certificates.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "web/curl_handle.h"

namespace vd {

namespace {

struct TrustTable {
  std::mutex mutex;
  // The system's bundle followed by every added file: curl takes a blob in place of its bundle, so the
  // blob must carry the system's certificates too. Shared with transfers that are under way.
  std::shared_ptr<const std::string> bundle;
};

// Leaked on purpose: a transfer loop held in a static may read it while the process ends.
TrustTable& table() {
  static TrustTable* instance = new TrustTable;
  return *instance;
}

// The whole file; read_failed when it cannot be opened or read.
Result<std::string> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in.is_open() || in.bad()) return {ErrorCode::read_failed, "cannot read " + path};
  return bytes.str();
}

// The bundle that curl trusts when told nothing: the path it was built with.
std::string system_bundle() {
  CurlHandle handle = CurlHandle::make();
  char* path = nullptr;
  if (!handle || curl_easy_getinfo(handle.get(), CURLINFO_CAINFO, &path) != CURLE_OK || path == nullptr)
    return {};
  return file_bytes(path).value();
}

}  // namespace

Result<int> add_trusted_certificates(std::string_view path) {
  Result<std::string> read = file_bytes(std::string(path));
  if (!read.ok()) return {ErrorCode::read_failed, "cannot read certificate file " + std::string(path)};
  std::string& added = *read;
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  int certificates = 0;
  for (std::size_t at = added.find(kBegin); at != std::string::npos;
       at = added.find(kBegin, at + kBegin.size()))
    ++certificates;
  if (certificates == 0) return {ErrorCode::invalid, "no PEM certificate in " + std::string(path)};
  TrustTable& t = table();
  std::lock_guard lock(t.mutex);
  std::string bundle = t.bundle ? *t.bundle : system_bundle();
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  bundle += added;
  t.bundle = std::make_shared<const std::string>(std::move(bundle));
  return certificates;
}

void clear_trusted_certificates() {
  TrustTable& t = table();
  std::lock_guard lock(t.mutex);
  t.bundle.reset();
}

namespace {

bool apply_bundle(CURL* handle, CURLoption option) {
  std::shared_ptr<const std::string> bundle;
  {
    TrustTable& t = table();
    std::lock_guard lock(t.mutex);
    bundle = t.bundle;
  }
  if (!bundle) return true;
  // curl copies the blob (CURL_BLOB_COPY), so the transfer does not depend on the table's lifetime.
  curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
  return curl_easy_setopt(handle, option, &blob) == CURLE_OK;
}

}  // namespace

bool apply_trusted_certificates(CURL* handle) { return apply_bundle(handle, CURLOPT_CAINFO_BLOB); }

bool apply_trusted_proxy_certificates(CURL* handle) {
  return apply_bundle(handle, CURLOPT_PROXY_CAINFO_BLOB);
}

}  // namespace vd
