// The client side of one NTLM exchange: the negotiate message, then the authenticate message
// answering the server's challenge, with NTLMv2 responses when the challenge carries target
// information and NTLMv1 ones (with the client challenge when the server negotiated extended
// session security) for servers too old to send it. Outside input (the challenge) is read with
// bounds checks. One thread.
#ifndef PLATFORM_SSPI_NTLM_SESSION_H_
#define PLATFORM_SSPI_NTLM_SESSION_H_

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> NtlmBytes;

class NtlmSession {
public:
  // The password is kept only until the session is destroyed, then wiped.
  NtlmSession(const std::string &user, const std::string &domain, const std::string &password);
  ~NtlmSession();
  NtlmSession(const NtlmSession &) = delete;
  NtlmSession &operator=(const NtlmSession &) = delete;

  NtlmBytes NegotiateMessage() const;
  // False for a challenge that is not a well-formed NTLM challenge message.
  bool AuthenticateMessage(const uint8_t *challenge, size_t length, NtlmBytes *message);

  // The responses' inputs; tests set them to fixed values.
  void set_client_challenge(const uint8_t challenge[8]);
  void set_timestamp(uint64_t filetime) { timestamp_ = filetime; }

  // The building blocks, exposed for checks against published values.
  static NtlmBytes NtOwfV1(const std::string &password);
  // DESL of the 16-byte hash over an 8-byte challenge: the 24-byte NTLMv1 response.
  static NtlmBytes NtV1Response(const NtlmBytes &hash, const uint8_t challenge[8]);
  // The challenge that extended session security answers instead of the server's.
  static NtlmBytes SessionChallenge(const uint8_t server_challenge[8],
                                    const uint8_t client_challenge[8]);
  static NtlmBytes NtOwfV2(const std::string &password, const std::string &user,
                           const std::string &domain);
  static NtlmBytes LmV2Response(const NtlmBytes &key, const uint8_t server_challenge[8],
                                const uint8_t client_challenge[8]);
  // NTProofStr followed by the client blob.
  static NtlmBytes NtV2Response(const NtlmBytes &key, const uint8_t server_challenge[8],
                                const uint8_t client_challenge[8], uint64_t timestamp,
                                const NtlmBytes &target_info);

private:
  void V1Responses(const uint8_t server_challenge[8], uint32_t flags, NtlmBytes *lm,
                   NtlmBytes *nt) const;

  std::string user_;
  std::string domain_;
  std::string password_;
  uint8_t client_challenge_[8];
  uint64_t timestamp_;
  bool fixed_inputs_ = false;
};

#endif // PLATFORM_SSPI_NTLM_SESSION_H_
