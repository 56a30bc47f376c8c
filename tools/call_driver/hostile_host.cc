// A hostile stand-in host for the driver's tests: it takes the host's arguments and reads script
// lines like a host, and answers every call message that reaches it with broken signalling (cut,
// mistyped, random) to the sender, after flooding each UDP candidate of the message with random
// datagrams, some dressed as RTP, RTCP, STUN or ZRTP. The first line holding "voip_setAccount"
// names its own account. Seeded, so a run repeats.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tools/call_driver/stand_in_page.h"

namespace {

using nlohmann::json;

constexpr int kDatagramsPerCandidate = 300;
// Messages answered; later ones (the engine's answers to the broken ones) are let be.
constexpr int kMessagesAnswered = 3;
// First bytes of the packet kinds that share the media port.
constexpr uint8_t kDisguises[] = {0x80, 0x81, 0x90, 0x00, 0x01, 0x10, 0xff};

std::mt19937 random_bytes(35);

std::string RandomText(size_t size) {
  std::string text(size, ' ');
  for (char &c : text)
    c = static_cast<char>(random_bytes() % 256);
  return text;
}

std::string Text(const json &object, const char *key) {
  const json value = object.is_object() ? object.value(key, json()) : json();
  return value.is_string() ? value.get<std::string>() : std::string();
}

void Flood(const json &signaling) {
  const json candidates = signaling.is_object() ? signaling.value("candidate", json()) : json();
  const int socket_fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_fd < 0 || !candidates.is_array())
    return;
  for (const json &candidate : candidates) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port =
        htons(static_cast<uint16_t>(std::strtol(Text(candidate, "port").c_str(), nullptr, 10)));
    if (Text(candidate, "proto") != "udp" ||
        inet_pton(AF_INET, Text(candidate, "ip").c_str(), &to.sin_addr) != 1)
      continue;
    for (int i = 0; i < kDatagramsPerCandidate; ++i) {
      std::string datagram = RandomText(1 + random_bytes() % 1400);
      datagram[0] = static_cast<char>(kDisguises[i % sizeof(kDisguises)]);
      sendto(socket_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to),
             sizeof(to));
    }
  }
  close(socket_fd);
}

// Answers to a call message: each breaks it another way.
std::vector<json> BrokenAnswers(const json &message, const std::string &peer) {
  const json session = message.value("sessionGuid", json(std::string(32, '0')));
  const std::string data = Text(message, "signaling_data");
  auto with = [&](const char *type, json signaling_data) {
    return json({{"type", type},
                 {"user_id", peer},
                 {"sessionGuid", session},
                 {"video", true},
                 {"signaling_data", signaling_data}});
  };
  json wrong_types = with("accept", 7);
  wrong_types["sessionGuid"] = json::array({1, 2});
  wrong_types["video"] = "yes";
  json odd_candidates = json::parse(data, nullptr, false);
  if (!odd_candidates.is_object())
    odd_candidates = json::object();
  odd_candidates["candidate"] = json::array(
      {{{"ip", "999.1.1.1"}, {"port", "70000"}, {"name", "audio_rtp"}, {"type", "local"}},
       {{"ip", RandomText(40)}, {"port", -1}, {"name", RandomText(8)}},
       7});
  return {
      with("accept", data.substr(0, data.size() / 2)),
      with("transport_msg", RandomText(300)),
      with(RandomText(12).c_str(), data),
      wrong_types,
      with("accept", odd_candidates.dump(-1, ' ', false, json::error_handler_t::replace)),
      {{"type", "ice_configuration"},
       {"user_id", peer},
       {"sessionGuid", session},
       {"ice_servers", json::array({{{"urls", 42}}, {{"urls", "turn:"}, {"credentialType", 1}}})}},
      with("transport_msg", data),
      with("decline", json::object()),
  };
}

} // namespace

int main(int argc, char **argv) {
  FILE *page = OpenPageMessages(argc, argv);
  if (!page)
    return 2;
  std::string account;
  int answered = 0;
  for (std::string line; std::getline(std::cin, line);) {
    const size_t envelope_at = line.find('[');
    const json envelope = envelope_at == std::string::npos
                              ? json()
                              : json::parse(line.substr(envelope_at), nullptr, false);
    if (!envelope.is_array() || envelope.size() != 3 || !envelope[2].is_string())
      continue;
    const json command = json::parse(envelope[2].get<std::string>(), nullptr, false);
    if (!command.is_object())
      continue;
    if (Text(command, "command") == "voip_setAccount") {
      account = Text(command, "id");
      continue;
    }
    if (Text(command, "command") != "voip_data")
      continue;
    json messages = json::parse(Text(command, "data"), nullptr, false);
    if (!messages.is_array())
      messages = json::array({messages});
    for (const json &message : messages) {
      if (!message.is_object() || answered == kMessagesAnswered)
        continue;
      ++answered;
      const std::string peer = Text(message, "user_id");
      Flood(json::parse(Text(message, "signaling_data"), nullptr, false));
      for (const json &answer : BrokenAnswers(message, peer)) {
        const json out = {{"instance", 1},
                          {"kind", 0},
                          {"seq", 0},
                          {"payload",
                           {{"command", "voip_data"},
                            {"from", account},
                            {"data", answer.dump(-1, ' ', false, json::error_handler_t::replace)},
                            {"voipOutgoingMsg", 30}}}};
        std::fprintf(page, "%s\n",
                     out.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
      }
      std::fflush(page);
    }
  }
  return 0;
}
