// tshark, the packet analyser, as a test peer: it reads a capture file and prints chosen fields
// of every packet. A plain function.
#ifndef TESTING_TSHARK_H_
#define TESTING_TSHARK_H_

#include <string>
#include <vector>

namespace talk_base {

// Empty when tshark is installed, else the reason a test skips.
std::string TsharkMissing();
// `tshark -r path [options] -T fields -E separator=, -e field...`: one line per packet. False
// with tshark's complaint in `error` when it cannot read the file. `options` are further tshark
// arguments, such as decode-as entries ("-d udp.port==5004,rtp").
bool TsharkFields(const std::string &path, const std::string &fields, std::string *output,
                  std::string *error, const std::string &options = std::string());
// One level of that output: lines at '\n', fields at ',', a field's repeated values at ';'.
// A trailing separator ends in an empty part, so an empty last field still counts.
std::vector<std::string> TsharkSplit(const std::string &text, char separator);

} // namespace talk_base

#endif // TESTING_TSHARK_H_
