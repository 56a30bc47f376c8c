// The README's demo: shows what the engine can do so far.
#include <cstdio>

int main() {
  std::printf("telvo demo: the base runtime is not built yet\n");
  return 0;
}
