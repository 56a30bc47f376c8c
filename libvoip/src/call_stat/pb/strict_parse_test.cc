// A strict parse keeps what the schemas define and writes nothing else out again: unknown
// fields and enumeration values outside a field's set vanish at any depth of the tree.
#include "libvoip/src/call_stat/pb/strict_parse.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using voip::call_stat::ParseStrict;

std::string Varint(uint64_t value) {
  std::string out;
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
  } while (value);
  return out;
}

std::string VarintField(int number, uint64_t value) {
  return Varint(static_cast<uint64_t>(number) << 3) + Varint(value);
}

std::string Nested(int number, const std::string &body) {
  return Varint((static_cast<uint64_t>(number) << 3) | 2) + Varint(body.size()) + body;
}

template <typename Message> std::string Reserialised(const std::string &bytes, bool *parsed) {
  Message message;
  *parsed = ParseStrict(bytes, &message);
  return message.SerializeAsString();
}

TEST(StrictParse, DropsUnknownFieldsAndValuesAtEveryDepth) {
  const uint64_t minus_one = ~uint64_t{0};
  const std::string kept_type = VarintField(2, 4);
  struct Case {
    const char *name;
    std::string input;
    std::string expected;
  };
  const Case record_cases[] = {
      {"event type 51", Nested(1, VarintField(2, 51)), Nested(1, "")},
      {"event field 50 beside a kept type", Nested(1, kept_type + VarintField(50, 7)),
       Nested(1, kept_type)},
      {"end reason above 1000", Nested(1, VarintField(102, 1001)), Nested(1, "")},
      {"video device type -1", Nested(1, VarintField(130, minus_one)), Nested(1, "")},
      {"record field 99", VarintField(99, 1) + VarintField(110, 5), VarintField(110, 5)},
      {"estimator group field 20",
       Nested(1, Nested(110, Nested(4, Nested(5, VarintField(20, 3) + VarintField(1, 6))))),
       Nested(1, Nested(110, Nested(4, Nested(5, VarintField(1, 6)))))},
      {"conference peer field 9",
       Nested(1, Nested(5, Nested(10, VarintField(9, 1) + VarintField(2, 1)))),
       Nested(1, Nested(5, Nested(10, VarintField(2, 1))))},
      {"codec payload type 1", Nested(1, Nested(118, VarintField(1, 1))),
       Nested(1, Nested(118, ""))},
      {"histogram field 30", Nested(20, VarintField(30, 1) + VarintField(14, 2)),
       Nested(20, VarintField(14, 2))},
  };
  for (const Case &c : record_cases) {
    bool parsed = false;
    EXPECT_EQ(Reserialised<voip_stat_proto::CallRecord>(c.input, &parsed), c.expected) << c.name;
    EXPECT_TRUE(parsed) << c.name;
  }

  const Case upload_cases[] = {
      {"os type 5", Nested(2, VarintField(1, 5) + VarintField(5, 4)), Nested(2, VarintField(5, 4))},
      {"record in the batch", Nested(4, Nested(1, VarintField(2, 0))), Nested(4, Nested(1, ""))},
  };
  for (const Case &c : upload_cases) {
    bool parsed = false;
    EXPECT_EQ(Reserialised<voip_stat_proto::VoipStatPublishRequest>(c.input, &parsed), c.expected)
        << c.name;
    EXPECT_TRUE(parsed) << c.name;
  }

  const Case backup_cases[] = {
      {"version 99", VarintField(1, 99), ""},
      {"record field 7 in the file", VarintField(1, 100) + Nested(2, VarintField(7, 1)),
       VarintField(1, 100) + Nested(2, "")},
  };
  for (const Case &c : backup_cases) {
    bool parsed = false;
    EXPECT_EQ(Reserialised<voip_stat_proto::BackupFile>(c.input, &parsed), c.expected) << c.name;
    EXPECT_TRUE(parsed) << c.name;
  }
}

TEST(StrictParse, FailedParseLeavesTheMessageCleared) {
  const std::string good = VarintField(1, 100) + Nested(2, VarintField(110, 5));
  const std::string cases[] = {
      good.substr(0, good.size() - 1),         // truncated
      Nested(2, "") + std::string("\x12\x7F"), // length beyond the input
      std::string("\x07", 1),                  // wire type 7
  };
  for (const std::string &input : cases) {
    voip_stat_proto::BackupFile file;
    file.set_version(voip_stat_proto::BackupFile::VERSION_100);
    EXPECT_FALSE(ParseStrict(input, &file)) << input.size();
    EXPECT_EQ(file.ByteSizeLong(), 0u) << input.size();
  }
}

} // namespace
