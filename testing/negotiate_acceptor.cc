#include "testing/negotiate_acceptor.h"

#include "base/base64.h"

namespace talk_base {
namespace {

std::string StatusText(OM_uint32 status, int type) {
  std::string text;
  OM_uint32 minor, context = 0;
  do {
    gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
    gss_display_status(&minor, status, type, GSS_C_NO_OID, &context, &message);
    text.append(static_cast<const char *>(message.value), message.length);
    text += "; ";
    gss_release_buffer(&minor, &message);
  } while (context != 0);
  return text;
}

} // namespace

NegotiateAcceptor::~NegotiateAcceptor() {
  OM_uint32 minor;
  if (context_ != GSS_C_NO_CONTEXT)
    gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
}

NegotiateAcceptor::Result NegotiateAcceptor::Accept(const std::string &authorization) {
  const std::string prefix = "Negotiate ";
  std::string token;
  if (authorization.compare(0, prefix.size(), prefix) != 0 ||
      !Base64::Decode(authorization.substr(prefix.size()), Base64::DO_STRICT, &token, nullptr)) {
    error_ = "not a Negotiate token: " + authorization;
    return Result::Refused;
  }
  gss_buffer_desc in = {token.size(), &token[0]};
  gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
  gss_name_t client = GSS_C_NO_NAME;
  OM_uint32 minor;
  const OM_uint32 major =
      gss_accept_sec_context(&minor, &context_, GSS_C_NO_CREDENTIAL, &in, GSS_C_NO_CHANNEL_BINDINGS,
                             &client, nullptr, &out, nullptr, nullptr, nullptr);
  challenge_.clear();
  if (out.length > 0) {
    std::string encoded;
    Base64::EncodeFromArray(out.value, out.length, &encoded);
    challenge_ = prefix + encoded;
  }
  gss_release_buffer(&minor, &out);
  if (GSS_ERROR(major)) {
    error_ = StatusText(major, GSS_C_GSS_CODE) + StatusText(minor, GSS_C_MECH_CODE);
    return Result::Refused;
  }
  if (client != GSS_C_NO_NAME) {
    gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
    gss_display_name(&minor, client, &name, nullptr);
    client_name_.assign(static_cast<const char *>(name.value), name.length);
    gss_release_buffer(&minor, &name);
    gss_release_name(&minor, &client);
  }
  return (major & GSS_S_CONTINUE_NEEDED) ? Result::ContinueNeeded : Result::Complete;
}

} // namespace talk_base
