#include "libvoip/src/call_stat/publisher.h"

#include <mbedtls/aes.h>
#include <mbedtls/sha256.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "base/async_http_request.h"
#include "base/base64.h"
#include "base/md5.h"
#include "base/memory_stream.h"
#include "base/random.h"
#include "base/system_info.h"
#include "base/thread.h"
#include "base/time_utils.h"

namespace voip {
namespace call_stat {
namespace {

constexpr const char *kClientName = "vpstat";
constexpr const char *kUploadIdAlphabet = "0123456789abcdef";
constexpr size_t kUploadIdLength = 16;
constexpr size_t kMaxDeviceTypeLength = 40;

struct RequestDone : talk_base::MessageData {};

void FillSystemInfo(voip_stat_proto::SystemInfo *info, const std::string &client_tag) {
  info->set_os_type(voip_stat_proto::SystemInfo::OS_TYPE_1);
  int major = 0, minor = 0, build = 0;
  if (voip::SystemInfo::GetOsVersion(&major, &minor, &build))
    info->set_os_version(std::to_string(major) + "." + std::to_string(minor) + "." +
                         std::to_string(build));
  uint32_t flags = 1;
  const int feature_bits[4] = {8, 9, 10, 12};
  for (int feature = 0; feature < 4; ++feature)
    if (voip::SystemInfo::CpuHasFeature(feature))
      flags |= 1u << feature_bits[feature];
  info->set_cpu_flags(flags);
  if (const uint32_t count = voip::SystemInfo::GetNumberOfProcessors())
    info->set_cpu_count(count);
  if (const uint32_t mhz = voip::SystemInfo::GetCpuMhz())
    info->set_cpu_mhz(mhz);
  const std::string device_type = voip::SystemInfo::GetDeviceType();
  if (!device_type.empty())
    info->set_device_type(Publisher::DeviceTypeText(device_type));
  const std::string machine = voip::SystemInfo::GetMachineDescription();
  if (!machine.empty()) {
    talk_base::MD5Context context;
    talk_base::MD5Init(&context);
    talk_base::MD5Update(&context, machine.data(), static_cast<uint32_t>(machine.size()));
    uint8_t digest[talk_base::kMD5DigestLength];
    talk_base::MD5Final(digest, &context);
    std::string hash;
    talk_base::Base64::EncodeFromArray(digest, sizeof(digest), &hash);
    hash.erase(hash.find_last_not_of('=') + 1);
    info->set_machine_hash(hash);
  }
  info->set_app_version("0.0.0.0");
  if (!client_tag.empty())
    info->set_client_tag(client_tag);
}

} // namespace

Publisher::Publisher(talk_base::Thread *thread, const std::string &fallback_upload_id)
    : thread_(thread), owner_("Publisher", thread), fallback_upload_id_(fallback_upload_id) {}

Publisher::~Publisher() {
  if (request_)
    request_->Destroy();
  // The batch borrows the records' messages.
  if (publish_request_)
    while (publish_request_->records_size() > 0)
      publish_request_->mutable_records()->UnsafeArenaReleaseLast();
}

Publisher::Server Publisher::ParseServer(const std::string &entry) {
  Server server;
  const size_t colon = entry.find(':');
  server.host = entry.substr(0, colon);
  if (colon == std::string::npos)
    return server;
  // The leading decimal value of the port text; 0 when there is none.
  int port = 0;
  for (size_t i = colon + 1; i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i]));
       ++i) {
    port = port * 10 + (entry[i] - '0');
    if (port > 65535) {
      port = 0;
      break;
    }
  }
  server.port = port;
  return server;
}

std::string Publisher::Pad(const std::string &payload) {
  const size_t n = 16 - payload.size() % 16;
  return payload + std::string(n, static_cast<char>(n));
}

std::string Publisher::Encrypt(const std::string &padded, const std::string &upload_id) {
  std::string key_text;
  for (int i = 0; i < 5; ++i)
    key_text += upload_id;
  unsigned char key[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char *>(key_text.data()), key_text.size(),
                     key, 0);
  unsigned char iv[16] = {};
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_enc(&aes, key, 256);
  std::string cipher(padded.size(), '\0');
  mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, padded.size(), iv,
                        reinterpret_cast<const unsigned char *>(padded.data()),
                        reinterpret_cast<unsigned char *>(&cipher[0]));
  mbedtls_aes_free(&aes);
  std::fill(std::begin(key), std::end(key), 0);
  return cipher;
}

std::string Publisher::EncodeUrlSafe(const std::string &bytes) {
  std::string text;
  talk_base::Base64::EncodeFromArray(bytes.data(), bytes.size(), &text);
  for (char &c : text) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  text.erase(text.find_last_not_of('=') + 1);
  return text;
}

uint64_t Publisher::PackUtc(int64_t unix_seconds) {
  const time_t when = static_cast<time_t>(unix_seconds);
  tm fields{};
  gmtime_r(&when, &fields);
  uint64_t packed = static_cast<uint64_t>(fields.tm_year);
  for (int lane : {fields.tm_mon, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec})
    packed = (packed << 8) | static_cast<uint64_t>(lane);
  return packed;
}

std::string Publisher::DeviceTypeText(const std::string &device_type) {
  if (device_type.size() > kMaxDeviceTypeLength)
    return device_type.substr(0, kMaxDeviceTypeLength - 1) + "$";
  return device_type;
}

void Publisher::SetServers(const std::string &list) {
  owner_.Check(__func__);
  servers_.clear();
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    const std::string entry = list.substr(start, end - start);
    if (!entry.empty())
      servers_.push_back(ParseServer(entry));
    start = end + 1;
  }
  server_index_ = 0;
  retry_delay_ms_ = kFirstRetryDelayMs;
  PostUploadIfIdle();
}

void Publisher::SetClientTag(const std::string &tag) {
  owner_.Check(__func__);
  client_tag_ = tag;
  if (publish_request_)
    publish_request_->mutable_system_info()->set_client_tag(tag);
}

void Publisher::SetProxy(int kind, const std::string &address, const std::string &user,
                         const std::string &password) {
  owner_.Check(__func__);
  proxy_ = talk_base::ProxyInfo();
  proxy_.type = talk_base::ProxyKindFromProxyType(kind);
  proxy_.address.FromString(address);
  proxy_.username = user;
  proxy_.password = talk_base::CryptString(talk_base::InsecureCryptStringImpl(password));
  PostUploadIfIdle();
}

void Publisher::PostUploadIfIdle() {
  if (!servers_.empty() && !request_ && !pending_.empty())
    thread_->Post(this, kUploadMessage);
}

void Publisher::Publish(const RecordList &records) {
  owner_.Check(__func__);
  pending_.insert(pending_.end(), records.begin(), records.end());
  retry_delay_ms_ = kFirstRetryDelayMs;
  if (!request_)
    StartUpload();
}

void Publisher::OnMessage(talk_base::Message *message) {
  owner_.Check(__func__);
  delete message->pdata;
  message->pdata = nullptr;
  if (message->message_id == kRequestDoneMessage)
    OnRequestFinished();
  else if (message->message_id == kUploadMessage && !request_)
    StartUpload();
}

void Publisher::PrepareRequest() {
  if (!publish_request_) {
    publish_request_ = std::make_unique<voip_stat_proto::VoipStatPublishRequest>();
    publish_request_->set_version(voip_stat_proto::VoipStatPublishRequest::VERSION_133);
    FillSystemInfo(publish_request_->mutable_system_info(), client_tag_);
  }
  publish_request_->set_time(PackUtc(static_cast<int64_t>(talk_base::CurrentTimeMs1970() / 1000)));
}

std::string Publisher::UploadId() const {
  std::string id;
  if (talk_base::CreateRandomString(kUploadIdLength, kUploadIdAlphabet, &id))
    return id;
  return fallback_upload_id_;
}

std::string Publisher::BuildPayload() {
  auto *records = publish_request_->mutable_records();
  in_flight_.clear();
  for (const RecordRef &record : pending_) {
    in_flight_.push_back(record);
    records->UnsafeArenaAddAllocated(record->mutable_message());
  }
  while (publish_request_->ByteSizeLong() > kBatchLimit && records->size() > 1) {
    records->UnsafeArenaReleaseLast();
    in_flight_.pop_back();
  }
  std::string payload = publish_request_->SerializeAsString();
  while (records->size() > 0)
    records->UnsafeArenaReleaseLast();
  return Pad(payload);
}

void Publisher::StartUpload() {
  thread_->Clear(this, kUploadMessage);
  if (servers_.empty() || pending_.empty())
    return;
  PrepareRequest();
  const std::string upload_id = UploadId();
  const std::string data = EncodeUrlSafe(Encrypt(BuildPayload(), upload_id));
  if (server_index_ >= servers_.size())
    server_index_ = 0;
  const Server &server = servers_[server_index_];
  request_ = new talk_base::AsyncHttpRequest(kClientName);
  request_->set_host(server.host);
  request_->set_port(server.port);
  request_->set_timeout(kRequestTimeoutMs);
  request_->set_proxy(proxy_);
  request_->request().verb = talk_base::HV_GET;
  request_->request().path = "/vpstat?id=" + upload_id + "&data=" + data;
  request_->response().document.reset(new talk_base::MemoryStream());
  request_->SignalWorkDone.connect(this, &Publisher::OnRequestDone);
  request_->Start();
}

void Publisher::OnRequestDone(talk_base::AsyncHttpRequest * /*request*/) {
  thread_->Post(this, kRequestDoneMessage);
}

void Publisher::OnRequestFinished() {
  if (!request_)
    return;
  const uint32_t status = request_->response().scode;
  request_->Release();
  request_ = nullptr;
  auto remove_from_pending = [this](const RecordRef &record) {
    auto found = std::find(pending_.begin(), pending_.end(), record);
    if (found != pending_.end())
      pending_.erase(found);
  };
  if (status == 200) {
    retry_delay_ms_ = kFirstRetryDelayMs;
    for (const RecordRef &record : in_flight_)
      remove_from_pending(record);
    RecordList published;
    published.swap(in_flight_);
    SignalPublished(published);
    if (!pending_.empty())
      thread_->Post(this, kUploadMessage);
    return;
  }
  RecordList too_old;
  for (const RecordRef &record : in_flight_) {
    if (record->IsTooOld()) {
      remove_from_pending(record);
      too_old.push_back(record);
    }
  }
  if (!too_old.empty()) {
    std::fprintf(stderr, "call statistics: %zu records older than five days dropped unsent\n",
                 too_old.size());
    SignalPublished(too_old);
  }
  if (pending_.empty())
    return;
  server_index_ = (server_index_ + 1) % servers_.size();
  thread_->PostDelayed(retry_delay_ms_, this, kUploadMessage);
  retry_delay_ms_ = std::min(retry_delay_ms_ * 2, kMaxRetryDelayMs);
}

} // namespace call_stat
} // namespace voip
