// A port without a socket for connection and port tests: records what it sends, makes UDP
// connections and offers one local candidate. Runs on the test's thread.
#ifndef TESTING_FAKE_PORT_H_
#define TESTING_FAKE_PORT_H_

#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "transport/port.h"
#include "transport/proxy_connection.h"
#include "transport/stun_message.h"

namespace cricket {

class FakePort : public Port {
public:
  struct Sent {
    std::string bytes;
    talk_base::SocketAddress to;
    bool payload;
  };

  FakePort(talk_base::Thread *thread, talk_base::Network *network,
           const std::string &type = kLocalCandidateType)
      : Port(thread, nullptr, type, network, 0x7F000001, 0, 0) {}

  void PrepareAddress() override {
    AddAddress(talk_base::SocketAddress(0x7F000001, 5000), kUdpProtocolName, true);
  }
  Connection *CreateConnection(const Candidate &remote, CandidateSource) override {
    Connection *connection = new ProxyConnection(this, 0, remote);
    AddConnection(connection);
    return connection;
  }
  int SendTo(const void *data, size_t size, const talk_base::SocketAddress &to,
             bool payload) override {
    sent.push_back({std::string(static_cast<const char *>(data), size), to, payload});
    return send_result < 0 ? send_result : static_cast<int>(size);
  }
  int SetOption(talk_base::Socket::Option, int) override { return 0; }
  int GetError() override { return error; }

  // The last STUN message sent, parsed.
  bool LastStun(StunMessage *message) const {
    if (sent.empty())
      return false;
    talk_base::ByteBuffer buffer(sent.back().bytes.data(), sent.back().bytes.size());
    return message->Read(&buffer);
  }

  std::vector<Sent> sent;
  int send_result = 0;
  int error = 0;
};

// Bytes of a binding request, response or error response with a USERNAME.
inline std::string StunPacket(uint16_t type, const std::string &username,
                              const std::string &transaction_id = "abcdefghijkl",
                              int error_code = 0) {
  StunMessage message;
  message.SetType(type);
  message.SetTransactionId(transaction_id);
  if (!username.empty())
    message.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, username));
  if (error_code) {
    auto error = CreateStunErrorCodeAttribute();
    error->SetPeerCode(error_code);
    message.AddAttribute(std::move(error));
  }
  talk_base::ByteBuffer buffer;
  message.Write(&buffer);
  return std::string(buffer.Data(), buffer.Length());
}

} // namespace cricket

#endif // TESTING_FAKE_PORT_H_
