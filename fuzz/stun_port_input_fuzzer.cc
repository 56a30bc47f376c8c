// Packets from the network at a port and at one of its connections: STUN checks with any
// USERNAME, responses, error responses and media. Nothing may crash, read past the packet or
// leave the port answering anything but well-formed STUN.
#include <cstdint>
#include <cstdlib>

#include "base/byte_buffer.h"
#include "base/thread.h"
#include "testing/fake_port.h"
#include "transport/connection.h"

namespace {

const talk_base::SocketAddress kPeer(0x7F000001, 6000);

struct Harness : sigslot::has_slots {
  Harness() : port(&thread, &network) {
    port.PrepareAddress();
    cricket::Candidate remote;
    remote.set_protocol("udp");
    remote.set_address(kPeer);
    remote.set_username("REMOTEFRAGMENT16");
    connection = port.CreateConnection(remote, cricket::ORIGIN_MESSAGE);
    port.SignalUnknownAddress.connect(this, &Harness::OnUnknown);
  }
  void OnUnknown(cricket::Port *, const talk_base::SocketAddress &, cricket::StunMessage *request,
                 const std::string &) {
    delete request;
  }

  talk_base::AutoThread thread;
  talk_base::Network network;
  cricket::FakePort port;
  cricket::Connection *connection;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Harness *harness = new Harness();
  const char *bytes = reinterpret_cast<const char *>(data);
  harness->port.sent.clear();
  harness->port.OnReadPacket(bytes, size, talk_base::SocketAddress(0x7F000001, 6001));
  harness->connection->OnReadPacket(bytes, size);
  for (const cricket::FakePort::Sent &sent : harness->port.sent) {
    talk_base::ByteBuffer buffer(sent.bytes.data(), sent.bytes.size());
    cricket::StunMessage answer;
    if (!answer.Read(&buffer))
      abort();
  }
  return 0;
}
