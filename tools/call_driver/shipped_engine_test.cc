// The shipped plugins as the messenger loads them: no test library is needed and no test double
// is linked in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kPlugins[] = {TELVO_GL_PATH, TELVO_SOFT_PATH};

std::vector<std::string> CommandLines(const std::string &command) {
  std::vector<std::string> lines;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n')
      line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}



// Whether a demangled symbol line names a test double or a test library's code: the names our
// doubles and test namespaces carry, and gtest's and gmock's.
bool NamesTestCode(const std::string &line) {
  if (line.find("::test::") != std::string::npos || line.find("testing::") != std::string::npos)
    return true;
  auto starts = [](const std::string &token, const char *prefix) {
    return token.compare(0, std::strlen(prefix), prefix) == 0;
  };
  std::string token;
  for (size_t i = 0; i <= line.size(); ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      token += c;
      continue;
    }
    for (const char *double_prefix : {"Fake", "Mock", "Stub"}) {
      if (starts(token, double_prefix) && token.size() > 4 &&
          (std::isupper(static_cast<unsigned char>(token[4])) || token[4] == '_'))
        return true;
    }
    for (const char *double_prefix : {"fake_", "mock_", "stub_"}) {
      if (starts(token, double_prefix))
        return true;
    }
    if (token.find("gtest") != std::string::npos || token.find("gmock") != std::string::npos)
      return true;
    if (token.find("Harness") != std::string::npos || token.find("_harness") != std::string::npos)
      return true;
    token.clear();
  }
  return false;
}

TEST(ShippedEngineTest, TestCodeIsToldFromEngineCode) {
  const struct {
    const char *line;
    bool test_code;
  } cases[] = {
      {"00000000001a2b30 T webrtc::test::FakeAudioProcessing::ProcessStream(webrtc::AudioFrame*)",
       true},
      {"0000000000401000 W voip2::CallPeerHarness::~CallPeerHarness()", true},
      {"0000000000401000 T testing::internal::AssertHelper::~AssertHelper()", true},
      {"0000000000401000 t MockRenderModule::Draw()", true},
      {"0000000000401000 t fake_clock_now", true},
      {"0000000000401000 T webrtc::AudioProcessingImpl::ProcessStream(webrtc::AudioFrame*)", false},
      {"0000000000401000 T voip2::OsMonitorDummy::OsMonitorDummy(voip2::OsMonitorObserver*)",
       false},
      {"0000000000401000 T Stubborn::Faker()", false},
      {"  0x0000000000000001 (NEEDED)             Shared library: [libgtest.so.1.12.1]", true},
      {"  0x0000000000000001 (NEEDED)             Shared library: [libopus.so.0]", false},
  };
  for (const auto &test : cases)
    EXPECT_EQ(test.test_code, NamesTestCode(test.line)) << test.line;
  // This test's own program is test code through and through.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  bool found = false;
  for (const std::string &line : CommandLines(std::string("nm -C --defined-only ") + self))
    found = found || NamesTestCode(line);
  EXPECT_TRUE(found);
}

TEST(ShippedEngineTest, PluginsNeedNoTestLibraryAndHoldNoTestDouble) {
  for (const char *plugin : kPlugins) {
    SCOPED_TRACE(plugin);
    const std::vector<std::string> dynamic = CommandLines(std::string("readelf -d ") + plugin);
    ASSERT_FALSE(dynamic.empty());
    int needed = 0;
    for (const std::string &line : dynamic) {
      if (line.find("(NEEDED)") == std::string::npos)
        continue;
      ++needed;
      EXPECT_FALSE(NamesTestCode(line)) << line;
    }
    EXPECT_GT(needed, 0);
    const std::vector<std::string> symbols =
        CommandLines(std::string("nm -C --defined-only ") + plugin + " 2>/dev/null");
    ASSERT_GT(symbols.size(), 100u) << "the plugin's symbol table is missing";
    std::vector<std::string> found;
    for (const std::string &line : symbols) {
      if (NamesTestCode(line) && found.size() < 10)
        found.push_back(line);
    }
    EXPECT_TRUE(found.empty()) << found.front() << " (and " << found.size() - 1 << " more)";
  }
}

} // namespace
