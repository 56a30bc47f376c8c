// Replays a fuzz target's inputs without libFuzzer and checks that each input behaves the same
// whichever inputs ran before it: one pass over all of them settles one-time set-up, then a pass
// forward and one backward compare how often each input entered each function, in libFuzzer's
// buckets. A difference means state carried from one input to the next, so that a finding would
// not reproduce from its input alone; the first functions that differ are named. Functions of the
// system's headers are not compared. Usage: <target>_replay FILE_OR_FOLDER...
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// The flag of an edge that enters a function. Only those are compared: the edges within a
// function include the address checks of the sanitizer, which go one way or the other with the
// alignment of what the allocator happened to give.
constexpr uintptr_t kFunctionEntry = 1;

struct CounterRange {
  uint8_t *start;
  uint8_t *end;
};

// Every instrumented module's counters, one byte per edge, and the edges' addresses (an address
// and flags per edge), in the same order.
std::vector<CounterRange> &CounterRanges() {
  static std::vector<CounterRange> ranges;
  return ranges;
}
std::vector<uintptr_t> &EdgeAddresses() {
  static std::vector<uintptr_t> addresses;
  return addresses;
}

// libFuzzer's hit-count buckets: 1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128 and more.
uint8_t Bucket(uint8_t count) {
  if (count < 4)
    return count;
  if (count < 8)
    return 4;
  if (count < 16)
    return 5;
  if (count < 32)
    return 6;
  return count < 128 ? 7 : 8;
}

// The function entries one run of the input reached, each as its edge's index times 16 plus its
// bucket.
using Entries = std::vector<uint64_t>;

Entries Run(const std::vector<uint8_t> &input) {
  for (const CounterRange &range : CounterRanges())
    std::memset(range.start, 0, static_cast<size_t>(range.end - range.start));
  // A copy of the input's own size, as libFuzzer gives it, so reads past it are caught.
  const std::vector<uint8_t> copy(input);
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
  const std::vector<uintptr_t> &addresses = EdgeAddresses();
  Entries entries;
  uint64_t index = 0;
  for (const CounterRange &range : CounterRanges()) {
    for (const uint8_t *counter = range.start; counter < range.end; ++counter, ++index) {
      if (*counter != 0 && 2 * index + 1 < addresses.size() &&
          (addresses[2 * index + 1] & kFunctionEntry) != 0)
        entries.push_back(index * 16 + Bucket(*counter));
    }
  }
  return entries;
}

// Where an edge is in the code: function, file and line.
std::string EdgePlace(uint64_t index) {
  const std::vector<uintptr_t> &addresses = EdgeAddresses();
  char where[512] = "?";
  if (2 * index < addresses.size())
    __sanitizer_symbolize_pc(reinterpret_cast<void *>(addresses[2 * index]), "%F %L", where,
                             sizeof(where));
  return where;
}

// The function entries two runs counted differently, leaving out those of the system's headers:
// the standard containers walk their trees and buckets by the addresses the allocator happened
// to give, which depend on everything allocated before.
Entries OwnDifferences(const Entries &first, const Entries &second) {
  static std::map<uint64_t, bool> own_edges;
  Entries differing, own;
  std::set_symmetric_difference(first.begin(), first.end(), second.begin(), second.end(),
                                std::back_inserter(differing));
  for (uint64_t edge : differing) {
    auto known = own_edges.find(edge / 16);
    if (known == own_edges.end())
      known = own_edges.emplace(edge / 16, EdgePlace(edge / 16).find(" /usr/") == std::string::npos)
                  .first;
    if (known->second)
      own.push_back(edge);
  }
  return own;
}

bool SameOwnEntries(const Entries &first, const Entries &second) {
  return first == second || OwnDifferences(first, second).empty();
}

// The first few functions of our own code two runs entered differently, with where they are.
void PrintDifferences(const Entries &first, const Entries &second) {
  const Entries differing = OwnDifferences(first, second);
  for (size_t i = 0; i < differing.size() && i < 5; ++i) {
    std::printf("  entry %llu, bucket %d in the %s run: %s\n",
                static_cast<unsigned long long>(differing[i] / 16),
                static_cast<int>(differing[i] % 16),
                std::binary_search(first.begin(), first.end(), differing[i]) ? "first" : "second",
                EdgePlace(differing[i] / 16).c_str());
  }
}

void AddInputs(const std::filesystem::path &path, std::vector<std::filesystem::path> *files) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    for (const auto &entry : std::filesystem::directory_iterator(path, error)) {
      if (entry.is_regular_file(error))
        files->push_back(entry.path());
    }
  } else {
    files->push_back(path);
  }
}

} // namespace

// Called by every instrumented module as it loads: its counters, one byte per edge.
extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t *start, uint8_t *end) {
  if (start < end)
    CounterRanges().push_back({start, end});
}

extern "C" void __sanitizer_cov_pcs_init(const uintptr_t *start, const uintptr_t *end) {
  EdgeAddresses().insert(EdgeAddresses().end(), start, end);
}

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i)
    AddInputs(argv[i], &files);
  std::sort(files.begin(), files.end());
  std::vector<std::vector<uint8_t>> inputs;
  for (const std::filesystem::path &file : files) {
    std::ifstream stream(file, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  for (const std::vector<uint8_t> &input : inputs)
    Run(input);
  std::vector<Entries> forward;
  for (const std::vector<uint8_t> &input : inputs)
    forward.push_back(Run(input));
  int differing = 0;
  for (size_t i = inputs.size(); i-- > 0;) {
    const Entries backward = Run(inputs[i]);
    if (!SameOwnEntries(backward, forward[i])) {
      std::printf("differs from one run to the next: %s\n", files[i].c_str());
      PrintDifferences(forward[i], backward);
      ++differing;
    }
  }
  std::printf("%zu inputs replayed, %d behaved differently\n", inputs.size(), differing);
  return differing == 0 ? 0 : 1;
}
