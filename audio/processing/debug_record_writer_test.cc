/*
 * Checks the writer's byte format by writing records to a temporary file and comparing what is
 * read back, then checks the error for a file that was never opened.
 */
#include "audio/processing/debug_record_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/file_wrapper.h"

namespace webrtc {
namespace {

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes ints so that values such as 0xff can be listed beside characters; the cast keeps the low 8
// bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

TEST(DebugRecordWriterTest, WritesLengthTypeAndBody) {
  const std::string path = ::testing::TempDir() + "debug_record_writer_test.bin";
  std::unique_ptr<FileWrapper> file(FileWrapper::Create());
  ASSERT_EQ(0, file->OpenFile(path.c_str(), false, false, false));
  DebugRecordWriter writer(file.get());

  audioproc::DebugRecord device;
  device.set_type(audioproc::DebugRecord::kDeviceId);
  static_cast<audioproc::DeviceId *>(device.message())->set_data("PC", 2);
  EXPECT_EQ(0, writer.Write(device));

  audioproc::DebugRecord init;
  init.set_type(audioproc::DebugRecord::kInit);
  EXPECT_EQ(0, writer.Write(init));

  audioproc::DebugRecord stream;
  stream.set_type(audioproc::DebugRecord::kStream);
  auto *block = static_cast<audioproc::Stream *>(stream.message());
  const int16_t samples[160] = {};
  block->set_input_data(samples, sizeof(samples));
  block->set_output_data(samples, sizeof(samples));
  EXPECT_EQ(0, writer.Write(stream));

  // No type is set, so the record has no message and Write returns before it touches the file.
  audioproc::DebugRecord empty;
  EXPECT_EQ(-1, writer.Write(empty));
  // Closed before reading, so that the whole output is in the file.
  file->CloseFile();

  const std::string bytes = ReadFile(path);
  // Each term is a 4-byte length plus what it counts: 4 + 10, 4 + 24 and 4 + 664. The refused
  // record adds nothing.
  ASSERT_EQ(14u + 28u + 4u + 664u, bytes.size());
  EXPECT_EQ(Bytes({10, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 'P', 'C'}), bytes.substr(0, 14));
  // The second record starts at 14 and the third at 14 + 28 = 42; 0x0298 there is 664.
  EXPECT_EQ(Bytes({24, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}), bytes.substr(14, 12));
  // A mono 16 kHz block: length 4 + 20 + 320 + 320.
  EXPECT_EQ(Bytes({0x98, 0x02, 0, 0, 2, 0, 0, 0}), bytes.substr(42, 8));
}

TEST(DebugRecordWriterTest, AFailedWriteIsAFileError) {
  std::unique_ptr<FileWrapper> file(FileWrapper::Create());
  DebugRecordWriter writer(file.get());
  audioproc::DebugRecord init;
  init.set_type(audioproc::DebugRecord::kInit);
  EXPECT_EQ(-10, writer.Write(init)) << "no file open";
}

} // namespace
} // namespace webrtc
