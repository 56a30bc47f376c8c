// A whole call between two Pepper hosts with the shipped plugin, played by the demo's own scripts:
// direct, and through a real coturn (its servers handed to both sides, only relayed candidates
// carried), there also over a lossy path of our own. Each side must reach media
// connected and ZRTP secure, read the same SAS, hear the other side's tone and receive its video;
// a middleman answering ZRTP on the media path is found out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/click_delay.h"
#include "testing/coturn_server.h"
#include "testing/lossy_udp_forwarder.h"
#include "testing/temp_folder.h"
#include "testing/tshark.h"
#include "testing/wav_file.h"
#include "tools/call_driver/audio_record_check.h"
#include "tools/call_driver/driver_run_fixture.h"
#include "tools/call_driver/view_check.h"
#include "tools/call_driver/zrtp_middleman.h"

namespace {

using nlohmann::json;

// The sanitizers slow the hosts, and the receivers' jitter buffers grow with them: under
// AddressSanitizer the audio delay's bound has some slack, under ThreadSanitizer (several times
// slower) the delay need only be found.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool kUnderThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDelaySlackMs = 150;
#elif defined(__has_feature)
constexpr int kDelaySlackMs = __has_feature(address_sanitizer) ? 150 : 0;
#else
constexpr int kDelaySlackMs = 0;
#endif

// The tones of the demo scripts' microphones: Alice's, then Bob's.
constexpr double kTones[] = {440, 660};
// The scripts' accounts, host 1 first.
const char *const kAccounts[] = {"alice@telvo.demo", "bob@telvo.demo"};

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadScript(const std::string &name) {
  return FileBytes(std::string(CALL_SCRIPTS_DIR) + "/" + name);
}

bool HasSessionEvent(const std::vector<json> &payloads, int code) {
  for (const json &payload : payloads) {
    if (payload.is_object() && payload.value("command", "") == "voip_sessionEvent" &&
        payload.value("session_event", -1) == code)
      return true;
  }
  return false;
}

std::string Sas(const std::vector<json> &payloads) {
  for (const json &payload : payloads) {
    if (payload.is_object() && payload.contains("sas") && payload["sas"].is_string())
      return payload["sas"].get<std::string>();
  }
  return std::string();
}

// What the side's packet capture shows: the media it got from its peer, the video's RTP payload
// types, the video frames (RTP marker bits, a re-sent one counted once) each way and the far ends.
struct Capture {
  size_t audio_received = 0;
  size_t video_received = 0;
  size_t video_frames_sent = 0;
  size_t video_frames_received = 0;
  std::set<std::string> video_payload_types;
  std::set<std::string> audio_payload_types;
  std::set<std::string> remote_addresses;
};

// What tshark reads of `fields` in each of the side's captures (its data folder's pcapng files),
// one output per file; a file tshark cannot read fails the test.
std::vector<std::string> CaptureFields(const std::string &data_dir, const std::string &fields,
                                       const std::string &options = std::string()) {
  std::vector<std::string> outputs;
  std::error_code failed;
  for (const auto &entry : std::filesystem::directory_iterator(data_dir, failed)) {
    if (entry.path().extension() != ".pcapng")
      continue;
    std::string output, error;
    EXPECT_TRUE(talk_base::TsharkFields(entry.path().string(), fields, &output, &error, options))
        << error;
    outputs.push_back(std::move(output));
  }
  return outputs;
}

Capture ReadCapture(const std::string &data_dir) {
  Capture capture;
  for (const std::string &fields :
       CaptureFields(data_dir, "frame.comment rtp.p_type rtp.marker ip.src rtp.seq rtp.timestamp",
                     "-o rtp.heuristic_rtp:TRUE")) {
    std::set<std::string> frame_ends[2]; // sent, received: sequence number and timestamp
    for (const std::string &line : talk_base::TsharkSplit(fields, '\n')) {
      const std::vector<std::string> parts = talk_base::TsharkSplit(line, ',');
      if (parts.size() != 6)
        continue;
      const bool received = parts[0].find(" src:") != std::string::npos;
      const bool audio = parts[0].find("type:audio") != std::string::npos;
      capture.audio_received += received && audio;
      if (received && audio && !parts[1].empty())
        capture.audio_payload_types.insert(parts[1]);
      if (parts[0].find("type:video") != std::string::npos) {
        capture.video_received += received;
        if (parts[2] == "1")
          frame_ends[received].insert(parts[4] + " " + parts[5]);
        if (received && !parts[1].empty())
          capture.video_payload_types.insert(parts[1]);
      }
      // The capture's closing records carry no addresses.
      if (received && parts[3] != "0.0.0.0")
        capture.remote_addresses.insert(parts[3]);
    }
    capture.video_frames_sent += frame_ends[0].size();
    capture.video_frames_received += frame_ends[1].size();
  }
  return capture;
}

// The strongest frequency within a fifth of `around`, in 1 Hz steps, over the last second.
double PeakNear(const testing_media::WavContent &speaker, double around) {
  const size_t second = static_cast<size_t>(speaker.sample_rate);
  if (speaker.samples.size() < second)
    return 0;
  std::vector<double> candidates;
  for (double frequency = 0.8 * around; frequency <= 1.2 * around; frequency += 1)
    candidates.push_back(frequency);
  return testing_media::DominantFrequency(
      std::vector<int16_t>(speaker.samples.end() - second, speaker.samples.end()),
      speaker.sample_rate, candidates);
}

// The bytes tshark prints in hex; a stray last digit is left out.
std::string HexBytes(const std::string &hex) {
  std::string bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  return bytes;
}

// Pieces of the clear audio payloads the side sent, from its capture (written before SRTP).
std::vector<std::string> ClearAudioPieces(const std::string &data_dir) {
  std::vector<std::string> pieces;
  for (const std::string &fields : CaptureFields(data_dir, "frame.comment data.data")) {
    std::istringstream lines(fields);
    for (std::string line; std::getline(lines, line) && pieces.size() < 100;) {
      const size_t comma = line.rfind(',');
      if (line.find("type:audio dst:") == std::string::npos || comma == std::string::npos)
        continue;
      const std::string bytes = HexBytes(line.substr(comma + 1));
      // 16 bytes past the 12-byte RTP header.
      if (bytes.size() >= 28)
        pieces.push_back(bytes.substr(12, 16));
    }
  }
  return pieces;
}

void ReplaceAll(std::string *text, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size())
    text->replace(at, from.size(), to);
}

// The two-host call's shape, from the environment, so that one test serves the sanitizer runs
// and the Release stage's long calls: TELVO_CALL_SECONDS (talking time, default 4),
// TELVO_CALL_VIDEO (the cameras' one size and rate, default 320x240@15) and TELVO_CALL_CASE (run
// only the case of that name).
struct CallShape {
  int seconds = 4;
  std::string video = "320x240@15";
  std::string only_case;

  int width() const { return std::atoi(video.c_str()); }
  int height() const {
    const size_t times = video.find('x');
    return times == std::string::npos ? 0 : std::atoi(video.c_str() + times + 1);
  }
};

// The view pictures a host wrote into `folder`, oldest first.
std::vector<std::string> ViewPictures(const std::string &folder) {
  std::vector<std::string> pictures;
  std::error_code failed;
  for (const auto &entry : std::filesystem::directory_iterator(folder, failed))
    pictures.push_back(entry.path().string());
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

// The picture size (width, height) of the last H.264 sequence parameter set or VP8 key frame
// the side received, from its capture; (0, 0) without one.
std::pair<int, int> LastReceivedPictureSize(const std::string &data_dir) {
  std::pair<int, int> size{0, 0};
  for (const std::string &fields : CaptureFields(
           data_dir,
           "frame.comment h264.pic_width_in_mbs_minus1 h264.pic_height_in_map_units_minus1 "
           "h264.frame_crop_right_offset h264.frame_crop_bottom_offset vp8.keyframe.width "
           "vp8.keyframe.height",
           "-o rtp.heuristic_rtp:TRUE -d rtp.pt==122,h264 -d rtp.pt==120,vp8")) {
    for (const std::string &line : talk_base::TsharkSplit(fields, '\n')) {
      const std::vector<std::string> parts = talk_base::TsharkSplit(line, ',');
      if (parts.size() != 7 || parts[0].find("type:video src:") == std::string::npos)
        continue;
      if (!parts[1].empty() && !parts[2].empty()) {
        size = {16 * (std::atoi(parts[1].c_str()) + 1) - 2 * std::atoi(parts[3].c_str()),
                16 * (std::atoi(parts[2].c_str()) + 1) - 2 * std::atoi(parts[4].c_str())};
      } else if (!parts[5].empty() && !parts[6].empty()) {
        size = {std::atoi(parts[5].c_str()), std::atoi(parts[6].c_str())};
      }
    }
  }
  return size;
}

// The peer's camera frame number the view picture at `path` shows (-1 when none); the picture
// must match that frame closely at the size it was coded (`coded`, or the camera's when 0).
int CameraFrameShown(const std::string &path, const CallShape &shape,
                     std::pair<int, int> coded = {0, 0}) {
  const call_driver::ViewCheck view =
      call_driver::CheckView(path, shape.width(), shape.height(), coded.first, coded.second);
  EXPECT_GE(view.psnr_db, 30) << path;
  return view.frame_number;
}

// How many of `pictures` show one of the peer's camera frames closely.
size_t CameraPicturesShown(const std::vector<std::string> &pictures, const CallShape &shape,
                           std::pair<int, int> coded) {
  size_t shown = 0;
  for (const std::string &path : pictures) {
    const call_driver::ViewCheck view =
        call_driver::CheckView(path, shape.width(), shape.height(), coded.first, coded.second);
    shown += view.frame_number >= 0 && view.psnr_db >= 30;
  }
  return shown;
}

// `shape` holds a test's own defaults where it needs more than the short call.
CallShape ShapeFromEnvironment(CallShape shape = {}) {
  if (const char *seconds = std::getenv("TELVO_CALL_SECONDS"))
    shape.seconds = std::max(1, std::atoi(seconds));
  if (const char *video = std::getenv("TELVO_CALL_VIDEO"))
    shape.video = video;
  if (const char *only = std::getenv("TELVO_CALL_CASE"))
    shape.only_case = only;
  return shape;
}

// The demo scripts talking for the shape's time with cameras of its size; Bob waits as much
// longer for the hang-up.
std::string Shaped(std::string script, const CallShape &shape) {
  const int talk_ms = shape.seconds * 1000;
  ReplaceAll(&script, "!pause 4000", "!pause " + std::to_string(talk_ms));
  ReplaceAll(&script, "!wait \"session_event\":1 20000",
             "!wait \"session_event\":1 " + std::to_string(talk_ms + 16000));
  ReplaceAll(&script, "name=Test Camera", "name=Test Camera,sizes=" + shape.video);
  return script;
}

// The ice_servers.json a side gets: one TURN server at `address`, with coturn's user.
json TurnServers(const std::string &address) {
  return json::array({{{"urls", {"stun:" + address, "turn:" + address + "?transport=udp"}},
                       {"username", talk_base::CoturnServer::kUser},
                       {"credentialType", "password"},
                       {"credential", talk_base::CoturnServer::kPassword}}});
}

// How many of the side's signalling messages carried relay candidates.
size_t RelayCandidateMessages(const std::vector<json> &payloads) {
  size_t count = 0;
  for (const json &payload : payloads) {
    if (payload.is_object() && payload.value("command", "") == "voip_data")
      count += payload.value("data", "").find(R"(\"type\":\"turn\")") != std::string::npos;
  }
  return count;
}

// The time of the 10 ms blocks with sound.
int HeardMs(const testing_media::WavContent &speaker) {
  const size_t block = static_cast<size_t>(speaker.sample_rate / 100);
  int heard = 0;
  for (size_t at = 0; at + block <= speaker.samples.size(); at += block) {
    heard += testing_media::LoudSamples(std::vector<int16_t>(speaker.samples.begin() + at,
                                                             speaker.samples.begin() + at + block),
                                        300) > 0;
  }
  return heard * 10;
}

// Where the speaker's sound begins and ends (sample indices; equal when it never sounded).
std::pair<size_t, size_t> SoundSpan(const std::vector<int16_t> &samples) {
  size_t first = 0, last = samples.size();
  while (first < last && std::abs(samples[first]) <= 300)
    ++first;
  while (last > first && std::abs(samples[last - 1]) <= 300)
    --last;
  return {first, last};
}

// The 10 ms blocks between the first and the last sound: how many, and how many of them quiet.
std::pair<int, int> QuietBlocksWhileSounding(const testing_media::WavContent &speaker) {
  const std::vector<int16_t> &samples = speaker.samples;
  const size_t block = static_cast<size_t>(speaker.sample_rate / 100);
  const auto [first, last] = SoundSpan(samples);
  int blocks = 0, quiet = 0;
  for (size_t at = first; at + block <= last; at += block, ++blocks) {
    quiet +=
        testing_media::LoudSamples(
            std::vector<int16_t>(samples.begin() + at, samples.begin() + at + block), 100) == 0;
  }
  return {blocks, quiet};
}

// The share of them quiet. What follows the last sound is the call's end, not lost audio: the
// call's channel leaves the mix before the device stops, and under load that takes a while.
double QuietShare(const testing_media::WavContent &speaker) {
  const auto [blocks, quiet] = QuietBlocksWhileSounding(speaker);
  return blocks ? static_cast<double>(quiet) / blocks : 1.0;
}

// The longest run of quiet 10 ms blocks between the first and the last sound, in ms.
int LongestGapMs(const testing_media::WavContent &speaker) {
  const std::vector<int16_t> &samples = speaker.samples;
  const size_t block = static_cast<size_t>(speaker.sample_rate / 100);
  const auto [first, last] = SoundSpan(samples);
  int longest = 0, run = 0;
  for (size_t at = first; at + block <= last; at += block) {
    const bool quiet =
        testing_media::LoudSamples(
            std::vector<int16_t>(samples.begin() + at, samples.begin() + at + block), 100) == 0;
    run = quiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest * 10;
}

// A burst of loss on a forwarder's path: once `after` datagrams have passed (or, with
// `after_ms`, that long after the first one), every datagram either way is swallowed for
// `length_ms`. Called on the forwarding thread; the counts and the start may be read from any
// once the call is over.
class LossBurst {
public:
  LossBurst(size_t after, int length_ms, int after_ms = 0)
      : after_(after), length_(length_ms), after_time_(after_ms) {}
  bool Pass(const std::string &datagram) {
    const auto now = std::chrono::steady_clock::now();
    if (!datagram.empty() && ++seen_ == 1 && after_time_.count() > 0)
      starts_ = now + after_time_;
    if (!datagram.empty() && after_time_.count() == 0 && seen_ == after_)
      starts_ = now;
    if (starts_ && now >= *starts_ && !ends_)
      ends_ = *starts_ + length_;
    if (datagram.empty() || !ends_ || now >= *ends_)
      return true;
    ++swallowed_;
    return false;
  }
  size_t swallowed() const { return swallowed_; }
  // When the burst began, on the steady clock (0 before it did).
  int64_t started_us() const {
    return ends_ ? std::chrono::duration_cast<std::chrono::microseconds>(
                       (*ends_ - length_).time_since_epoch())
                       .count()
                 : 0;
  }

private:
  const size_t after_;
  const std::chrono::milliseconds length_;
  const std::chrono::milliseconds after_time_;
  size_t seen_ = 0;
  std::optional<std::chrono::steady_clock::time_point> starts_, ends_;
  std::atomic<size_t> swallowed_{0};
};

// A call's path: direct, or through a real coturn, there behind our lossy path when it loses,
// delays or has a burst (per leg between each side and coturn: chance of loss, most delay).
struct CallPath {
  bool relayed = false;
  double loss = 0;
  int max_delay_ms = 0;
  LossBurst *burst = nullptr;
};

// What carries a call over its path: coturn and the lossy path, started as the path asks, and
// the driver's options for them.
struct CallNetwork {
  talk_base::CoturnServer turn;
  std::unique_ptr<talk_base::LossyUdpForwarder> lossy;
  std::string options;

  bool Start(const talk_base::TempFolder &folder, const CallPath &path, std::string *reason) {
    if (!path.relayed)
      return true;
    if (!turn.Start(reason))
      return false;
    std::string address = turn.address().ToString();
    if (path.loss > 0 || path.max_delay_ms > 0 || path.burst != nullptr) {
      lossy = std::make_unique<talk_base::LossyUdpForwarder>(
          talk_base::SocketAddress::IPToString(turn.address().ip()), turn.address().port(),
          path.loss, path.max_delay_ms, 35);
      if (LossBurst *burst = path.burst)
        lossy->SetTap([burst](bool, const sockaddr_in &, const std::string &datagram) {
          return burst->Pass(datagram);
        });
      if (!lossy->Start(reason))
        return false;
      address = "127.0.0.1:" + std::to_string(lossy->port());
    }
    if (!folder.WriteFile("ice_servers.json", TurnServers(address).dump())) {
      *reason = "no ice_servers.json";
      return false;
    }
    options = "--ice-servers " + folder.path() + "ice_servers.json --relay-only";
    return true;
  }
};

TEST(CallEndToEndTest, TwoHostsTalkSecuredWithAudioAndVideo) {
  ASSERT_EQ("", talk_base::TsharkMissing());
  const CallShape shape = ShapeFromEnvironment();
  std::cout << "calls of " << shape.seconds << " s with cameras at " << shape.video << std::endl;
  const std::vector<std::string> scripts = {Shaped(ReadScript("alice.script"), shape),
                                            Shaped(ReadScript("bob.script"), shape)};
  struct Case {
    const char *name;
    bool relayed;
    // Per leg of the lossy path between each side and coturn: chance of loss, most delay.
    double loss;
    int max_delay_ms;
    double quiet_share; // the most of the heard audio that may be silent
    int audio_delay_ms; // the most mouth-to-ear delay of the click train; 0: not checked
    bool vp8;           // both engines set to prefer VP8 over H.264
    bool ilbc;          // both engines set to send iLBC (payload type 102)
    int burst_ms;       // everything lost for this long once the media flows; 0: no burst
    // Statistics published: each speaker's level is checked against what the peer sent.
    bool published;
  } cases[] = {
      {"direct", false, 0, 0, 0.02, 250, false, false, 0, true},
      {"direct with VP8", false, 0, 0, 0.02, 250, true, false, 0, false},
      {"direct with iLBC", false, 0, 0, 0.02, 250, false, true, 0, true},
      {"through coturn", true, 0, 0, 0.02, 250, false, false, 0, true},
      {"through coturn over a lossy path", true, 0.025, 50, 0.15, 0, false, false, 0, false},
      {"through coturn over a lossy path with iLBC", true, 0.025, 50, 0.15, 0, false, true, 0,
       false},
      {"through coturn with a loss burst", true, 0, 0, 0.2, 0, false, false, 500, false},
  };
  for (const Case &test : cases) {
    if (!shape.only_case.empty() && shape.only_case != test.name)
      continue;
    SCOPED_TRACE(test.name);
    const auto started = std::chrono::steady_clock::now();
    const bool relayed = test.relayed;
    std::vector<std::string> case_scripts = scripts;
    std::string settings;
    if (test.vp8)
      settings = "\"video.force_codec\":\"vp8\"";
    if (test.ilbc)
      settings += std::string(settings.empty() ? "" : ",") + "\"audio.force_codec\":\"ilbc\"";
    for (std::string &script : case_scripts) {
      if (!settings.empty())
        script = "!env TELVO_ENGINE_SETTINGS={" + settings + "}\n" + script;
    }
    // A burst comes about a second into the media; the call talks on four seconds past it.
    LossBurst burst(400, test.burst_ms);
    if (test.burst_ms > 0) {
      CallShape longer = shape;
      longer.seconds += 4;
      case_scripts = {Shaped(ReadScript("alice.script"), longer),
                      Shaped(ReadScript("bob.script"), longer)};
    }
    talk_base::TempFolder folder;
    CallNetwork network;
    std::string reason;
    ASSERT_TRUE(network.Start(
        folder, {relayed, test.loss, test.max_delay_ms, test.burst_ms > 0 ? &burst : nullptr},
        &reason))
        << reason;
    talk_base::CoturnServer &turn = network.turn;
    std::unique_ptr<talk_base::LossyUdpForwarder> &lossy = network.lossy;
    std::string options = network.options;
    if (test.published)
      options += std::string(" --stat-service ") + TELVO_SOURCE_DIR;
    const call_driver::DriverRun run = call_driver::RunDriver(
        folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, case_scripts, options);
    ASSERT_EQ(0, run.status) << run.err;
    std::string sas[2];
    for (int host : {1, 2}) {
      SCOPED_TRACE("host " + std::to_string(host));
      const std::vector<json> payloads = run.PayloadsOf(host);
      EXPECT_TRUE(HasSessionEvent(payloads, 21)) << "media connected";
      // The audio path's state: 23 direct over UDP, 25 relayed.
      EXPECT_TRUE(HasSessionEvent(payloads, relayed ? 25 : 23)) << "audio path";
      EXPECT_TRUE(HasSessionEvent(payloads, 30)) << "ZRTP secure";
      sas[host - 1] = Sas(payloads);
      const std::string side = run.work + "host" + std::to_string(host) + "/";
      testing_media::WavContent speaker;
      ASSERT_TRUE(testing_media::ReadWav(side + "speaker.wav", speaker));
      ASSERT_EQ(1, speaker.channels);
      // A second of the peer's tone at least, and the peer's, not its own.
      EXPECT_GT(testing_media::LoudSamples(speaker.samples, 300),
                static_cast<size_t>(speaker.sample_rate));
      // Heard through the call but its first and last second, without a gap over 200 ms; after
      // a burst the receiver first refills its grown jitter buffer: sound within a second.
      EXPECT_GE(HeardMs(speaker), std::max(1, shape.seconds - 2) * 1000);
      EXPECT_LE(LongestGapMs(speaker), test.burst_ms > 0 ? test.burst_ms + 1000 : 200);
      EXPECT_EQ(kTones[2 - host],
                testing_media::DominantFrequency(speaker.samples, speaker.sample_rate,
                                                 {kTones[0], kTones[1]}));
      EXPECT_LE(QuietShare(speaker), test.quiet_share);
      EXPECT_NEAR(kTones[2 - host], PeakNear(speaker, kTones[2 - host]), 0.02 * kTones[2 - host]);
      if (test.published) {
        // Within 3 dB of the level the peer's processing sent (its own record's capture RMS;
        // gain control lifts the microphone's level a few dB).
        const std::string peer_record =
            call_driver::UploadNaming(folder.ReadFile("work/stat_uploads.txt"),
                                      std::string("peer: \"") + kAccounts[host - 1] + "\"");
        const long sent_rms = call_driver::AudioStatItem(peer_record, "stat_b", 5);
        ASSERT_GT(sent_rms, 0) << peer_record;
        const double heard_rms = call_driver::SoundRms(side + "speaker.wav");
        EXPECT_NEAR(0, 20 * std::log10(heard_rms / double(sent_rms)), 3)
            << "heard " << heard_rms << ", sent " << sent_rms;
      }
      // The peer's microphone clicks against this speaker, on the clock both hosts share.
      const int delay_ms =
          testing_media::ClickDelayMs(run.work + "host" + std::to_string(3 - host) + "/mic.clock",
                                      side + "speaker.wav", side + "speaker.clock");
      std::cout << test.name << ": host " << host << " hears its peer " << delay_ms << " ms later"
                << std::endl;
      if (test.audio_delay_ms > 0) {
        EXPECT_GE(delay_ms, 0) << "clicks heard";
        if (!kUnderThreadSanitizer) {
          EXPECT_LT(delay_ms, test.audio_delay_ms + kDelaySlackMs);
        }
      }
      const Capture capture = ReadCapture(side + "data");
      EXPECT_GT(capture.video_received, 20u);
      // Nearly every frame the peer sent arrived whole.
      const Capture peer = ReadCapture(run.work + "host" + std::to_string(3 - host) + "/data");
      EXPECT_GT(peer.video_frames_sent, 5u);
      EXPECT_GE(capture.video_frames_received, 0.8 * peer.video_frames_sent);
      // The engines' payload types: VP8 120, H.264 122.
      EXPECT_EQ(std::set<std::string>{test.vp8 ? "120" : "122"}, capture.video_payload_types);
      if (test.ilbc) {
        EXPECT_EQ(std::set<std::string>{"102"}, capture.audio_payload_types);
      }
      // A frame near the end of the call shows the peer's camera.
      std::vector<std::string> frames = ViewPictures(side + "frames");
      // The view keeps its last picture once the call is over (longer while the statistics are
      // published): of those, only the first counts.
      const std::string after_call = FileBytes(frames.empty() ? "" : frames.back());
      while (frames.size() > 1 && FileBytes(frames[frames.size() - 2]) == after_call)
        frames.pop_back();
      ASSERT_GT(frames.size(), 10u);
      // The last ten pictures show it, but for one frame (drawn two or three times) that the
      // encoder left with a stale block: VP8 on a loaded machine does so now and then.
      const std::vector<std::string> last_ten(frames.end() - 10, frames.end());
      // On a lossy path the peer may end the call sending its pictures scaled down.
      const std::pair<int, int> coded = LastReceivedPictureSize(side + "data");
      std::cout << test.name << ": host " << host << " received pictures of " << coded.first << "x"
                << coded.second << " last" << std::endl;
      EXPECT_GE(CameraPicturesShown(last_ten, shape, coded), 7u) << frames[frames.size() - 10];
      if (test.burst_ms > 0) {
        // After the burst the picture moves again: later pictures show later camera frames.
        // (Positions in increasing order: with under 80 pictures, the tenth from the end comes
        // before the one at seven eighths.)
        int last_number = -1;
        const std::set<size_t> positions{frames.size() * 3 / 4, frames.size() * 7 / 8,
                                         frames.size() - 10};
        for (const size_t at : positions) {
          const int number = CameraFrameShown(frames[at], shape, coded);
          EXPECT_GT(number, last_number) << frames[at];
          last_number = number;
        }
      }
      if (relayed) {
        EXPECT_GT(RelayCandidateMessages(payloads), 0u);
        // Only the relay's addresses: the media went through coturn.
        EXPECT_EQ(std::set<std::string>{talk_base::SocketAddress::IPToString(turn.address().ip())},
                  capture.remote_addresses);
      }
    }
    EXPECT_FALSE(sas[0].empty());
    EXPECT_EQ(sas[0], sas[1]);
    if (relayed) {
      EXPECT_NE(std::string::npos, run.err.find("1 calls given their servers")) << run.err;
    }
    if (test.loss > 0) {
      EXPECT_GT(lossy->dropped(), 0u);
    }
    if (test.burst_ms > 0) {
      EXPECT_GT(burst.swallowed(), 0u);
    }
    if (lossy) {
      // What crossed the wire holds none of the clear audio: SRTP protected it.
      const std::vector<std::string> wire = lossy->Kept();
      ASSERT_FALSE(wire.empty());
      for (int host : {1, 2}) {
        const std::vector<std::string> pieces =
            ClearAudioPieces(run.work + "host" + std::to_string(host) + "/data");
        ASSERT_FALSE(pieces.empty()) << "host " << host;
        size_t clear = 0;
        for (const std::string &datagram : wire) {
          for (const std::string &piece : pieces)
            clear += datagram.find(piece) != std::string::npos;
        }
        EXPECT_EQ(0u, clear) << "host " << host;
      }
    }
    std::cout << test.name << ": "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  started)
                     .count()
              << " s" << std::endl;
    if (::testing::Test::HasFailure()) {
      folder.Keep();
      std::cout << test.name << ": the call's scripts, output, host logs and pictures are kept in "
                << folder.path() << std::endl;
    }
  }
}

// One side's video packets from its capture, in the order written: sent ones before SRTP,
// received ones after it. RTCP keeps its packet type (on a shared channel the sent ones carry it
// with the top bit cleared).
struct VideoPacket {
  double time_s;
  bool received;
  bool rtcp;
  std::string bytes;
};

std::vector<VideoPacket> VideoPackets(const std::string &data_dir) {
  std::vector<VideoPacket> packets;
  for (const std::string &fields :
       CaptureFields(data_dir, "frame.comment frame.time_epoch udp.payload")) {
    for (const std::string &line : talk_base::TsharkSplit(fields, '\n')) {
      const std::vector<std::string> parts = talk_base::TsharkSplit(line, ',');
      if (parts.size() != 3 || parts[0].find("type:video") == std::string::npos)
        continue;
      std::string bytes = HexBytes(parts[2]);
      if (bytes.size() < 12)
        continue;
      const int type = static_cast<uint8_t>(bytes[1]) & 0x7F;
      packets.push_back({std::atof(parts[1].c_str()), parts[0].find(" src:") != std::string::npos,
                         type >= 72 && type <= 76, std::move(bytes)});
    }
  }
  return packets;
}

// The RTCP feedback in a compound packet: (packet type, format) of each of its packets.
std::vector<std::pair<int, int>> RtcpFeedback(const std::string &compound) {
  std::vector<std::pair<int, int>> kinds;
  for (size_t at = 0; at + 4 <= compound.size();) {
    const int format = static_cast<uint8_t>(compound[at]) & 0x1F;
    const int type = (static_cast<uint8_t>(compound[at + 1]) & 0x7F) | 0x80;
    kinds.emplace_back(type, format);
    at += 4 * (1 + (static_cast<uint8_t>(compound[at + 2]) << 8 |
                    static_cast<uint8_t>(compound[at + 3])));
  }
  return kinds;
}

// The video from the peer to this side per 5 s of the call, from both captures, each figure a
// row of windows: what the peer sent (frames, packets, packets sent again, kbit/s), what this
// side got, and what this side sent back (feedback messages, key-frame requests). A stream that
// stops arriving, a sender that slows or waits for a key frame shows in it.
std::string VideoTimeline(const std::vector<VideoPacket> &peer,
                          const std::vector<VideoPacket> &side) {
  constexpr double kWindowS = 5;
  double start = 0;
  for (const auto *packets : {&peer, &side}) {
    if (!packets->empty() && (start == 0 || packets->front().time_s < start))
      start = packets->front().time_s;
  }
  enum Row {
    kFramesSent,
    kSent,
    kSentAgain,
    kBytesSent,
    kFramesGot,
    kGot,
    kFeedback,
    kKeyRequests
  };
  const char *const names[] = {
      "frames sent", "packets sent", "sent again",    "kbit/s sent",
      "frames got",  "packets got",  "feedback back", "key-frame requests back"};
  std::vector<std::vector<long>> rows(std::size(names));
  auto count = [&](Row row, const VideoPacket &packet, long amount) {
    const size_t window = static_cast<size_t>(std::max(0.0, packet.time_s - start) / kWindowS);
    for (std::vector<long> &each : rows)
      each.resize(std::max(each.size(), window + 1));
    rows[row][window] += amount;
  };
  std::set<std::string> sequences_sent, frame_ends_sent, frame_ends_got;
  // The marker bit ends a frame; a re-sent end counts once.
  auto ends_frame = [](const VideoPacket &packet, std::set<std::string> *ends) {
    return (static_cast<uint8_t>(packet.bytes[1]) & 0x80) &&
           ends->insert(packet.bytes.substr(2, 6)).second;
  };
  for (const VideoPacket &packet : peer) {
    if (packet.received && packet.rtcp) {
      for (const auto &[type, format] : RtcpFeedback(packet.bytes)) {
        count(kFeedback, packet, type == 204 || type == 205);
        count(kKeyRequests, packet, type == 206 && (format == 1 || format == 4));
      }
    } else if (!packet.received && !packet.rtcp) {
      count(kSent, packet, 1);
      count(kBytesSent, packet, static_cast<long>(packet.bytes.size()));
      count(kSentAgain, packet, !sequences_sent.insert(packet.bytes.substr(2, 2)).second);
      count(kFramesSent, packet, ends_frame(packet, &frame_ends_sent));
    }
  }
  for (const VideoPacket &packet : side) {
    if (packet.received && !packet.rtcp) {
      count(kGot, packet, 1);
      count(kFramesGot, packet, ends_frame(packet, &frame_ends_got));
    }
  }
  for (long &bytes : rows[kBytesSent])
    bytes = static_cast<long>(8 * bytes / kWindowS / 1000);
  std::ostringstream out;
  for (size_t row = 0; row < rows.size(); ++row) {
    out << "  " << names[row] << ":";
    for (long value : rows[row])
      out << " " << value;
    out << "\n";
  }
  return out.str();
}

// Video through coturn over a path that loses packets at random on each leg: the receivers
// report what is missing and the senders re-send it in time, so nearly every frame sent is
// decoded (and most are shown), and each side's record counts the re-sends. The goals need the Release engine's
// speed and a call of some length: unless the environment names another shape, it takes the
// Release stage's (30 s, 640x480 at 30 fps), since a 4 s call sends too few frames.
TEST(CallEndToEndTest, LostVideoPacketsAreResentInTime) {
#ifndef NDEBUG
  GTEST_SKIP() << "the Release stage's call";
#endif
  ASSERT_EQ("", talk_base::TsharkMissing());
  CallShape release_shape;
  release_shape.seconds = 30;
  release_shape.video = "640x480@30";
  const CallShape shape = ShapeFromEnvironment(release_shape);
  const std::vector<std::string> scripts = {Shaped(ReadScript("alice.script"), shape),
                                            Shaped(ReadScript("bob.script"), shape)};
  struct Case {
    const char *name;
    double loss;          // per leg, each way
    double decoded_share; // of the frames the peer sent, the least decoded
    // The least given to the view: a frame its re-send made late is still shown until the next
    // is due.
    double shown_share;
  } cases[] = {
      {"5% loss per leg", 0.05, 0.97, 0.97},
      {"10% loss per leg", 0.10, 0.90, 0.90},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    talk_base::TempFolder folder;
    talk_base::CoturnServer turn;
    std::string reason;
    ASSERT_TRUE(turn.Start(&reason)) << reason;
    talk_base::LossyUdpForwarder lossy(talk_base::SocketAddress::IPToString(turn.address().ip()),
                                       turn.address().port(), test.loss, 0, 43);
    ASSERT_TRUE(lossy.Start(&reason)) << reason;
    const std::string address = "127.0.0.1:" + std::to_string(lossy.port());
    ASSERT_TRUE(folder.WriteFile("ice_servers.json", TurnServers(address).dump()));
    const call_driver::DriverRun run = call_driver::RunDriver(
        folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, scripts,
        "--ice-servers " + folder.path() + "ice_servers.json --relay-only --stat-service " +
            TELVO_SOURCE_DIR);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_GT(lossy.dropped(), 0u);
    const std::string uploads = folder.ReadFile("work/stat_uploads.txt");
    for (int host : {1, 2}) {
      SCOPED_TRACE("host " + std::to_string(host));
      const int peer = 3 - host;
      // This side's record names the peer; the peer's record names this side.
      const std::string record = call_driver::UploadNaming(
          uploads, std::string("peer: \"") + kAccounts[peer - 1] + "\"");
      const std::string peer_record = call_driver::UploadNaming(
          uploads, std::string("peer: \"") + kAccounts[host - 1] + "\"");
      ASSERT_FALSE(record.empty()) << uploads;
      ASSERT_FALSE(peer_record.empty()) << uploads;
      const Capture peer_capture = ReadCapture(run.work + "host" + std::to_string(peer) + "/data");
      const Capture capture = ReadCapture(run.work + "host" + std::to_string(host) + "/data");
      const long decoded = call_driver::VideoStatField(record, "stat_a", "item_4");
      const long shown = call_driver::FramesShown(record);
      const long asked = call_driver::VideoStatField(peer_record, "retransmit", "counter_1");
      const long answered = call_driver::VideoStatField(peer_record, "retransmit", "counter_2");
      const long resent_bytes = call_driver::VideoStatField(peer_record, "retransmit", "counter_3");
      std::cout << test.name << ": host " << host << " got of " << peer_capture.video_frames_sent
                << " frames sent " << capture.video_frames_received << ", decoded " << decoded
                << " and showed " << shown
                << "; its peer re-sent " << answered << " of " << asked << " packets asked for, "
                << resent_bytes << " bytes" << std::endl;
      ASSERT_GT(peer_capture.video_frames_sent, 100u);
      EXPECT_GE(decoded, test.decoded_share * peer_capture.video_frames_sent);
      EXPECT_GE(shown, test.shown_share * peer_capture.video_frames_sent);
      EXPECT_GT(asked, 0);
      EXPECT_GT(answered, 0);
      EXPECT_LE(answered, asked);
      // Each re-send is a whole packet, more than its headers.
      EXPECT_GT(resent_bytes, 100 * answered);
      if (::testing::Test::HasFailure()) {
        std::cout << test.name << ": video from host " << peer << " to host " << host
                  << " per 5 s:\n"
                  << VideoTimeline(
                         VideoPackets(run.work + "host" + std::to_string(peer) + "/data"),
                         VideoPackets(run.work + "host" + std::to_string(host) + "/data"));
      }
    }
  }
}

// The spread of the audio packets' arrival against their timestamps that 95 of 100 stay within,
// from the side's capture (received audio), in ms; -1 without such packets.
int AudioArrivalSpreadP95Ms(const std::string &data_dir) {
  std::vector<std::pair<double, double>> arrivals; // (arrival s, RTP timestamp)
  for (const std::string &fields : CaptureFields(
           data_dir, "frame.comment frame.time_epoch rtp.timestamp", "-o rtp.heuristic_rtp:TRUE")) {
    for (const std::string &line : talk_base::TsharkSplit(fields, '\n')) {
      const std::vector<std::string> parts = talk_base::TsharkSplit(line, ',');
      if (parts.size() == 3 && parts[0].find("type:audio src:") != std::string::npos &&
          !parts[2].empty())
        arrivals.emplace_back(std::atof(parts[1].c_str()), std::atof(parts[2].c_str()));
    }
  }
  if (arrivals.size() < 100)
    return -1;
  // The RTP clock: the nearest of the audio clocks to what the timestamps ran against the time.
  const double elapsed = arrivals.back().first - arrivals.front().first;
  const double ran =
      std::fmod(arrivals.back().second - arrivals.front().second + 4294967296.0, 4294967296.0) /
      elapsed;
  double clock = 8000;
  for (double candidate : {16000.0, 32000.0, 48000.0})
    clock = std::abs(candidate - ran) < std::abs(clock - ran) ? candidate : clock;
  std::vector<double> transit;
  double unwrapped = arrivals.front().second, previous = arrivals.front().second;
  for (const auto &[arrival, timestamp] : arrivals) {
    double step = timestamp - previous;
    if (step < -2147483648.0)
      step += 4294967296.0;
    else if (step > 2147483648.0)
      step -= 4294967296.0;
    unwrapped += step;
    previous = timestamp;
    transit.push_back(1000 * (arrival - unwrapped / clock));
  }
  const double least = *std::min_element(transit.begin(), transit.end());
  for (double &value : transit)
    value -= least;
  std::nth_element(transit.begin(), transit.begin() + transit.size() * 95 / 100, transit.end());
  return static_cast<int>(transit[transit.size() * 95 / 100]);
}

// How fast the delay climbs (ms/s): the slope of a least-squares line through the windows from
// `from` on, `window_s` apart; windows without a clear lag are left out. Under a random-jitter
// path the audio's target steps between levels some 30 ms apart for 10-30 s at a time, which
// moves the mean of a third of the windows by as much; a line through all of them is hardly
// moved by a step, and a climb moves it at the climb's own rate.
double DelayClimbMsPerS(const std::vector<testing_media::WindowDelay> &windows, size_t from,
                        double window_s) {
  double n = 0, sum_t = 0, sum_d = 0, sum_tt = 0, sum_td = 0;
  for (size_t at = from; at < windows.size(); ++at) {
    if (windows[at].delay_ms < 0)
      continue;
    const double t = double(at) * window_s, d = windows[at].delay_ms;
    n += 1;
    sum_t += t;
    sum_d += d;
    sum_tt += t * t;
    sum_td += t * d;
  }
  const double spread = n * sum_tt - sum_t * sum_t;
  return spread > 0 ? (n * sum_td - sum_t * sum_d) / spread : 0;
}

TEST(CallEndToEndTest, ClimbFitTellsAClimbFromLevelSteps) {
  struct Case {
    const char *name;
    std::vector<int> delays_ms; // per 10 s window; -1: no clear lag
    bool climbs;
  } cases[] = {
      {"flat", {300, 300, 300, 300, 300, 300, 300, 300, 300}, false},
      {"a 30 ms step up after a third", {310, 328, 292, 290, 327, 324, 322, 326, 324}, false},
      {"steps up and back", {304, 303, 323, 333, 344, 311, 310, 332, 346, 300, 343}, false},
      {"a climb of 7 ms/s", {300, 300, 370, 440, 510, 580, 650, 720, 790}, true},
      {"a climb of 1.5 ms/s", {300, 300, 315, 330, 345, 360, 375, 390, 405}, true},
      {"a climb with unheard windows", {-1, -1, 300, -1, 440, 510, 580, -1, 720}, true},
  };
  for (const Case &c : cases) {
    std::vector<testing_media::WindowDelay> windows;
    for (int delay : c.delays_ms)
      windows.push_back({0, delay});
    EXPECT_EQ(c.climbs, DelayClimbMsPerS(windows, 2, 10) > 1) << c.name;
  }
}

// The mouth-to-ear delay a clean relayed path gives with video: the device buffers, the jitter
// buffers' floor and the hosts' processing.
constexpr int kCleanPathDelayMs = 200;

TEST(CallEndToEndTest, DelayHoldsSteadyThroughTheCall) {
  // Long calls: the Release stage names one by TELVO_CALL_CASE, with its cameras' size.
  const CallShape shape = ShapeFromEnvironment();
  enum class Expect {
    kSettles,       // every 10 s window from 20 s within 20 ms of the 20-30 s window
    kFlatFromStart, // every window within 20 ms of the first
    kNearPathNeed,  // from 20 s none over 60 ms above the path's need, and no climb
    kRecovers,      // back within 20 ms of the window before the burst 10 s after it
    kConceals,      // at most 1.5% of the 10 ms blocks quiet
  };
  struct Case {
    const char *name;
    bool relayed;
    bool video;
    double loss;
    int max_delay_ms;
    int burst_ms;
    int burst_at_s; // after the first datagram
    int seconds;
    Expect expect;
  } cases[] = {
      {"clean direct call of 3 minutes", false, true, 0, 0, 0, 0, 180, Expect::kSettles},
      {"clean relayed call of 3 minutes", true, true, 0, 0, 0, 0, 180, Expect::kSettles},
      {"clean audio-only call of 3 minutes", true, false, 0, 0, 0, 0, 180, Expect::kFlatFromStart},
      {"5% loss and 0-100 ms jitter for 2 minutes", true, true, 0.05, 100, 0, 0, 120,
       Expect::kNearPathNeed},
      {"a 500 ms burst", true, true, 0, 0, 500, 25, 80, Expect::kRecovers},
      {"a 2 s outage", true, true, 0, 0, 2000, 25, 80, Expect::kRecovers},
      {"20% loss", true, true, 0.2, 0, 0, 0, 60, Expect::kConceals},
  };
  const Case *found = nullptr;
  for (const Case &test : cases)
    found = shape.only_case == test.name ? &test : found;
  if (found == nullptr)
    GTEST_SKIP() << "a long call: TELVO_CALL_CASE names one";
  const Case &test = *found;
  ASSERT_EQ("", talk_base::TsharkMissing());
  CallShape call = shape;
  call.seconds = test.seconds;
  std::vector<std::string> scripts = {Shaped(ReadScript("alice.script"), call),
                                      Shaped(ReadScript("bob.script"), call)};
  for (std::string &script : scripts) {
    if (!test.video)
      ReplaceAll(&script, R"(\"video\":true)", R"(\"video\":false)");
  }
  LossBurst burst(0, test.burst_ms, test.burst_at_s * 1000);
  talk_base::TempFolder folder;
  CallNetwork network;
  std::string reason;
  ASSERT_TRUE(network.Start(
      folder, {test.relayed, test.loss, test.max_delay_ms, test.burst_ms > 0 ? &burst : nullptr},
      &reason))
      << reason;
  const call_driver::DriverRun run = call_driver::RunDriver(
      folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, scripts, network.options);
  ASSERT_EQ(0, run.status) << run.err;
  if (test.burst_ms > 0) {
    ASSERT_GT(burst.swallowed(), 0u);
  }
  for (int host : {1, 2}) {
    SCOPED_TRACE("host " + std::to_string(host));
    const std::string side = run.work + "host" + std::to_string(host) + "/";
    EXPECT_TRUE(HasSessionEvent(run.PayloadsOf(host), 30)) << "ZRTP secure";
    std::vector<testing_media::WindowDelay> windows = testing_media::ClickDelaysByWindowMs(
        run.work + "host" + std::to_string(3 - host) + "/mic.clock", side + "speaker.wav",
        side + "speaker.clock", 10000);
    // The last window holds the hang-up.
    if (!windows.empty())
      windows.pop_back();
    std::string listed;
    for (const testing_media::WindowDelay &window : windows)
      listed += " " + std::to_string(window.delay_ms);
    std::cout << test.name << ": host " << host << " hears its peer per 10 s (ms):" << listed
              << std::endl;
    ASSERT_GE(windows.size(), static_cast<size_t>(test.seconds / 10 - 2));
    const int64_t burst_starts_us = burst.started_us(),
                  burst_ends_us = burst_starts_us + int64_t{test.burst_ms} * 1000;
    for (size_t at = 0; at < windows.size(); ++at) {
      const testing_media::WindowDelay &window = windows[at];
      // A window the burst falls in may have lost every click it had; with a third of the
      // packets lost end to end, a window's clicks may give no clear lag (heavy loss is held to
      // the share of quiet blocks instead). Under jitter the delay grows by some 200 ms in the first
      // 20 s, while lip sync and the jitter buffer settle, and the stretched clicks may blur.
      const bool holds_burst = test.burst_ms > 0 && window.start_us < burst_ends_us &&
                               window.start_us + 10000000 > burst_starts_us;
      const bool settling = test.expect == Expect::kNearPathNeed && at < 2;
      if (!holds_burst && !settling && test.expect != Expect::kConceals) {
        EXPECT_GE(window.delay_ms, 0) << "clicks heard in the window at " << window.start_us;
      }
    }
    testing_media::WavContent speaker;
    ASSERT_TRUE(testing_media::ReadWav(side + "speaker.wav", speaker));
    switch (test.expect) {
    case Expect::kSettles:
    case Expect::kFlatFromStart: {
      const size_t from = test.expect == Expect::kSettles ? 2 : 0;
      for (size_t at = from; at < windows.size(); ++at)
        EXPECT_NEAR(windows[from].delay_ms, windows[at].delay_ms, 20) << "window " << at;
      break;
    }
    case Expect::kNearPathNeed: {
      const int spread = AudioArrivalSpreadP95Ms(side + "data");
      ASSERT_GE(spread, 0);
      const int need = kCleanPathDelayMs + spread;
      std::cout << test.name << ": host " << host << " needs " << need << " ms (arrival spread "
                << spread << " ms)" << std::endl;
      for (size_t at = 2; at < windows.size(); ++at)
        EXPECT_LE(windows[at].delay_ms, need + 60) << "window " << at;
      // No climb from 20 s on: the ratchet this guards against climbed some 7 ms/s.
      const double climb = DelayClimbMsPerS(windows, 2, 10);
      std::cout << test.name << ": host " << host << " climbs " << climb << " ms/s" << std::endl;
      EXPECT_LE(climb, 1.0);
      break;
    }
    case Expect::kRecovers: {
      const testing_media::WindowDelay *before = nullptr;
      size_t checked = 0;
      for (const testing_media::WindowDelay &window : windows) {
        if (window.start_us + 10000000 <= burst_starts_us)
          before = &window;
        if (window.start_us < burst_ends_us + 10000000 || before == nullptr)
          continue;
        ++checked;
        EXPECT_NEAR(before->delay_ms, window.delay_ms, 20) << "window at " << window.start_us;
      }
      ASSERT_NE(nullptr, before) << "a window before the burst";
      EXPECT_GE(checked, 2u);
      break;
    }
    case Expect::kConceals: {
      // The peer's tone never pauses: every quiet block while it sounds is loss not hidden.
      const auto [blocks, quiet] = QuietBlocksWhileSounding(speaker);
      std::cout << test.name << ": host " << host << " quiet " << quiet << " of " << blocks
                << " blocks" << std::endl;
      EXPECT_LE(quiet, blocks * 15 / 1000);
      break;
    }
    }
  }
}

TEST(CallEndToEndTest, MiddlemanAnsweringZrtpIsFoundOut) {
  // A middleman in front of coturn answers each side's ZRTP with a session of its own. Alone, the
  // peer's Hello hash carried in signalling shows each side that its ZRTP peer is someone else;
  // with a hold on the service as well it swaps those hashes for its own sessions', and then
  // the two sides read different SAS.
  for (const bool holds_service : {false, true}) {
    SCOPED_TRACE(holds_service ? "with a hold on the service" : "on the media path only");
    std::vector<std::string> scripts = {ReadScript("alice.script"), ReadScript("bob.script")};
    // Caught, neither side can be secure (so media never counts as connected): each gives it a
    // few seconds instead of waiting for it.
    for (std::string &script : scripts) {
      if (holds_service)
        continue;
      ReplaceAll(&script, "!wait \"session_event\":21 20000", "!pause 4000");
      ReplaceAll(&script, "!wait \"session_event\":30 20000", "!pause 4000");
      ReplaceAll(&script, "!wait sas 5000", "!pause 100");
    }
    talk_base::TempFolder folder;
    talk_base::CoturnServer turn;
    std::string reason;
    ASSERT_TRUE(turn.Start(&reason)) << reason;
    call_driver::ZrtpMiddleman middleman(talk_base::SocketAddress::IPToString(turn.address().ip()),
                                         turn.address().port());
    std::string options = "--no-frames --ice-servers " + folder.path() + "ice_servers.json";
    if (holds_service) {
      const json hashes = {{"alice@telvo.demo", middleman.SessionFor("alice@telvo.demo")},
                           {"bob@telvo.demo", middleman.SessionFor("bob@telvo.demo")}};
      ASSERT_TRUE(folder.WriteFile("zrtp_hashes.json", hashes.dump()));
      middleman.SetSignalledHashes(folder.path() + "zrtp_hashes.json.seen");
      options += " --zrtp-hashes " + folder.path() + "zrtp_hashes.json";
    }
    ASSERT_TRUE(middleman.Start(&reason)) << reason;
    ASSERT_TRUE(folder.WriteFile(
        "ice_servers.json", TurnServers("127.0.0.1:" + std::to_string(middleman.port())).dump()));
    const call_driver::DriverRun run =
        call_driver::RunDriver(folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, scripts,
                               options + " --relay-only");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(2u, middleman.clients());
    EXPECT_EQ(2u, middleman.answered_clients());
    const std::vector<std::string> middleman_sas = middleman.SecuredSas();
    std::string sas[2];
    for (int host : {1, 2}) {
      SCOPED_TRACE("host " + std::to_string(host));
      const std::vector<json> payloads = run.PayloadsOf(host);
      sas[host - 1] = Sas(payloads);
      if (!holds_service) {
        EXPECT_FALSE(HasSessionEvent(payloads, 30)) << "never secure with the middleman";
        EXPECT_FALSE(HasSessionEvent(payloads, 21)) << "no media without ZRTP";
        EXPECT_EQ("", sas[host - 1]);
        continue;
      }
      // Secured, but with the middleman: its session for this side shows the same SAS.
      EXPECT_TRUE(HasSessionEvent(payloads, 30));
      EXPECT_FALSE(sas[host - 1].empty());
      EXPECT_EQ(1, std::count(middleman_sas.begin(), middleman_sas.end(), sas[host - 1]));
    }
    if (holds_service) {
      EXPECT_EQ(2u, middleman_sas.size());
      EXPECT_NE(sas[0], sas[1]) << "what the two users compare";
    }
  }
}

TEST(CallEndToEndTest, GoodSideOutlivesAHostilePeer) {
  // Alice calls Mallory, whose host answers with broken signalling and floods her media ports.
  const std::string alice =
      "!env TELVO_AUDIO_CARDS=off\n"
      "!env TELVO_AUDIO_DEVICES=capture,id=mic,name=Microphone,tone=440;render,id=spk,name=Speaker,"
      "file=$DATA/../speaker.wav\n"
      "!new 320 180\n"
      R"({"instance_type":"main","voip_path":"$DATA"})"
      "\n"
      R"([0,1,"{\"command\":\"voip_setAccount\",\"id\":\"alice@telvo.demo\"}"])"
      "\n"
      R"([0,2,"{\"command\":\"voip_callStart\",\"video\":true,\"id\":\"mallory@telvo.demo\"}"])"
      "\n"
      "!pause 3000\n"
      R"([1,3,"{\"command\":\"voip_isMicMuted\"}"])"
      "\n"
      "!wait muted 5000\n"
      R"([0,4,"{\"command\":\"voip_callStop\",\"id\":\"mallory@telvo.demo\"}"])"
      "\n"
      "!pause 1000\n";
  const std::string mallory =
      std::string("!host ") + HOSTILE_HOST_PATH + "\n" +
      R"({"instance_type":"main","voip_path":"$DATA"})"
      "\n"
      R"([0,1,"{\"command\":\"voip_setAccount\",\"id\":\"mallory@telvo.demo\"}"])"
      "\n";
  talk_base::TempFolder folder;
  const call_driver::DriverRun run = call_driver::RunDriver(
      folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, {alice, mallory});
  // Both hosts ended well (no sanitizer report, no crash) and Alice's engine still answered.
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<json> payloads = run.PayloadsOf(1);
  bool answered = false;
  int ended = 0;
  for (const json &payload : payloads) {
    answered = answered || (payload.is_object() && payload.contains("muted"));
    if (payload.is_object() && payload.value("command", "") == "voip_sessionEvent" &&
        payload.value("session_event", 0) >= 128)
      ++ended;
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(1, ended) << "the call ends once";
  EXPECT_FALSE(HasSessionEvent(payloads, 30)) << "never secure with a broken peer";
  // Mallory's broken answers reached Alice's engine.
  EXPECT_EQ(std::string::npos, run.err.find(" 0 signalling messages delivered")) << run.err;
}

size_t SessionEventCount(const std::vector<json> &payloads, int code) {
  size_t count = 0;
  for (const json &payload : payloads) {
    count += payload.is_object() && payload.value("command", "") == "voip_sessionEvent" &&
             payload.value("session_event", -1) == code;
  }
  return count;
}

TEST(CallEndToEndTest, GroupCallEachSideHearsBothOthers) {
  // Alice calls Bob, then, once secure, Carol: the three of them meet in one group call. Alice
  // talks on once her session with Carol is secure too.
  std::string alice = ReadScript("alice.script");
  const std::string secure = "!wait \"session_event\":30 20000\n";
  alice.replace(
      alice.find(secure) + secure.size(), 0,
      R"([0,20,"{\"command\":\"voip_callStart\",\"video\":true,\"id\":\"carol@telvo.demo\"}"])"
      "\n" +
          secure + "!pause 4000\n");
  const std::string bob = ReadScript("bob.script");
  std::string carol = bob;
  ReplaceAll(&carol, "bob@telvo.demo", "carol@telvo.demo");
  ReplaceAll(&carol, "tone=660", "tone=880");
  // Carol's sessions with Bob and with Alice are secured in either order: she asks Alice's SAS
  // once both are.
  carol.replace(carol.find(secure), 0, secure);
  const double tones[] = {440, 660, 880};
  talk_base::TempFolder folder;
  const call_driver::DriverRun run = call_driver::RunDriver(
      folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, {alice, bob, carol});
  ASSERT_EQ(0, run.status) << run.err;
  for (int host : {1, 2, 3}) {
    SCOPED_TRACE("host " + std::to_string(host));
    // A secured session to each of the two others.
    EXPECT_EQ(2u, SessionEventCount(run.PayloadsOf(host), 30));
    testing_media::WavContent speaker;
    ASSERT_TRUE(
        testing_media::ReadWav(run.work + "host" + std::to_string(host) + "/speaker.wav", speaker));
    // The last two seconds, when all three talk.
    const size_t span = static_cast<size_t>(2 * speaker.sample_rate);
    ASSERT_GT(speaker.samples.size(), span);
    const int16_t *last = speaker.samples.data() + speaker.samples.size() - span;
    const double own =
        testing_media::GoertzelPower(last, span, tones[host - 1], speaker.sample_rate);
    for (int other : {1, 2, 3}) {
      if (other == host)
        continue;
      EXPECT_GT(testing_media::GoertzelPower(last, span, tones[other - 1], speaker.sample_rate),
                100 * own + 1)
          << "the tone of host " << other;
    }
  }
}

TEST(CallEndToEndTest, CallGoesOnWithWhatWorks) {
  // Alice has no sound devices, Bob no camera: the call is secured all the same, Alice gets
  // Bob's sound and Bob sees Alice's camera.
  const CallShape shape;
  std::string alice = Shaped(ReadScript("alice.script"), shape);
  std::string bob = Shaped(ReadScript("bob.script"), shape);
  alice.replace(alice.find("!env TELVO_AUDIO_DEVICES="), 0, "!env TELVO_AUDIO_DEVICES=\n#");
  bob.replace(bob.find("!env TELVO_VIDEO_DEVICES="), 0, "!env TELVO_VIDEO_DEVICES=\n#");
  talk_base::TempFolder folder;
  const call_driver::DriverRun run = call_driver::RunDriver(
      folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, {alice, bob});
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<json> alice_page = run.PayloadsOf(1), bob_page = run.PayloadsOf(2);
  for (const auto *page : {&alice_page, &bob_page})
    EXPECT_TRUE(HasSessionEvent(*page, 30)) << "ZRTP secure";
  EXPECT_FALSE(Sas(alice_page).empty());
  EXPECT_EQ(Sas(alice_page), Sas(bob_page));
  // Bob accepted without video of his own: Alice's page is told.
  EXPECT_TRUE(HasSessionEvent(alice_page, 4)) << "accepted, no remote video";
  EXPECT_GT(ReadCapture(run.work + "host1/data").audio_received, 50u);
  EXPECT_GT(ReadCapture(run.work + "host2/data").video_frames_received, 5u);
  // Alice's microphone is missing, not faked: Bob's speaker stays silent.
  testing_media::WavContent speaker;
  ASSERT_TRUE(testing_media::ReadWav(run.work + "host2/speaker.wav", speaker));
  EXPECT_EQ(0u, testing_media::LoudSamples(speaker.samples, 300));
  const std::vector<std::string> frames = ViewPictures(run.work + "host2/frames");
  ASSERT_GT(frames.size(), 10u);
  EXPECT_GE(CameraFrameShown(frames[frames.size() - 10], shape), 0) << frames[frames.size() - 10];
}

} // namespace
