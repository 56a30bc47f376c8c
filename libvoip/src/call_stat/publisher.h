// Uploads finished call records to the statistics service on the thread "callstat": records are
// batched into one request of about 6 KB, encrypted under a key derived from the request's
// upload id (the service's scheme: whoever sees the request can read it), encoded into the
// query of a plain HTTP GET, and retried on the next server with a doubling delay. Records the
// service accepted, or that grew too old, are reported through SignalPublished. Everything,
// timers included, runs on "callstat" (checked).
#ifndef LIBVOIP_SRC_CALL_STAT_PUBLISHER_H_
#define LIBVOIP_SRC_CALL_STAT_PUBLISHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/proxy_info.h"
#include "base/scoped_refptr.h"
#include "base/sigslot.h"
#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_record.h"
#include "libvoip/src/call_stat/pb/publish_req.pb.h"

namespace talk_base {
class AsyncHttpRequest;
class Thread;
} // namespace talk_base

namespace voip {
namespace call_stat {

using RecordRef = talk_base::scoped_refptr<CallRecord>;
using RecordList = std::vector<RecordRef>;

class Publisher : public sigslot::has_slots, public talk_base::MessageHandler {
public:
  static constexpr uint32_t kRequestDoneMessage = 1;
  static constexpr uint32_t kUploadMessage = 2;
  static constexpr int kFirstRetryDelayMs = 10000;
  static constexpr int kMaxRetryDelayMs = 43200000;
  static constexpr size_t kSizeLimit = 8092;
  static constexpr size_t kBatchLimit = kSizeLimit * 3 / 4;
  static constexpr int kRequestTimeoutMs = 15000;
  static constexpr int kDefaultPort = 80;

  // `fallback_upload_id`: 16 lowercase hexadecimal characters, used when no random id can be
  // drawn.
  Publisher(talk_base::Thread *thread, const std::string &fallback_upload_id);
  ~Publisher() override;

  // Entries "host" or "host:port", separated by ";".
  void SetServers(const std::string &list);
  void SetClientTag(const std::string &tag);
  // `kind` is a voip::ProxyType; the password is kept only in the proxy record.
  void SetProxy(int kind, const std::string &address, const std::string &user,
                const std::string &password);
  void Publish(const RecordList &records);

  sigslot::signal1<const RecordList &> SignalPublished;

  void OnMessage(talk_base::Message *message) override;

  // The pieces of an upload, each usable alone.
  struct Server {
    std::string host;
    int port = kDefaultPort;
  };
  static Server ParseServer(const std::string &entry);
  static std::string Pad(const std::string &payload);
  // AES-256-CBC under SHA-256 of the id written five times, zero IV, over padded bytes.
  static std::string Encrypt(const std::string &padded, const std::string &upload_id);
  // Standard base64 with "-" for "+", "_" for "/" and no trailing "=".
  static std::string EncodeUrlSafe(const std::string &bytes);
  // Years since 1900, month 0..11, day, hour, minute, second, one byte each, of a UTC time.
  static uint64_t PackUtc(int64_t unix_seconds);
  static std::string DeviceTypeText(const std::string &device_type);

  const std::vector<Server> &servers() const { return servers_; }
  size_t pending_count() const { return pending_.size(); }
  bool request_in_flight() const { return request_ != nullptr; }
  int retry_delay_ms() const { return retry_delay_ms_; }

private:
  void StartUpload();
  void PrepareRequest();
  std::string BuildPayload();
  std::string UploadId() const;
  void OnRequestDone(talk_base::AsyncHttpRequest *request);
  void OnRequestFinished();
  void PostUploadIfIdle();

  talk_base::Thread *thread_;
  talk_base::ThreadChecker owner_;
  std::string fallback_upload_id_;
  talk_base::AsyncHttpRequest *request_ = nullptr;
  talk_base::ProxyInfo proxy_;
  std::string client_tag_;
  std::vector<Server> servers_;
  size_t server_index_ = 0;
  int retry_delay_ms_ = kFirstRetryDelayMs;
  std::unique_ptr<voip_stat_proto::VoipStatPublishRequest> publish_request_;
  RecordList pending_;
  RecordList in_flight_;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_PUBLISHER_H_
