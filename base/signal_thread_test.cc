/*
 * Puts a small piece of gated work through starting, finishing, releasing and destroying, and
 * checks which thread ran what, how often it was reported and when the object went. The work
 * blocks on an event, so a test can place the owner's call before or after the work ends. What
 * happened is kept in a Record, which outlives the self-deleting object. The worker's report is
 * only a message, so tests that expect one have to run the main thread's queue.
 */
#include "base/signal_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "base/event.h"
#include "base/platform_thread.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

// Generous: only a broken build waits this long.
constexpr int kBoundMs = 30000;

// What a signal thread did, kept outside it since the object deletes itself.
struct Record {
  Thread *started_on = nullptr;
  std::string worked_on;
  int works = 0;
  bool stopped = false;
  // Counted apart from the signal because the two can differ: destroying without waiting gives
  // done 1 and signalled 0.
  int done = 0;
  int signalled = 0;
  bool destroyed = false;
  // Set by the destructor too, which may run on another thread.
  Event gone{true, false};
  // The work runs until this is set (OnWorkStop sets it too).
  Event gate{true, false};
  // Set as the last step of DoWork; the worker thread itself may still be running for a moment
  // afterwards.
  Event work_ended{true, false};
};

class GatedWork : public SignalThread {
public:
  explicit GatedWork(Record *record) : record_(record) {
    // The object is its own receiver. The signal is a member of a base class, so it is destroyed
    // before the has_slots base and unhooks itself there first.
    SignalWorkDone.connect(this, &GatedWork::OnSignalled);
  }

protected:
  ~GatedWork() override {
    record_->destroyed = true;
    // Must stay the last use of the record: a test waiting for this event may let the record go
    // out of scope right after.
    record_->gone.Set();
  }

  void OnWorkStart() override { record_->started_on = Thread::Current(); }
  void DoWork() override {
    record_->worked_on = CurrentThreadName();
    ++record_->works;
    record_->gate.Wait(kBoundMs);
    record_->work_ended.Set();
  }
  void OnWorkStop() override {
    record_->stopped = true;
    // Without this a waiting Destroy would sit until the gate's own time limit ran out.
    record_->gate.Set();
  }
  void OnWorkDone() override { ++record_->done; }

private:
  void OnSignalled(SignalThread *thread) {
    EXPECT_EQ(thread, this);
    ++record_->signalled;
  }

  Record *record_;
};

// Runs the main thread's messages until `condition` holds; a hang stops the whole run.
void PumpUntil(Thread *main, const std::function<bool()> &condition, const char *what) {
  if (!WaitUntil(main, condition, kBoundMs)) {
    std::fprintf(stderr, "timed out waiting for %s\n", what);
    // Returning instead would destroy the fixture's record while a worker may still be writing to
    // it.
    std::abort();
  }
}

class SignalThreadTest : public ::testing::Test {
protected:
  // Gives the test a current Thread, which the SignalThread constructor needs.
  AutoThread main_;
  Record record_;
};

TEST_F(SignalThreadTest, ReportsOnTheMainThreadAndRunsAgain) {
  auto *work = new GatedWork(&record_);
  record_.gate.Set();
  work->Start();
  // OnWorkStart runs inside Start, so this holds before any message is handled.
  EXPECT_EQ(record_.started_on, &main_);
  PumpUntil(
      &main_, [&] { return record_.signalled == 1; }, "the first report");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(record_.worked_on.rfind("st.worker 0x", 0), 0u) << record_.worked_on;
  EXPECT_EQ(record_.done, 1);

  work->Start();
  PumpUntil(
      &main_, [&] { return record_.signalled == 2; }, "the second report");
  EXPECT_EQ(record_.works, 2);
  EXPECT_FALSE(record_.destroyed);
  // Only the owner's reference is left after a completed run, so the pointer is dangling once this
  // returns.
  work->Release();
  EXPECT_TRUE(record_.destroyed) << "released after completion: deleted at once";
}

TEST_F(SignalThreadTest, ReleasedWhileRunningReportsThenDeletesItself) {
  auto *work = new GatedWork(&record_);
  work->Start();
  work->Release();
  // The pointer is still valid here: the object goes only when its report is handled, and no
  // messages have been run yet.
  work->Start(); // ignored: it is releasing
  record_.gate.Set();
  PumpUntil(
      &main_, [&] { return record_.destroyed; }, "the released work to go");
  EXPECT_EQ(record_.signalled, 1);
  EXPECT_EQ(record_.works, 1);
  EXPECT_FALSE(record_.stopped);
}

TEST_F(SignalThreadTest, DestroyWithWaitReturnsAfterTheWorkerEnded) {
  auto *work = new GatedWork(&record_);
  work->Start();
  // The test never opens the gate itself; OnWorkStop does it from inside this call.
  work->Destroy(true);
  EXPECT_TRUE(record_.stopped);
  EXPECT_TRUE(record_.work_ended.Wait(0)) << "Destroy returned before the worker ended";
  EXPECT_TRUE(record_.destroyed);
  // The worker's report, if it came, went with the object.
  main_.ProcessMessages(0);
  EXPECT_EQ(record_.signalled, 0);
  EXPECT_EQ(record_.done, 0);
}

TEST_F(SignalThreadTest, DestroyWithoutWaitDeletesWhenTheWorkerFinished) {
  auto *work = new GatedWork(&record_);
  work->Start();
  work->Destroy(false);
  EXPECT_TRUE(record_.stopped);
  PumpUntil(
      &main_, [&] { return record_.destroyed; }, "the destroyed work to go");
  EXPECT_EQ(record_.signalled, 0);
  // The end of the work still arrives as a message and calls OnWorkDone; only the signal is held
  // back.
  EXPECT_EQ(record_.done, 1);
}

TEST_F(SignalThreadTest, DestroyBeforeStartDeletesAtOnce) {
  auto *work = new GatedWork(&record_);
  // No work is running, so the owner's reference is the last one and no messages need to be run.
  work->Destroy(false);
  EXPECT_TRUE(record_.destroyed);
  EXPECT_EQ(record_.works, 0);
}

TEST_F(SignalThreadTest, WorkOutlivingItsMainThreadDoesNotPost) {
  // The main thread's queue goes away while the work runs: the report must not reach it (ASan
  // would see the freed queue).
  std::thread other([this] {
    GatedWork *work;
    {
      AutoThread doomed_main;
      work = new GatedWork(&record_);
      work->Start();
    }
    // Opened only after the main thread object is gone, so the work is certain to end with nowhere
    // to report.
    record_.gate.Set();
    record_.work_ended.Wait(kBoundMs);
    work->Destroy(true);
  });
  // Joining first makes the plain fields written on the other threads readable here.
  other.join();
  EXPECT_TRUE(record_.destroyed);
  EXPECT_EQ(record_.signalled, 0);
}

TEST_F(SignalThreadTest, WorkOutlivingItsMainThreadIsStillFreed) {
  enum class Owner { kReleases, kDestroys, kReleasesAfterward };
  struct Case {
    const char *name;
    Owner owner;
    bool report_queued; // the report waits in the main queue when that goes
  } cases[] = {
      {"released, work ends later", Owner::kReleases, false},
      {"destroyed, work ends later", Owner::kDestroys, false},
      {"released afterward", Owner::kReleasesAfterward, false},
      {"released, report queued", Owner::kReleases, true},
      {"destroyed, report queued", Owner::kDestroys, true},
  };
  for (const Case &c : cases) {
    Record record;
    std::thread other([&] {
      GatedWork *work;
      {
        AutoThread doomed_main;
        work = new GatedWork(&record);
        work->Start();
        if (c.owner == Owner::kReleases)
          work->Release();
        else if (c.owner == Owner::kDestroys)
          work->Destroy(false);
        if (c.report_queued) {
          record.gate.Set();
          Message report;
          // Peek waits for the report but leaves it undelivered, so it is still queued when
          // doomed_main is destroyed.
          ASSERT_TRUE(doomed_main.Peek(&report, kBoundMs)) << c.name;
        }
      }
      record.gate.Set();
      if (c.owner == Owner::kReleasesAfterward)
        work->Release();
    });
    other.join();
    // The last reference may be dropped on a thread other than the joined one, so the event is
    // awaited rather than the flag read.
    EXPECT_TRUE(record.gone.Wait(kBoundMs)) << c.name << ": never freed";
    EXPECT_EQ(record.signalled, 0) << c.name;
    EXPECT_EQ(record.works, 1) << c.name;
  }
}

} // namespace
} // namespace talk_base
