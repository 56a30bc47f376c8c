/*
 * Runs one bzrtp engine per session and lets media through according to the state that its
 * callbacks produce. Start() and OnTimer() drive the negotiation, ProcessIncoming() feeds the
 * engine the peer's ZRTP packets, and the static callbacks send replies, install the SRTP keys and
 * then mark the session secure. The signalled Hello hash may come before or after the keys; it
 * decides which secure state is reported. A failure clears both stream tables before the new state
 * is reported.
 */
#include "transport/zrtp_session.h"

#include <bzrtp/bzrtp.h>

#include <map>
#include <random>
#include <utility>

#include "transport/zrtp_identity_cache.h"

namespace voip {
namespace {

const char kPeerWithoutZrtp[] = "__peer_not_support_zrtp__";

// Writes the shortest UTF-8 form for the code point's range; the shifts bind tighter than the
// masks and ORs. For example 0x2764 takes three bytes: 0xE0 | 2, 0x80 | 0x1D and 0x80 | 0x24,
// giving E2 9D A4.
void AppendUtf8(uint32_t code_point, std::string *out) {
  if (code_point < 0x80) {
    *out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out += static_cast<char>(0xC0 | code_point >> 6);
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out += static_cast<char>(0xE0 | code_point >> 12);
    *out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | code_point >> 18);
    *out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

const std::map<char, std::string> &EmojiTable() {
  static const std::map<char, std::string> table = [] {
    const std::pair<char, uint32_t> entries[] = {
        {'y', 0x1F480}, {'b', 0x1F63A}, {'n', 0x1F444}, {'d', 0x2764},  {'r', 0x1F451},
        {'f', 0x1F3A9}, {'g', 0x1F48E}, {'8', 0x1F43C}, {'e', 0x1F438}, {'j', 0x1F41F},
        {'k', 0x1F338}, {'m', 0x1F332}, {'c', 0x1F34F}, {'p', 0x1F350}, {'q', 0x1F34C},
        {'x', 0x1F344}, {'o', 0x1F30D}, {'t', 0x1F3E0}, {'1', 0x1F6B2}, {'u', 0x23F0},
        {'w', 0x2B50},  {'i', 0x2602},  {'s', 0x1F525}, {'z', 0x1F388}, {'a', 0x26BD},
        {'3', 0x1F514}, {'4', 0x1F4A1}, {'5', 0x270F},  {'h', 0x2702},  {'7', 0x1F440},
        {'6', 0x1F453}, {'9', 0x1F697}};
    std::map<char, std::string> built;
    // Each entry appends to a string that starts empty, so a key listed twice would yield two
    // emoji. Both ends of a call compare these pictures, so changing an entry makes them differ
    // from a peer that has the old table.
    for (const auto &entry : entries)
      AppendUtf8(entry.second, &built[entry.first]);
    return built;
  }();
  return table;
}

// RTCP when bits 0x60 of the second byte are 0x40, except payload type 0x45 (RTP).
bool IsRtcp(const uint8_t *packet) {
  // An RTCP sender report has type 200, 0xC8, and 0xC8 & 0x60 is 0x40. The second test drops the
  // top bit, the RTP marker, so 0x45 and 0xC5 both count as RTP. Other RTP payload types from 64
  // to 95 would be taken for RTCP.
  return (packet[1] & 0x60) == 0x40 && (packet[1] & 0x7F) != 0x45;
}

// In bytes: 32 bits for HS32, and 80 bits for every other value.
size_t TagLength(uint8_t auth_tag_algo) { return auth_tag_algo == ZRTP_AUTHTAG_HS32 ? 4 : 10; }

SrtpMasterKey MasterKeyOf(const uint8_t *key, size_t key_length, const uint8_t *salt,
                          size_t salt_length, uint8_t auth_tag_algo) {
  // Copies the key and salt, so the result does not depend on the engine's buffers staying alive.
  SrtpMasterKey master;
  master.key.assign(key, key + key_length);
  master.salt.assign(salt, salt + salt_length);
  master.tag_length = TagLength(auth_tag_algo);
  return master;
}

} // namespace

ZrtpSession::ZrtpSession(std::string peer_uri, SendPacket send_packet, StateChanged state_changed)
    : peer_uri_(std::move(peer_uri)), send_packet_(std::move(send_packet)),
      state_changed_(std::move(state_changed)) {
  std::random_device random;
  // Must be set before CreateEngine(), which registers the channel under this SSRC; all later
  // engine calls name the channel by it.
  self_ssrc_ = random();
  CreateEngine();
}

ZrtpSession::~ZrtpSession() {
  // Set first, so that a start callback during teardown returns before it changes the state or
  // calls state_changed_.
  failed_ = true;
  DestroyEngine();
}

bool ZrtpSession::CreateEngine() {
  ZrtpIdentityCache *cache = ZrtpIdentityCache::Instance();
  engine_ = bzrtp_createBzrtpContext();
  if (!engine_)
    return false;
  bzrtpCallbacks_t callbacks = {};
  callbacks.bzrtp_statusMessage = &ZrtpSession::OnStatus;
  callbacks.bzrtp_messageLevel = BZRTP_MESSAGE_WARNING;
  callbacks.bzrtp_sendData = &ZrtpSession::OnSendData;
  callbacks.bzrtp_srtpSecretsAvailable = &ZrtpSession::OnSecretsAvailable;
  callbacks.bzrtp_startSrtpSession = &ZrtpSession::OnStartSrtp;
  bzrtp_setCallbacks(engine_, &callbacks);
  // The shared cache gives every session of the process the same local ZID.
  if (cache)
    bzrtp_setZIDCache_lock(engine_, cache->db(), ZrtpIdentityCache::kSelfUri, peer_uri_.c_str(),
                           cache->mutex());
  // Only what the SRTP transform implements: AES counter mode and HMAC-SHA1 tags.
  uint8_t ciphers[] = {ZRTP_CIPHER_AES3, ZRTP_CIPHER_AES1};
  uint8_t tags[] = {ZRTP_AUTHTAG_HS32, ZRTP_AUTHTAG_HS80};
  uint8_t hashes[] = {ZRTP_HASH_S384, ZRTP_HASH_S256};
  uint8_t agreements[] = {ZRTP_KEYAGREEMENT_EC25, ZRTP_KEYAGREEMENT_DH3k, ZRTP_KEYAGREEMENT_EC38,
                          ZRTP_KEYAGREEMENT_DH2k};
  uint8_t sas_types[] = {ZRTP_SAS_B32};
  bzrtp_setSupportedCryptoTypes(engine_, ZRTP_CIPHERBLOCK_TYPE, ciphers, sizeof(ciphers));
  bzrtp_setSupportedCryptoTypes(engine_, ZRTP_AUTHTAG_TYPE, tags, sizeof(tags));
  bzrtp_setSupportedCryptoTypes(engine_, ZRTP_HASH_TYPE, hashes, sizeof(hashes));
  bzrtp_setSupportedCryptoTypes(engine_, ZRTP_KEYAGREEMENT_TYPE, agreements, sizeof(agreements));
  bzrtp_setSupportedCryptoTypes(engine_, ZRTP_SAS_TYPE, sas_types, sizeof(sas_types));
  // The client data is what the engine passes back as `self`, which the static callbacks cast to
  // the session. The session must therefore stay at one address, and it cannot be copied.
  if (bzrtp_initBzrtpContext(engine_, self_ssrc_) != 0 ||
      bzrtp_setClientData(engine_, self_ssrc_, this) != 0) {
    // Leaves engine_ null. Start(), OnTimer() and the hash methods check for that, so such a
    // session stays initial and passes no media until an empty peer hash arrives.
    DestroyEngine();
    return false;
  }
  return true;
}

void ZrtpSession::DestroyEngine() {
  if (engine_)
    bzrtp_destroyBzrtpContext(engine_, self_ssrc_);
  engine_ = nullptr;
}

void ZrtpSession::DestroyZidCache() { ZrtpIdentityCache::Destroy(); }

void ZrtpSession::Start(bool enabled) {
  if (state_ != kZrtpInitial || !engine_ || started_ || !enabled)
    return;
  // Stays set even if the engine fails to start, so there is no second attempt. ProcessIncoming()
  // also needs it before it hands over any ZRTP packet.
  started_ = true;
  if (bzrtp_startChannelEngine(engine_, self_ssrc_) != 0)
    Fail(kZrtpNotSecured, kCodeSevere);
}

void ZrtpSession::OnTimer(uint64_t now_ms) {
  if (engine_ && started_)
    bzrtp_iterate(engine_, self_ssrc_, now_ms);
}

std::string ZrtpSession::GetHelloHash() const {
  if (!engine_)
    return std::string();
  // Zeroed, because the result is read as a C string up to the first zero byte.
  uint8_t hash[128] = {};
  if (bzrtp_getSelfHelloHash(engine_, self_ssrc_, hash, sizeof(hash)) != 0)
    return std::string();
  return reinterpret_cast<const char *>(hash);
}

void ZrtpSession::SetPeerHelloHash(const std::string &hash) {
  if (!peer_hash_.empty())
    return;
  // The marker stands in for an empty hash so that peer_hash_ is no longer empty, and a later call
  // returns at the check above.
  peer_hash_ = hash.empty() ? kPeerWithoutZrtp : hash;
  if (hash.empty()) {
    // Clear media only while no keys were ever agreed; a secured call never falls back.
    Fail(state_ == kZrtpSecure ? kZrtpNotSecured : kZrtpNotSupported, kCodeNoPeerHash);
    DestroyEngine();
    return;
  }
  if (!engine_)
    return;
  std::string text = hash;
  // A mismatch shows up here when the peer's Hello has already arrived; otherwise
  // ProcessIncoming() gets the same error once it does. The engine takes a non-const pointer,
  // hence the copy in `text`.
  const int status = bzrtp_setPeerHelloHash(engine_, self_ssrc_,
                                            reinterpret_cast<uint8_t *>(&text[0]), text.size());
  // When the keys came first, state_ is already kZrtpSecure and SetState() would report nothing.
  // The callback is therefore called directly, to follow the earlier kZrtpSecurePendingHash
  // report.
  if (status == BZRTP_ERROR_HELLOHASH_MISMATCH)
    Fail(kZrtpNotSecured, kCodeHashMismatch);
  else if (status == 0 && state_ == kZrtpSecure && state_changed_)
    state_changed_(kZrtpSecure, kCodeOk);
}

void ZrtpSession::SetState(ZrtpState state, int code) {
  if (state == state_)
    return;
  state_ = state;
  if (state_changed_)
    state_changed_(state, code);
}

// Setting failed_ keeps a later OnStartSrtp() from making the session secure again. Repeated
// failures into the same state are reported once, with the first code, because SetState() ignores
// an unchanged state.
void ZrtpSession::Fail(ZrtpState state, int code) {
  failed_ = true;
  if (state != kZrtpSecure) {
    recv_streams_.Clear();
    send_streams_.Clear();
  }
  SetState(state, code);
}

bool ZrtpSession::ProcessIncoming(uint8_t *data, size_t length, size_t *out_length) {
  if (state_ == kZrtpNotSupported) {
    *out_length = length;
    return true;
  }
  if (state_ == kZrtpNotSecured || !started_)
    return false;
  // The top four bits tell the protocols apart: RTP and RTCP are version 2, so 0x80 >> 4 is 8,
  // while ZRTP packets start with 1. Media is dropped until the session is secure, even if the
  // receive key is already installed. An empty packet skips this branch and fails the length check
  // below.
  if (length != 0 && (data[0] >> 4) != 1) {
    if (state_ != kZrtpSecure || length < 12)
      return false;
    size_t unprotected = length;
    const bool ok = IsRtcp(data) ? recv_streams_.UnprotectRtcp(data, &unprotected)
                                 : recv_streams_.UnprotectRtp(data, &unprotected);
    *out_length = ok ? unprotected : 0;
    return ok;
  }
  // 28 bytes is the smallest ZRTP packet: 12 of header, 12 of message and 4 of checksum. The upper
  // bound keeps the cast to uint16_t from cutting the length. The result is false whatever the
  // engine says, since these packets are never media.
  if (engine_ && length >= 28 && length <= 0xFFFF) {
    const int status =
        bzrtp_processMessage(engine_, self_ssrc_, data, static_cast<uint16_t>(length));
    if (status == BZRTP_ERROR_HELLOHASH_MISMATCH)
      Fail(kZrtpNotSecured, kCodeHashMismatch);
  }
  return false;
}

bool ZrtpSession::ProtectOutgoing(uint8_t *data, size_t length, size_t *out_length,
                                  size_t capacity) {
  if (state_ == kZrtpNotSupported) {
    *out_length = length;
    return true;
  }
  // 12 bytes is the fixed RTP header; the check also guarantees the second byte that IsRtcp()
  // reads.
  if (state_ != kZrtpSecure || length < 12)
    return false;
  size_t protected_length = length;
  const bool ok = IsRtcp(data) ? send_streams_.ProtectRtcp(data, &protected_length, capacity)
                               : send_streams_.ProtectRtp(data, &protected_length, capacity);
  *out_length = ok ? protected_length : 0;
  return ok;
}

std::string ZrtpSession::SasToEmoji(const std::string &sas) {
  std::string out;
  const std::map<char, std::string> &table = EmojiTable();
  for (char c : sas) {
    auto it = table.find(c);
    if (it != table.end())
      out += it->second;
  }
  return out;
}

int ZrtpSession::OnSendData(void *self, const uint8_t *packet, uint16_t length) {
  ZrtpSession *session = static_cast<ZrtpSession *>(self);
  if (session->send_packet_)
    session->send_packet_(packet, length);
  return 0;
}

int ZrtpSession::OnSecretsAvailable(void *self, const bzrtpSrtpSecrets_t *secrets, uint8_t part) {
  ZrtpSession *session = static_cast<ZrtpSession *>(self);
  // `part` is a bit mask, so one call may bring the sending key, the receiving key or both. The
  // keys stay unused until OnStartSrtp() sets the secure state.
  if (part & ZRTP_SRTP_SECRETS_FOR_SENDER) {
    session->send_streams_.SetKey(MasterKeyOf(secrets->selfSrtpKey, secrets->selfSrtpKeyLength,
                                              secrets->selfSrtpSalt, secrets->selfSrtpSaltLength,
                                              secrets->authTagAlgo));
  }
  if (part & ZRTP_SRTP_SECRETS_FOR_RECEIVER) {
    session->recv_streams_.SetKey(MasterKeyOf(secrets->peerSrtpKey, secrets->peerSrtpKeyLength,
                                              secrets->peerSrtpSalt, secrets->peerSrtpSaltLength,
                                              secrets->authTagAlgo));
  }
  return 0;
}

int ZrtpSession::OnStartSrtp(void *self, const bzrtpSrtpSecrets_t *secrets, int32_t) {
  ZrtpSession *session = static_cast<ZrtpSession *>(self);
  if (session->failed_)
    return 0;
  session->sas_ = secrets->sas ? secrets->sas : "";
  // Set directly, not through SetState(), because the reported value can differ from the stored
  // one: without a peer hash the report is 2 while state_ is 1 and media already flows.
  session->state_ = kZrtpSecure;
  if (session->state_changed_)
    session->state_changed_(session->peer_hash_.empty() ? kZrtpSecurePendingHash : kZrtpSecure,
                            kCodeOk);
  return 0;
}

int ZrtpSession::OnStatus(void *self, uint8_t level, uint8_t id, const char *) {
  // Warnings arrive here as well, given the message level set in CreateEngine(), but only errors
  // end the session. The id is added to the base code, so id 3 is reported as 303.
  if (level == BZRTP_MESSAGE_ERROR)
    static_cast<ZrtpSession *>(self)->Fail(kZrtpNotSecured, kCodeSevere + id);
  return 0;
}

} // namespace voip
