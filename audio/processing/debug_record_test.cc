#include "audio/processing/debug_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace webrtc {
namespace audioproc {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

TEST(DebugRecordTest, TypesCreateTheirMessages) {
  DebugRecord record;
  for (int type = 1; type <= 5; ++type) {
    EXPECT_TRUE(record.set_type(type)) << type;
    ASSERT_NE(nullptr, record.message()) << type;
    EXPECT_EQ(type, record.type());
  }
  for (int type : {0, 6, -1}) {
    EXPECT_FALSE(record.set_type(type)) << type;
    EXPECT_EQ(nullptr, record.message()) << type;
  }
  record.set_type(DebugRecord::kInit);
  const Init &init = *static_cast<Init *>(record.message());
  EXPECT_EQ(-1, init.sample_rate_hz);
  EXPECT_EQ(-1, init.num_reverse_channels);
}

TEST(DebugRecordTest, BodiesAreLaidOutLittleEndian) {
  Init init;
  init.sample_rate_hz = 16000;
  init.device_sample_rate_hz = 48000;
  init.num_input_channels = 2;
  init.num_output_channels = 1;
  std::string body;
  init.Serialize(body);
  EXPECT_EQ(
      Bytes({0x80, 0x3e, 0, 0, 0x80, 0xbb, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}),
      body);

  Stream stream;
  stream.analog_level = 127;
  stream.drift_samples = -2;
  stream.delay_ms = 40;
  const int16_t in[2] = {1, -1}, out[1] = {0x0102};
  stream.set_input_data(in, sizeof(in));
  stream.set_output_data(out, sizeof(out));
  body.clear();
  stream.Serialize(body);
  EXPECT_EQ(26u, stream.ByteSize());
  EXPECT_EQ(Bytes({127, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 40, 0,    0,    0, 4,
                   0,   0, 0, 2, 0,    0,    0,    1,    0,  0xff, 0xff, 2, 1}),
            body);

  DeviceId device;
  device.set_data("PC", 2);
  body.clear();
  device.Serialize(body);
  EXPECT_EQ(Bytes({2, 0, 0, 0, 'P', 'C'}), body);

  Configure configure;
  configure.set(Configure::kEchoSuppressionLevel, 7);
  body.clear();
  configure.Serialize(body);
  EXPECT_EQ(Bytes({4, 0, 0, 0, 7, 0, 0, 0}), body);
  configure.set_gain_control_config(3, 9, true);
  EXPECT_EQ(0xe04u, configure.mask());
  EXPECT_EQ(4u + 4 * 4, configure.ByteSize());
}

TEST(DebugRecordTest, ParseOfShortAndFullBodies) {
  struct Case {
    const char *name;
    int type;
    std::string body;
    uint32_t consumed;
  };
  const Case cases[] = {
      {"init short", DebugRecord::kInit, std::string(19, '\0'), 0},
      {"init", DebugRecord::kInit, std::string(20, '\0'), 20},
      {"init with more", DebugRecord::kInit, std::string(25, '\0'), 20},
      {"configure without mask", DebugRecord::kConfigure, Bytes({1, 0, 0}), 0},
      {"configure with values missing", DebugRecord::kConfigure, Bytes({3, 0, 0, 0, 1, 0, 0, 0}),
       0},
      {"configure", DebugRecord::kConfigure, Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), 12},
      {"reverse without count", DebugRecord::kReverseStream, Bytes({2, 0}), 0},
      {"reverse shorter than its count", DebugRecord::kReverseStream, Bytes({4, 0, 0, 0, 1, 2}), 4},
      {"reverse", DebugRecord::kReverseStream, Bytes({2, 0, 0, 0, 1, 2}), 6},
      {"device id shorter than its count", DebugRecord::kDeviceId,
       Bytes({0xff, 0xff, 0xff, 0xff, 'P'}), 4},
      {"stream short of its header", DebugRecord::kStream, std::string(19, '\0'), 0},
      {"stream shorter than its counts", DebugRecord::kStream,
       std::string(12, '\0') + Bytes({2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3}), 0},
      {"stream with counts that overflow", DebugRecord::kStream,
       std::string(12, '\0') + Bytes({0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 1, 2, 3}), 0},
      {"stream", DebugRecord::kStream,
       std::string(12, '\0') + Bytes({2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4}), 24},
  };
  for (const Case &c : cases) {
    DebugRecord record;
    record.set_type(c.type);
    // A copy of exactly the body's length, so that a read past it is caught.
    std::vector<char> exact(c.body.begin(), c.body.end());
    EXPECT_EQ(c.consumed,
              record.message()->Parse(exact.data(), static_cast<uint32_t>(exact.size())))
        << c.name;
  }
}

TEST(DebugRecordTest, ParsedBodiesSerialiseBackUnchanged) {
  Stream stream;
  const std::string body = std::string(12, '\x05') + Bytes({2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4});
  ASSERT_EQ(24u, stream.Parse(body.data(), static_cast<uint32_t>(body.size())));
  EXPECT_EQ(Bytes({1, 2}), stream.input_data);
  EXPECT_EQ(Bytes({3, 4}), stream.output_data);
  std::string again;
  stream.Serialize(again);
  EXPECT_EQ(body, again);

  Configure configure;
  const std::string settings = Bytes({0x41, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0});
  ASSERT_EQ(12u, configure.Parse(settings.data(), 12));
  EXPECT_EQ(9, configure.value(Configure::kEchoCancellationEnabled));
  EXPECT_EQ(8, configure.value(Configure::kGainControlEnabled));
  again.clear();
  configure.Serialize(again);
  EXPECT_EQ(settings, again);
}

} // namespace
} // namespace audioproc
} // namespace webrtc
