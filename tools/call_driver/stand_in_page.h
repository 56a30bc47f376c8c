// Hosts that stand in for the Pepper host in the driver's tests take its "--messages FILE"
// option: the page's messages go there, else to standard output.
#ifndef TOOLS_CALL_DRIVER_STAND_IN_PAGE_H_
#define TOOLS_CALL_DRIVER_STAND_IN_PAGE_H_

#include <cstdio>
#include <string>

// Null when the file cannot be opened.
inline FILE *OpenPageMessages(int argc, char **argv) {
  FILE *page = stdout;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--messages")
      page = std::fopen(argv[i + 1], "w");
  }
  return page;
}

#endif // TOOLS_CALL_DRIVER_STAND_IN_PAGE_H_
