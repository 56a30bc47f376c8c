// The declension keeps no state between calls: several threads decline at once and each gets
// its own result.
#include "namecase/namecase.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace namecase {
namespace {

TEST(NamecaseThreadsTest, ThreadsDeclineAtOnce) {
  // cp1251: Иванов, Ивановым; Анна, Анной.
  struct Case {
    std::string name;
    const char *kind;
    int sex;
    std::string expected;
  };
  const Case cases[] = {
      {"\xC8\xE2\xE0\xED\xEE\xE2", "surnames", 0, "\xC8\xE2\xE0\xED\xEE\xE2\xFB\xEC"},
      {"\xC0\xED\xED\xE0", "names", 1, "\xC0\xED\xED\xEE\xE9"},
  };
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      const Case &c = cases[t % 2];
      for (int i = 0; i < 2000; ++i) {
        bool declined = false;
        const auto result =
            DeclineName(c.name.data(), c.name.size(), "Ins", c.sex, c.kind, 0, &declined);
        if (!declined || c.expected != result.get())
          ++mismatches[t];
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  for (size_t t = 0; t < mismatches.size(); ++t)
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
} // namespace namecase
