// The TCP packet framing over arbitrary stream bytes cut into arbitrary read sizes: no crash, no
// read past the buffers, and exactly the packets that a plain walk over the whole stream finds,
// whatever the cuts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/async_tcp_socket.h"
#include "testing/fake_async_socket.h"

namespace {

class Collector : public sigslot::has_slots {
public:
  void OnPacket(talk_base::AsyncPacketSocket *, const char *data, size_t length,
                const talk_base::SocketAddress &) {
    packets.emplace_back(data, length);
  }
  std::vector<std::string> packets;
};

std::vector<std::string> WalkFrames(const std::string &stream) {
  std::vector<std::string> packets;
  size_t at = 0;
  while (stream.size() - at >= 2) {
    const size_t length =
        (static_cast<unsigned char>(stream[at]) << 8) | static_cast<unsigned char>(stream[at + 1]);
    if (stream.size() - at - 2 < length)
      break;
    packets.push_back(stream.substr(at + 2, length));
    at += 2 + length;
  }
  return packets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  // The first two bytes pick the read size.
  const size_t chunk = 1 + ((static_cast<size_t>(data[0]) << 8) | data[1]);
  const std::string stream(reinterpret_cast<const char *>(data + 2), size - 2);

  auto *bottom = new talk_base::FakeAsyncSocket;
  bottom->set_state(talk_base::Socket::CS_CONNECTED);
  talk_base::AsyncTCPSocket socket(bottom, false);
  Collector collector;
  socket.SignalReadPacket.connect(&collector, &Collector::OnPacket);
  for (size_t at = 0; at < stream.size(); at += chunk) {
    bottom->QueueInput(stream.substr(at, chunk));
    while (!bottom->input_empty())
      bottom->FireRead();
  }
  if (collector.packets != WalkFrames(stream))
    std::abort();
  return 0;
}
