/*
 * Exercises ProcessingComponent without an audio core, through a subclass that counts each step
 * and can be told to fail. One test follows the handles through enabling, disabling, growth and
 * destruction; the other makes creation and configuration fail and checks the codes and the
 * enabled state.
 */
#include "audio/processing/processing_component.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc {
namespace {

// Handles are small integers kept by the test; each step is logged.
class CountingComponent : public ProcessingComponent {
public:
  // Destroy has to run here: by the time the base destructor runs, the overrides of this class are
  // no longer reachable and the handles would leak.
  ~CountingComponent() override { Destroy(); }

  int handles_required = 2;
  bool fail_creation = false;
  int fail_configure_of = -1;
  std::vector<int> destroyed;
  int created = 0;
  int initialised = 0;
  int configured = 0;

private:
  void *CreateHandle() const override {
    // The hooks are const in the base class, so the counters are changed through a cast; this is
    // well defined because the tests' components are not const objects.
    auto *self = const_cast<CountingComponent *>(this);
    // Each handle holds its creation number, 0 for the first, by which failures and destruction
    // order are recognised.
    return fail_creation ? nullptr : new int(self->created++);
  }
  int InitializeHandle(void *) const override {
    ++const_cast<CountingComponent *>(this)->initialised;
    return 0;
  }
  int ConfigureHandle(void *handle) const override {
    ++const_cast<CountingComponent *>(this)->configured;
    return *static_cast<int *>(handle) == fail_configure_of ? 1 : 0;
  }
  int DestroyHandle(void *handle) const override {
    const_cast<CountingComponent *>(this)->destroyed.push_back(*static_cast<int *>(handle));
    delete static_cast<int *>(handle);
    return 0;
  }
  int NumHandlesRequired() const override { return handles_required; }
  // The code names the handle: number 0 gives -100, number 1 gives -101.
  int GetHandleError(void *handle) const override { return -100 - *static_cast<int *>(handle); }
};

TEST(ProcessingComponentTest, EnablingCreatesInitialisesAndConfigures) {
  CountingComponent component;
  EXPECT_EQ(0, component.Initialize()) << "disabled: nothing to do";
  EXPECT_EQ(0, component.created);
  EXPECT_EQ(0, component.EnableComponent(true));
  EXPECT_EQ(2, component.created);
  EXPECT_EQ(2, component.initialised);
  EXPECT_EQ(2, component.configured);
  // Disabling keeps the handles; enabling again re-initialises without creating.
  EXPECT_EQ(0, component.EnableComponent(false));
  EXPECT_EQ(0, component.EnableComponent(true));
  EXPECT_EQ(2, component.created);
  EXPECT_EQ(4, component.initialised);
  // More handles needed later: only the missing one is created.
  component.handles_required = 3;
  EXPECT_EQ(0, component.Initialize());
  EXPECT_EQ(3, component.created);
  EXPECT_EQ(3, component.num_handles());
  EXPECT_EQ(0, component.Destroy());
  EXPECT_EQ((std::vector<int>{2, 1, 0}), component.destroyed) << "last first";
}

TEST(ProcessingComponentTest, FailuresAreReported) {
  CountingComponent refuses;
  refuses.fail_creation = true;
  EXPECT_EQ(-2, refuses.EnableComponent(true));
  EXPECT_FALSE(refuses.is_component_enabled());

  CountingComponent misconfigured;
  misconfigured.fail_configure_of = 1;
  EXPECT_EQ(-101, misconfigured.EnableComponent(true)) << "the failing handle's error";
  EXPECT_FALSE(misconfigured.is_component_enabled());
  misconfigured.fail_configure_of = -1;
  // The failed attempt left both handles in place, so this one initialises and configures them
  // again, now without a failure.
  EXPECT_EQ(0, misconfigured.EnableComponent(true));
  EXPECT_EQ(0, misconfigured.Configure());
}

} // namespace
} // namespace webrtc
