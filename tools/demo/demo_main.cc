// The README's demo of the base runtime: named threads pass messages to each other, a synchronous
// send returns a result, and delayed messages fire on time; every report travels back to the main
// thread as a message and is printed there.
#include <cstdio>
#include <memory>
#include <string>

#include "base/message_handler.h"
#include "base/msg_data.h"
#include "base/thread.h"
#include "base/time_utils.h"

namespace {

using talk_base::Message;
using talk_base::MsgData;
using talk_base::Thread;

enum : uint32_t { kReport, kRelay, kDouble, kTimer, kDone };

using Report = MsgData<std::string>;
using Relay = MsgData<std::string, int>;
using Timer = MsgData<int, uint32_t>;
using Doubling = talk_base::MsgDataWithResult<int, int>;

std::string CurrentName() {
  Thread *current = Thread::Current();
  return current ? current->name() : "?";
}

// Lives on every thread of the demo: what it does depends on the message and where it runs.
class DemoHandler : public talk_base::MessageHandler {
public:
  DemoHandler(Thread *main, Thread *worker, Thread *service)
      : main_(main), worker_(worker), service_(service) {}

  bool done() const { return done_; }

  void OnMessage(Message *message) override {
    switch (message->message_id) {
    case kReport: {
      std::unique_ptr<Report> report(static_cast<Report *>(message->pdata));
      std::printf("[%6u ms] %s\n", talk_base::TimeDiff(talk_base::Time(), start_),
                  report->v1.c_str());
      break;
    }
    case kRelay: {
      // Hop by hop: main -> voip.w -> voip.s -> main.
      std::unique_ptr<Relay> relay(static_cast<Relay *>(message->pdata));
      ReportToMain(CurrentName() + " got \"" + relay->v1 + "\" (hop " + std::to_string(relay->v2) +
                   ")");
      if (Thread::Current() == worker_)
        service_->Post(this, kRelay, new Relay(true, relay->v1, relay->v2 + 1));
      break;
    }
    case kDouble: {
      auto *data = static_cast<Doubling *>(message->pdata); // the sender's, never deleted here
      data->result = data->v1 * 2;
      break;
    }
    case kTimer: {
      std::unique_ptr<Timer> timer(static_cast<Timer *>(message->pdata));
      const int late = talk_base::TimeDiff(talk_base::Time(), timer->v2) - timer->v1;
      ReportToMain(CurrentName() + " timer of " + std::to_string(timer->v1) + " ms fired, " +
                   std::to_string(late) + " ms late");
      if (timer->v1 == kLastTimerMs)
        main_->Post(this, kDone);
      break;
    }
    case kDone:
      done_ = true;
      break;
    }
  }

  static constexpr int kLastTimerMs = 200;

private:
  void ReportToMain(const std::string &text) { main_->Post(this, kReport, new Report(true, text)); }

  Thread *main_;
  Thread *worker_;
  Thread *service_;
  const uint32_t start_ = talk_base::Time();
  bool done_ = false;
};

} // namespace

int main() {
  std::printf("telvo demo: named threads passing messages, a send with a result, timers\n");
  talk_base::AutoThread main_thread;
  std::unique_ptr<Thread> worker = talk_base::CreateNamedThread("voip.w");
  std::unique_ptr<Thread> service = talk_base::CreateNamedThread("voip.s");
  if (!worker->Start() || !service->Start()) {
    std::fprintf(stderr, "could not start the threads\n");
    return 1;
  }
  std::printf("threads %s (priority %d) and %s (priority %d) running\n", worker->name().c_str(),
              worker->priority(), service->name().c_str(), service->priority());

  DemoHandler handler(&main_thread, worker.get(), service.get());
  for (int i = 1; i <= 3; ++i)
    worker->Post(&handler, kRelay, new Relay(true, "message " + std::to_string(i), 1));

  Doubling doubling(false, 21);
  worker->Send(&handler, kDouble, &doubling);
  std::printf("send to %s: 21 doubled is %d\n", worker->name().c_str(), doubling.result);

  for (int delay : {DemoHandler::kLastTimerMs, 50, 100})
    worker->PostDelayed(delay, &handler, kTimer, new Timer(true, delay, talk_base::Time()));

  // Bounded: the last timer is due after 200 ms.
  const uint32_t give_up = talk_base::TimeAfter(5000);
  while (!handler.done() && talk_base::TimeIsLater(talk_base::Time(), give_up))
    main_thread.ProcessMessages(100);
  worker->Stop();
  service->Stop();
  // What the threads reported last.
  main_thread.ProcessMessages(0);
  std::printf(handler.done() ? "demo done\n" : "demo timed out\n");
  return handler.done() ? 0 : 1;
}
