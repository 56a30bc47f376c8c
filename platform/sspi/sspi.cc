#include "platform/sspi/sspi.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/sspi/ntlm_session.h"

namespace {

enum class Package { Ntlm, Negotiate };

struct Credential {
  Package package;
  bool has_identity = false;
  std::string user;
  std::string domain;
  std::string password;
  // Negotiate with an identity: the Kerberos credential got with its password, if any.
  gss_cred_id_t kerberos = GSS_C_NO_CREDENTIAL;

  ~Credential() {
    volatile char *bytes = &password[0];
    for (size_t i = 0; i < password.size(); ++i)
      bytes[i] = 0;
    OM_uint32 minor;
    if (kerberos != GSS_C_NO_CREDENTIAL)
      gss_release_cred(&minor, &kerberos);
  }
};

// One client context: NTLM legs, or a GSS-API (SPNEGO) context.
struct Context {
  std::unique_ptr<NtlmSession> ntlm;
  bool ntlm_done = false;
  gss_ctx_id_t gss = GSS_C_NO_CONTEXT;
  gss_name_t target = GSS_C_NO_NAME;

  ~Context() {
    OM_uint32 minor;
    if (gss != GSS_C_NO_CONTEXT)
      gss_delete_sec_context(&minor, &gss, GSS_C_NO_BUFFER);
    if (target != GSS_C_NO_NAME)
      gss_release_name(&minor, &target);
  }
};

// The SPNEGO mechanism, 1.3.6.1.5.5.2.
gss_OID_desc kSpnegoOid = {6, const_cast<char *>("\x2b\x06\x01\x05\x05\x02")};
gss_OID_set_desc kSpnegoOnly = {1, &kSpnegoOid};

template <class T> T *FromHandle(const SecHandle *handle) {
  return handle ? reinterpret_cast<T *>(handle->dwLower) : nullptr;
}

// Deletes what a handle of ours holds and clears the handle.
template <class T> SECURITY_STATUS DeleteHandle(SecHandle *handle) {
  T *doomed = FromHandle<T>(handle);
  if (!doomed)
    return SEC_E_INVALID_HANDLE;
  delete doomed;
  handle->dwLower = 0;
  return SEC_E_OK;
}

SECURITY_STATUS WriteToken(const uint8_t *data, size_t length, SecBufferDesc *output) {
  if (!output || output->cBuffers < 1 || !output->pBuffers)
    return SEC_E_INTERNAL_ERROR;
  SecBuffer &buffer = output->pBuffers[0];
  if (length > buffer.cbBuffer)
    return SEC_E_BUFFER_TOO_SMALL;
  if (length > 0) // a final leg may have no token
    memcpy(buffer.pvBuffer, data, length);
  buffer.cbBuffer = static_cast<unsigned long>(length);
  return SEC_E_OK;
}

// "HTTP/host:port" (or "HTTP/host") as the host-based service name "HTTP@host".
std::string ServiceName(const char *target) {
  std::string text = target ? target : "";
  const size_t slash = text.find('/');
  std::string host = slash == std::string::npos ? text : text.substr(slash + 1);
  const size_t colon = host.find(':');
  if (colon != std::string::npos)
    host.resize(colon);
  return "HTTP@" + host;
}

// "user@REALM" stays as it is; a domain becomes the realm, as Windows domains name theirs in
// capitals; a bare user is in the default realm.
std::string KerberosPrincipal(const Credential &credential) {
  if (credential.user.find('@') != std::string::npos || credential.domain.empty())
    return credential.user;
  std::string realm = credential.domain;
  for (char &c : realm)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return credential.user + "@" + realm;
}

// Asks the KDC for the identity's ticket; no credential when the realm cannot be reached or
// refuses the password.
gss_cred_id_t AcquireKerberos(const Credential &credential) {
  OM_uint32 minor;
  const std::string principal = KerberosPrincipal(credential);
  gss_buffer_desc name_buffer = {principal.size(), const_cast<char *>(principal.data())};
  gss_name_t name = GSS_C_NO_NAME;
  if (GSS_ERROR(gss_import_name(&minor, &name_buffer, GSS_C_NT_USER_NAME, &name)))
    return GSS_C_NO_CREDENTIAL;
  gss_buffer_desc password = {credential.password.size(),
                              const_cast<char *>(credential.password.data())};
  gss_cred_id_t result = GSS_C_NO_CREDENTIAL;
  if (GSS_ERROR(gss_acquire_cred_with_password(&minor, name, &password, GSS_C_INDEFINITE,
                                               &kSpnegoOnly, GSS_C_INITIATE, &result, nullptr,
                                               nullptr)))
    result = GSS_C_NO_CREDENTIAL;
  gss_release_name(&minor, &name);
  return result;
}

SECURITY_STATUS GssStep(Context *context, gss_cred_id_t credential, const char *target,
                        const SecBuffer *input, SecBufferDesc *output) {
  OM_uint32 minor;
  if (context->target == GSS_C_NO_NAME) {
    const std::string name = ServiceName(target);
    gss_buffer_desc name_buffer = {name.size(), const_cast<char *>(name.data())};
    if (GSS_ERROR(
            gss_import_name(&minor, &name_buffer, GSS_C_NT_HOSTBASED_SERVICE, &context->target)))
      return SEC_E_INTERNAL_ERROR;
  }
  gss_buffer_desc in = GSS_C_EMPTY_BUFFER;
  if (input) {
    in.length = input->cbBuffer;
    in.value = input->pvBuffer;
  }
  gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
  OM_uint32 major = gss_init_sec_context(
      &minor, credential, &context->gss, context->target, &kSpnegoOid,
      GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_CONF_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
      input ? &in : GSS_C_NO_BUFFER, nullptr, &out, nullptr, nullptr);
  if (GSS_ERROR(major)) {
    gss_release_buffer(&minor, &out);
    return input ? SEC_E_INVALID_TOKEN : SEC_E_NO_CREDENTIALS;
  }
  SECURITY_STATUS status = WriteToken(static_cast<const uint8_t *>(out.value), out.length, output);
  gss_release_buffer(&minor, &out);
  if (status != SEC_E_OK)
    return status;
  return (major & GSS_S_CONTINUE_NEEDED) ? SEC_I_CONTINUE_NEEDED : SEC_E_OK;
}

SECURITY_STATUS NtlmStep(Context *context, const SecBuffer *input, SecBufferDesc *output) {
  if (!input) {
    const NtlmBytes message = context->ntlm->NegotiateMessage();
    SECURITY_STATUS status = WriteToken(message.data(), message.size(), output);
    return status == SEC_E_OK ? SEC_I_CONTINUE_NEEDED : status;
  }
  if (context->ntlm_done)
    return SEC_E_INVALID_TOKEN;
  NtlmBytes message;
  if (!context->ntlm->AuthenticateMessage(static_cast<const uint8_t *>(input->pvBuffer),
                                          input->cbBuffer, &message))
    return SEC_E_INVALID_TOKEN;
  context->ntlm_done = true;
  return WriteToken(message.data(), message.size(), output);
}

} // namespace

SECURITY_STATUS AcquireCredentialsHandleA(const char *, const char *package, unsigned long, void *,
                                          void *auth_data, void *, void *, CredHandle *credential,
                                          TimeStamp *) {
  if (!package || !credential)
    return SEC_E_INTERNAL_ERROR;
  auto result = std::make_unique<Credential>();
  if (strcasecmp(package, "NTLM") == 0)
    result->package = Package::Ntlm;
  else if (strcasecmp(package, "Negotiate") == 0)
    result->package = Package::Negotiate;
  else
    return SEC_E_SECPKG_NOT_FOUND;

  if (auth_data) {
    const auto *identity = static_cast<const SEC_WINNT_AUTH_IDENTITY_A *>(auth_data);
    result->has_identity = true;
    result->user.assign(reinterpret_cast<const char *>(identity->User), identity->UserLength);
    result->domain.assign(reinterpret_cast<const char *>(identity->Domain), identity->DomainLength);
    result->password.assign(reinterpret_cast<const char *>(identity->Password),
                            identity->PasswordLength);
    if (result->package == Package::Negotiate)
      result->kerberos = AcquireKerberos(*result);
  } else if (result->package == Package::Ntlm) {
    // No logged-on user's password to answer NTLM with on this platform.
    return SEC_E_NO_CREDENTIALS;
  }
  credential->dwLower = reinterpret_cast<uintptr_t>(result.release());
  credential->dwUpper = 0;
  return SEC_E_OK;
}

SECURITY_STATUS InitializeSecurityContextA(CredHandle *credential_handle,
                                           CtxtHandle *context_handle, const char *target_name,
                                           unsigned long, unsigned long, unsigned long,
                                           SecBufferDesc *input, unsigned long,
                                           CtxtHandle *new_context, SecBufferDesc *output,
                                           unsigned long *attributes, TimeStamp *) {
  Credential *credential = FromHandle<Credential>(credential_handle);
  if (!credential)
    return SEC_E_INVALID_HANDLE;
  if (attributes)
    *attributes = 0;
  const SecBuffer *token = nullptr;
  if (input && input->cBuffers > 0 && input->pBuffers)
    token = &input->pBuffers[0];

  Context *context = FromHandle<Context>(context_handle);
  if (!context) {
    if (!new_context)
      return SEC_E_INTERNAL_ERROR;
    auto created = std::make_unique<Context>();
    SECURITY_STATUS status = SEC_E_NO_CREDENTIALS;
    if (credential->package == Package::Negotiate &&
        (!credential->has_identity || credential->kerberos != GSS_C_NO_CREDENTIAL))
      status = GssStep(created.get(), credential->kerberos, target_name, token, output);
    if (status == SEC_E_NO_CREDENTIALS && credential->has_identity) {
      // Without a Kerberos ticket Negotiate answers with NTLM, as its provider does.
      created->ntlm =
          std::make_unique<NtlmSession>(credential->user, credential->domain, credential->password);
      status = NtlmStep(created.get(), nullptr, output);
    }
    if (!SEC_SUCCESS(status))
      return status;
    new_context->dwLower = reinterpret_cast<uintptr_t>(created.release());
    new_context->dwUpper = 0;
    return status;
  }
  if (context->ntlm)
    return NtlmStep(context, token, output);
  return GssStep(context, credential->kerberos, target_name, token, output);
}

SECURITY_STATUS CompleteAuthToken(CtxtHandle *context, SecBufferDesc *) {
  return FromHandle<Context>(context) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}

SECURITY_STATUS DeleteSecurityContext(CtxtHandle *context) {
  return DeleteHandle<Context>(context);
}

SECURITY_STATUS FreeCredentialsHandle(CredHandle *credential) {
  return DeleteHandle<Credential>(credential);
}
