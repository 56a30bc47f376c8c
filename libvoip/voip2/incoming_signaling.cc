/*
 * Turns raw messenger bytes into calls on one IncomingCallHandler. ReadVoipMsg lets ProtocolReader
 * split an input into any number of results, drops the ones the Sefa filter rejects and passes the
 * rest in order to Dispatch; ReadVoipBlob sends its single result the same way. The filter and the
 * counters keep their state from call to call without a lock, so both entry points check the
 * thread first.
 */
#include "libvoip/voip2/incoming_signaling.h"

#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/protocol/protocol_reader.h"

namespace voip2 {

void IncomingSignaling::ReadVoipMsg(int32_t account_type, int32_t kind,
                                    const std::vector<uint8_t> &bytes, const std::string &sender) {
  thread_checker_.Check(__func__);
  std::vector<ProtocolReaderResult> messages;
  std::string stream_session;
  size_t wrong_sender = 0;
  ProtocolReader::Read(account_type, kind, bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                       sender, &messages, &stream_session, &wrong_sender);
  input_counts_.wrong_sender += wrong_sender;
  // Stays all true for other account types and for a Sefa input without a stream session, so those
  // pass unfiltered.
  std::vector<bool> keep(messages.size(), true);
  if (account_type == kAccountSefa && !stream_session.empty()) {
    std::vector<uint32_t> numbers;
    for (const ProtocolReaderResult &message : messages)
      numbers.push_back(static_cast<uint32_t>(message.seq_num));
    // The flags must match the messages by position: {true, false, true} dispatches messages 0 and
    // 2.
    keep = sefa_filter_.Filter(stream_session, numbers);
  }
  for (size_t i = 0; i < messages.size(); ++i)
    if (keep[i])
      Dispatch(messages[i]);
}

void IncomingSignaling::ReadVoipBlob(const std::vector<uint8_t> &bytes) {
  thread_checker_.Check(__func__);
  ProtocolReaderResult message;
  if (ProtocolReader::ReadCallSettings(bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                                       &message))
    Dispatch(message);
}

void IncomingSignaling::Dispatch(const ProtocolReaderResult &m) {
  // These two kinds are routed without looking at the peer, so they must come before the mask
  // check below.
  switch (m.kind) {
  case ProtocolReaderResult::kConfigReply:
    return handler_.HandleAllocationReply(m.alloc);
  case ProtocolReaderResult::kIceConfig:
    return handler_.HandleIceConfig(m.alloc.relay_id, m.alloc);
  default:
    break;
  }
  // The masks session is ours alone: no peer speaks for it.
  if (IsMaskPeer(m.peer)) {
    ++input_counts_.unexpected;
    return;
  }
  switch (m.kind) {
  case ProtocolReaderResult::kInvite:
    return handler_.HandleInvite(m);
  case ProtocolReaderResult::kAccept:
    return handler_.HandleAccept(m.peer, m.session, m.signaling_data, m.video);
  case ProtocolReaderResult::kDecline:
    return handler_.HandleDecline(m.peer, m.timestamp, m.session, m.signaling_data,
                                  m.decline_reason);
  case ProtocolReaderResult::kRinging:
    return handler_.HandleRinging(m.peer, m.session);
  case ProtocolReaderResult::kSignalingData:
    return handler_.HandleSignalingData(m.peer, m.session, m.signaling_data);
  case ProtocolReaderResult::kMissedCall:
    return handler_.HandleMissedCall(m.peer, m.timestamp, m.session, m.decline_reason);
  default:
    // Kinds with no case in either switch end here, counted but otherwise ignored.
    ++input_counts_.unexpected;
  }
}

} // namespace voip2
