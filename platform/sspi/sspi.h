// Linux stand-in for the security support provider interface: outbound credentials and client
// security contexts for the "NTLM" and "Negotiate" packages. NTLM is built in (NTLMv2 over
// MD4 and HMAC-MD5); Negotiate uses GSS-API (SPNEGO) with the Kerberos ticket cache, or with a
// ticket got from the KDC with a given identity's password, and falls back to NTLM when no
// ticket can be had. Handles belong to one thread.
#ifndef PLATFORM_SSPI_SSPI_H_
#define PLATFORM_SSPI_SSPI_H_

#include <cstdint>

typedef long SECURITY_STATUS;

constexpr SECURITY_STATUS SEC_E_OK = 0;
constexpr SECURITY_STATUS SEC_I_CONTINUE_NEEDED = 0x00090312;
constexpr SECURITY_STATUS SEC_I_COMPLETE_NEEDED = 0x00090313;
constexpr SECURITY_STATUS SEC_I_COMPLETE_AND_CONTINUE = 0x00090314;
constexpr SECURITY_STATUS SEC_E_INSUFFICIENT_MEMORY = static_cast<int32_t>(0x80090300u);
constexpr SECURITY_STATUS SEC_E_INVALID_HANDLE = static_cast<int32_t>(0x80090301u);
constexpr SECURITY_STATUS SEC_E_INTERNAL_ERROR = static_cast<int32_t>(0x80090304u);
constexpr SECURITY_STATUS SEC_E_SECPKG_NOT_FOUND = static_cast<int32_t>(0x80090305u);
constexpr SECURITY_STATUS SEC_E_INVALID_TOKEN = static_cast<int32_t>(0x80090308u);
constexpr SECURITY_STATUS SEC_E_NO_CREDENTIALS = static_cast<int32_t>(0x8009030Eu);
constexpr SECURITY_STATUS SEC_E_BUFFER_TOO_SMALL = static_cast<int32_t>(0x80090321u);

inline bool SEC_SUCCESS(SECURITY_STATUS status) { return status >= 0; }

constexpr unsigned long SECPKG_CRED_OUTBOUND = 2;
constexpr unsigned long SECURITY_NATIVE_DREP = 0x10;
constexpr unsigned long ISC_REQ_REPLAY_DETECT = 0x4;
constexpr unsigned long ISC_REQ_SEQUENCE_DETECT = 0x8;
constexpr unsigned long ISC_REQ_CONFIDENTIALITY = 0x10;
constexpr unsigned long SECBUFFER_VERSION = 0;
constexpr unsigned long SECBUFFER_TOKEN = 2;
constexpr unsigned long SEC_WINNT_AUTH_IDENTITY_ANSI = 1;

struct SecHandle {
  uintptr_t dwLower = 0;
  uintptr_t dwUpper = 0;
};
typedef SecHandle CredHandle;
typedef SecHandle CtxtHandle;

struct TimeStamp {
  uint32_t LowPart = 0;
  int32_t HighPart = 0;
};

struct SecBuffer {
  unsigned long cbBuffer;
  unsigned long BufferType;
  void *pvBuffer;
};

struct SecBufferDesc {
  unsigned long ulVersion;
  unsigned long cBuffers;
  SecBuffer *pBuffers;
};

struct SEC_WINNT_AUTH_IDENTITY_A {
  unsigned char *User;
  unsigned long UserLength;
  unsigned char *Domain;
  unsigned long DomainLength;
  unsigned char *Password;
  unsigned long PasswordLength;
  unsigned long Flags;
};

// `auth_data` is a SEC_WINNT_AUTH_IDENTITY_A, or null for the logged-on user's credentials.
SECURITY_STATUS AcquireCredentialsHandleA(const char *principal, const char *package,
                                          unsigned long credential_use, void *logon_id,
                                          void *auth_data, void *get_key_fn, void *get_key_arg,
                                          CredHandle *credential, TimeStamp *expiry);
// `context` is null on the first call, which fills `new_context`; later calls pass the same
// handle in both. The output token is written into the first buffer of `output`.
SECURITY_STATUS InitializeSecurityContextA(CredHandle *credential, CtxtHandle *context,
                                           const char *target_name, unsigned long context_req,
                                           unsigned long reserved1, unsigned long target_rep,
                                           SecBufferDesc *input, unsigned long reserved2,
                                           CtxtHandle *new_context, SecBufferDesc *output,
                                           unsigned long *context_attributes, TimeStamp *expiry);
SECURITY_STATUS CompleteAuthToken(CtxtHandle *context, SecBufferDesc *token);
SECURITY_STATUS DeleteSecurityContext(CtxtHandle *context);
SECURITY_STATUS FreeCredentialsHandle(CredHandle *credential);

#endif // PLATFORM_SSPI_SSPI_H_
