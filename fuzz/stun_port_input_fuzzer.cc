// Packets from the network at a port and at one of its connections: STUN checks with any
// USERNAME, responses, error responses and media. Nothing may crash, read past the packet or
// leave the port answering anything but well-formed STUN. Each input is a call of its own: a
// fresh port and connection on a test clock take its records in turn, the port first unless bit 0
// of the control byte is set, the connection too unless bit 1 is; bits 2 to 7 are the
// milliseconds since the last record, in steps of 50.
#include <cstdint>
#include <cstdlib>

#include "base/byte_buffer.h"
#include "base/thread.h"
#include "fuzz/fuzz_records.h"
#include "testing/fake_clock.h"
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
  talk_base::ScopedFakeClock process_clock;
  Harness harness;
  FuzzRecords records(data, size);
  uint8_t control = 0;
  const uint8_t *packet = nullptr;
  size_t length = 0;
  while (records.Next(&control, &packet, &length)) {
    process_clock.AdvanceTimeMillis((control >> 2) * 50);
    const char *bytes = reinterpret_cast<const char *>(packet);
    harness.port.sent.clear();
    if (!(control & 1))
      harness.port.OnReadPacket(bytes, length, talk_base::SocketAddress(0x7F000001, 6001));
    if (!(control & 2))
      harness.connection->OnReadPacket(bytes, length);
    for (const cricket::FakePort::Sent &sent : harness.port.sent) {
      talk_base::ByteBuffer buffer(sent.bytes.data(), sent.bytes.size());
      cricket::StunMessage answer;
      if (!answer.Read(&buffer))
        abort();
    }
  }
  return 0;
}
