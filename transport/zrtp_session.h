// The ZRTP session of a peer's transport: agrees SRTP keys with the peer over the media path
// (the bzrtp engine), checks the peer's Hello hash from call signalling, and protects and
// unprotects the media with the agreed keys. Lives on the peer transport's network thread.
#ifndef TRANSPORT_ZRTP_SESSION_H_
#define TRANSPORT_ZRTP_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "transport/srtp_stream_table.h"

struct bzrtpContext_struct;
struct bzrtpSrtpSecrets_struct;

namespace voip {

class ZrtpSession {
public:
  // 0 (initial) and 11 mean media not yet secured; the SAS is read only in state 1.
  enum ZrtpState : int32_t {
    kZrtpInitial = 0,
    kZrtpSecure = 1,
    // Reported only: secured before the peer's Hello hash came through signalling.
    kZrtpSecurePendingHash = 2,
    // The peer has no ZRTP: media pass in clear.
    kZrtpNotSupported = 10,
    kZrtpNotSecured = 11,
  };

  // Report codes that come with a state.
  static constexpr int kCodeOk = 0;
  static constexpr int kCodeNoPeerHash = 154;
  static constexpr int kCodeSevere = 300;
  static constexpr int kCodeHashMismatch = 350;

  using SendPacket = std::function<void(const uint8_t *data, size_t length)>;
  using StateChanged = std::function<void(ZrtpState state, int code)>;

  // `peer_uri` names the peer in the identity cache, so retained secrets follow the peer.
  ZrtpSession(std::string peer_uri, SendPacket send_packet, StateChanged state_changed);
  ZrtpSession(const ZrtpSession &) = delete;
  ZrtpSession &operator=(const ZrtpSession &) = delete;
  ~ZrtpSession();

  // Starts the negotiation once, when `enabled` and the session is still initial.
  void Start(bool enabled);
  // Drives the engine's retransmissions; call every few tens of ms with the monotonic clock.
  void OnTimer(uint64_t now_ms);

  // The own Hello hash that signalling carries to the peer as "zrtp-hash".
  std::string GetHelloHash() const;
  // The peer's "zrtp-hash"; empty when its signalling carried none. Only the first call counts.
  void SetPeerHelloHash(const std::string &hash);

  ZrtpState state() const { return state_; }
  const std::string &sas() const { return sas_; }
  std::string GetSasEmoji() const { return SasToEmoji(sas_); }
  // One emoji (UTF-8) per z-base-32 character; characters without one are skipped.
  static std::string SasToEmoji(const std::string &sas);

  // True when the first `*out_length` bytes are to be delivered as plain RTP or RTCP.
  bool ProcessIncoming(uint8_t *data, size_t length, size_t *out_length);
  // True when the first `*out_length` bytes are to be sent.
  bool ProtectOutgoing(uint8_t *data, size_t length, size_t *out_length, size_t capacity);

  // Empties the process-wide identity cache, at engine shutdown.
  static void DestroyZidCache();

private:
  static int OnSendData(void *self, const uint8_t *packet, uint16_t length);
  static int OnSecretsAvailable(void *self, const bzrtpSrtpSecrets_struct *secrets, uint8_t part);
  static int OnStartSrtp(void *self, const bzrtpSrtpSecrets_struct *secrets, int32_t verified);
  static int OnStatus(void *self, uint8_t level, uint8_t id, const char *text);

  // Enters `state` and reports it when it differs from the current one.
  void SetState(ZrtpState state, int code);
  void Fail(ZrtpState state, int code);
  bool CreateEngine();
  void DestroyEngine();

  const std::string peer_uri_;
  SendPacket send_packet_;
  StateChanged state_changed_;
  ZrtpState state_ = kZrtpInitial;
  bzrtpContext_struct *engine_ = nullptr;
  uint32_t self_ssrc_ = 0;
  bool started_ = false;
  bool failed_ = false;
  std::string peer_hash_;
  std::string sas_;
  SrtpStreamTable recv_streams_;
  SrtpStreamTable send_streams_;
};

} // namespace voip

#endif // TRANSPORT_ZRTP_SESSION_H_
