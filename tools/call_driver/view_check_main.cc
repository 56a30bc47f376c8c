// Checks a saved view picture for the peer's test pattern, for the demo's summary:
//   call_view_check PNG SENT_WIDTH SENT_HEIGHT [CODED_WIDTH CODED_HEIGHT]
// prints {"frame_number": N, "psnr_db": X} (N -1: no readable frame number).
#include <cstdio>
#include <cstdlib>

#include "tools/call_driver/view_check.h"

int main(int argc, char **argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: call_view_check PNG SENT_WIDTH SENT_HEIGHT [CODED_WIDTH "
                         "CODED_HEIGHT]\n");
    return 2;
  }
  const call_driver::ViewCheck check = call_driver::CheckView(
      argv[1], std::atoi(argv[2]), std::atoi(argv[3]), argc == 6 ? std::atoi(argv[4]) : 0,
      argc == 6 ? std::atoi(argv[5]) : 0);
  std::printf("{\"frame_number\": %d, \"psnr_db\": %.1f}\n", check.frame_number, check.psnr_db);
  return 0;
}
