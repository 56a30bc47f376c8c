// Requests per second of the HTTP client against a local nginx over one reused connection, and
// "vs_curl": our time per request over curl's when curl fetches the same URL list in one run
// (below 1 is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "base/http_client.h"
#include "base/memory_stream.h"
#include "base/physical_socket_server.h"
#include "base/reuse_socket_pool.h"
#include "testing/nginx_server.h"
#include "testing/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCurlRequests = 200;

class Fetcher : public sigslot::has_slots {
public:
  explicit Fetcher(int port)
      : pool_(&server_), client_("telvo-bench", &pool_), address_("127.0.0.1", port) {
    client_.SignalRequestComplete.connect(this, &Fetcher::OnComplete);
  }

  bool Fetch() {
    client_.response().clear(true);
    client_.response().document.reset(new talk_base::MemoryStream());
    client_.request().path = "/hello.txt";
    client_.set_server(address_);
    done_ = false;
    client_.start();
    while (!done_)
      server_.Wait(1000, true);
    return ok_;
  }

private:
  void OnComplete(talk_base::HttpClient *client, talk_base::HttpError error) {
    done_ = true;
    ok_ = error == talk_base::HE_NONE && client->response().scode == 200;
    server_.WakeUp(); // ends the socket server's wait at once
  }

  talk_base::PhysicalSocketServer server_;
  talk_base::ReuseSocketPool pool_;
  talk_base::HttpClient client_;
  talk_base::SocketAddress address_;
  bool done_ = false;
  bool ok_ = false;
};

// Seconds per request when curl fetches the URL `count` times in one run (one connection).
double CurlSecondsPerRequest(int port, int count) {
  std::string command = "curl -s -o /dev/null";
  const std::string url = " http://127.0.0.1:" + std::to_string(port) + "/hello.txt";
  for (int i = 0; i < count; ++i)
    command += url + " -o /dev/null";
  const auto start = Clock::now();
  if (system(command.c_str()) != 0)
    return 0;
  return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

void BM_ReusedConnection(benchmark::State &state) {
  talk_base::NginxServer nginx;
  if (!talk_base::NginxServer::Available() || !talk_base::ServerProcess::Exists("curl")) {
    state.SkipWithError("nginx or curl is not installed");
    return;
  }
  nginx.AddFile("hello.txt", std::string(1024, 'x'));
  if (!nginx.Start()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  Fetcher fetcher(nginx.port());
  fetcher.Fetch(); // connect outside the measurement
  const auto start = Clock::now();
  int64_t requests = 0;
  for (auto _ : state) {
    if (!fetcher.Fetch()) {
      state.SkipWithError("request failed");
      return;
    }
    ++requests;
  }
  const double ours = std::chrono::duration<double>(Clock::now() - start).count() / requests;
  const double curl = CurlSecondsPerRequest(nginx.port(), kCurlRequests);
  state.counters["requests_per_second"] = 1.0 / ours;
  if (curl > 0)
    state.counters["vs_curl"] = ours / curl;
}
BENCHMARK(BM_ReusedConnection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
