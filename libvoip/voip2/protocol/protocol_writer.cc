/*
 * Builds the writer that matches an account type and carries its finished texts to the sink.
 * Create picks the subclass; the subclass formats a message and ends in Post, which adds the
 * account stored at construction. The sink is held as a raw pointer and used without a null check,
 * so it must outlive the writer.
 */
#include "libvoip/voip2/protocol/protocol_writer.h"

#include "libvoip/voip2/protocol/brel_protocol_writer.h"
#include "libvoip/voip2/protocol/native_protocol_writer.h"
#include "libvoip/voip2/protocol/sefa_protocol_writer.h"
#include "libvoip/voip2/protocol/trelo_protocol_writer.h"

namespace voip2 {

std::unique_ptr<ProtocolWriter>
ProtocolWriter::Create(int32_t account_type, VoipConnectionInt *sink, const std::string &account) {
  switch (account_type) {
  case kAccountSefa:
    return std::make_unique<SefaProtocolWriter>(sink, account);
  case kAccountBrel:
    return std::make_unique<BrelProtocolWriter>(sink, account);
  case kAccountNative:
    return std::make_unique<NativeProtocolWriter>(sink, account);
  case kAccountTrelo:
    return std::make_unique<TreloProtocolWriter>(sink, account);
  default:
    return nullptr;
  }
}

// The text goes out as pointer and length, so zero bytes inside it survive.
void ProtocolWriter::Post(const std::string &peer, const im::SessionGuid &session,
                          VoipOutgoingMsg kind, const std::string &bytes,
                          bool final_message) const {
  sink_->PostVoipMsg(account_, peer, session.Bytes(), kind,
                     reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), final_message);
}

} // namespace voip2
