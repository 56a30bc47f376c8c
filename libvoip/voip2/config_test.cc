/*
 * Checks how JSON settings texts become typed field values, and what the parser answers for texts
 * it takes only in part or refuses. One table drives the parameterized test: each row's text goes
 * through Config::Parse, then a snapshot of seven settings is compared with the row's expected
 * values. Two further tests look at settings outside that snapshot. They share the one
 * process-wide Config, so it is put back to its defaults before each case.
 */
#include "libvoip/voip2/config.h"

#include <gtest/gtest.h>

#include <string>

namespace config {
namespace {

// The values of the settings a case looks at; every case starts from the defaults.
struct Settings {
  // These initializers repeat the defaults of config.h, so an expected value written as {} means
  // that nothing changed. A default changed there must be changed here too.
  bool enable_hwc = false;
  std::string video_codec;
  std::string audio_codec;
  int aec_mode = -1;
  unsigned alloc_count = 4;
  unsigned accept_timeout = 60;
  unsigned reconnect_timeout = 30;
};

// Each field converts implicitly to its value, and the braces fill Settings by position, so the
// order here must follow the order of its members.
Settings Read(const Config &c) {
  return {c.android_camera_video_enable_hwc,
          c.video_force_codec,
          c.audio_force_codec,
          c.audio_force_aec_mode,
          c.call_alloc_timeout_count,
          c.call_accept_timeout_sec,
          c.call_reconnect_timeout_sec};
}

struct ParseCase {
  const char *name;
  const char *text;
  bool result;
  Settings expected;
};

// Starts from the defaults, so a row names only what its text changes. The plain function pointer
// accepts lambdas as long as they capture nothing.
Settings With(void (*change)(Settings &)) {
  Settings s;
  change(s);
  return s;
}

// A false result comes in two kinds: a text that is no JSON object is refused before a field is
// touched, while an unknown key or a bad value spoils only the result. In the first false row
// accept_timeout still becomes 30 although "unknown" has no field.
const ParseCase kCases[] = {
    {"empty text", "", true, {}},
    {"empty object", "{}", true, {}},
    {"accept timeout and unknown key", R"({"call.accept_timeout_sec": 30, "unknown": 1})", false,
     With([](Settings &s) { s.accept_timeout = 30; })},
    {"number is no boolean", R"({"android.camera.video.enable_hwc": 1})", false, {}},
    {"boolean flag", R"({"android.camera.video.enable_hwc": true})", true,
     With([](Settings &s) { s.enable_hwc = true; })},
    {"boolean as int", R"({"audio.force_aec_mode": true})", true,
     With([](Settings &s) { s.aec_mode = 1; })},
    {"negative int", R"({"audio.force_aec_mode": -7})", true,
     With([](Settings &s) { s.aec_mode = -7; })},
    {"integral real as int", R"({"audio.force_aec_mode": 3.0})", true,
     With([](Settings &s) { s.aec_mode = 3; })},
    {"fraction is no int", R"({"audio.force_aec_mode": 2.5})", false, {}},
    {"int out of range", R"({"audio.force_aec_mode": 4294967296})", false, {}},
    {"negative is no unsigned", R"({"call.alloc_timeout_count": -1})", false, {}},
    {"largest unsigned", R"({"call.alloc_timeout_count": 4294967295})", true,
     With([](Settings &s) { s.alloc_count = 4294967295u; })},
    {"string is no number", R"({"call.reconnect_timeout_sec": "10"})", false, {}},
    {"null refused",
     R"({"call.reconnect_timeout_sec": null, "video.force_codec": null})",
     false,
     {}},
    {"text from string, number, boolean",
     R"({"video.force_codec": "H264", "audio.force_codec": 711})", true, With([](Settings &s) {
       // A text field takes the JSON number 711 as its decimal text.
       s.video_codec = "H264";
       s.audio_codec = "711";
     })},
    {"text from boolean", R"({"audio.force_codec": false})", true,
     With([](Settings &s) { s.audio_codec = "false"; })},
    {"object is no text", R"({"video.force_codec": {"a": 1}})", false, {}},
    {"bad member keeps the others",
     R"({"call.accept_timeout_sec": [1], "audio.force_aec_mode": 0})", false,
     With([](Settings &s) { s.aec_mode = 0; })},
    {"syntax error changes nothing", R"({"call.accept_timeout_sec": 30,)", false, {}},
    {"trailing garbage changes nothing", R"({"call.accept_timeout_sec": 30} x)", false, {}},
    {"top level array", R"([{"call.accept_timeout_sec": 30}])", false, {}},
    {"top level number", "5", false, {}},
};

class ConfigParseTest : public ::testing::TestWithParam<ParseCase> {
protected:
  // The Config outlives the tests, so values left by an earlier one would look like changes made
  // by this row.
  void SetUp() override { Config::Instance().ResetForTesting(); }
  void TearDown() override { Config::Instance().ResetForTesting(); }
};

TEST_P(ConfigParseTest, ResultAndValues) {
  const ParseCase &c = GetParam();
  Config &config = Config::Instance();
  EXPECT_EQ(config.Parse(c.text), c.result);
  Settings got = Read(config);
  EXPECT_EQ(got.enable_hwc, c.expected.enable_hwc);
  EXPECT_EQ(got.video_codec, c.expected.video_codec);
  EXPECT_EQ(got.audio_codec, c.expected.audio_codec);
  EXPECT_EQ(got.aec_mode, c.expected.aec_mode);
  EXPECT_EQ(got.alloc_count, c.expected.alloc_count);
  EXPECT_EQ(got.accept_timeout, c.expected.accept_timeout);
  EXPECT_EQ(got.reconnect_timeout, c.expected.reconnect_timeout);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConfigParseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) {
                           std::string name = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "empty
                           // text" becomes "empty_text". Row names must stay distinct after this
                           // replacement.
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

TEST(ConfigTest, DefaultsOfEveryKey) {
  Config &c = Config::Instance();
  c.ResetForTesting();
  EXPECT_FALSE(c.android_camera_video_enable_hwc);
  // The string comparison is a template and does not look through the field's conversion operator,
  // hence value(); the numeric fields below convert by themselves.
  EXPECT_EQ(c.video_force_codec.value(), "");
  EXPECT_EQ(c.audio_force_codec.value(), "");
  EXPECT_EQ(c.audio_mic_input_file.value(), "");
  EXPECT_EQ(c.audio_spk_input_file.value(), "");
  EXPECT_EQ(c.audio_apm_out_file.value(), "");
  EXPECT_EQ(c.audio_force_aec_mode, -1);
  EXPECT_EQ(c.call_alloc_timeout_count, 4u);
  EXPECT_EQ(c.call_alloc_timeout_sec, 5u);
  EXPECT_EQ(c.call_accept_timeout_sec, 60u);
  EXPECT_EQ(c.call_first_connect_timeout_sec, 45u);
  EXPECT_EQ(c.call_reconnect_timeout_sec, 30u);
}

TEST(ConfigTest, EveryKeyIsKnown) {
  Config &c = Config::Instance();
  c.ResetForTesting();
  // Parse gives true only when each member finds a registered field that accepts its type, so one
  // misspelt key fails the test.
  EXPECT_TRUE(c.Parse(R"({"android.camera.video.enable_hwc": true, "video.force_codec": "v",
      "audio.force_codec": "a", "audio.mic_input_file": "m.wav", "audio.spk_input_file": "s.wav",
      "audio.apm_out_file": "o", "audio.force_aec_mode": 2, "call.alloc_timeout_count": 1,
      "call.alloc_timeout_sec": 2, "call.accept_timeout_sec": 3,
      "call.first_connect_timeout_sec": 4, "call.reconnect_timeout_sec": 5})"));
  // These five settings are the ones in the text that Settings does not hold.
  EXPECT_EQ(c.audio_mic_input_file.value(), "m.wav");
  EXPECT_EQ(c.audio_spk_input_file.value(), "s.wav");
  EXPECT_EQ(c.audio_apm_out_file.value(), "o");
  EXPECT_EQ(c.call_alloc_timeout_sec, 2u);
  EXPECT_EQ(c.call_first_connect_timeout_sec, 4u);
  // No fixture cleans up after this test, so it restores the defaults itself.
  c.ResetForTesting();
}

} // namespace
} // namespace config
