/*
 * Moves one HTTP message at a time between a connection stream and a message record through
 * buffer_, whose first len_ bytes wait to be parsed or written. send() and recv() claim the idle
 * engine through BeginTransfer(); FlushData() or ReadAndProcess() then works until a stream
 * blocks, and the two event handlers pick the work up again. A phase ends in DoComplete(), which
 * returns the engine to HM_NONE before it notifies the owner. That callback may start the next
 * phase or destroy the object, so the event handlers check a lifetime token before going on.
 */
#include "base/http_base.h"

#include <string.h>

#include <cstdio>
#include <cstring>

#include "base/socket_error.h"

namespace talk_base {
namespace {

constexpr int kMaxReceivePasses = 21;
// 8 hexadecimal digits and CR LF before a chunk, CR LF after it.
constexpr size_t kChunkPrefix = 10;
// A 26-byte read at len_ 0 puts "0000001a" CR LF at 0 to 9, the data at 10 to 35 and CR LF at 36
// and 37, so len_ becomes 38.
constexpr size_t kChunkReserve = 12;
// Header text stays below 32765 bytes, so the blank line that ends the headers fits without a
// further check.
constexpr size_t kHeaderRoom = HttpBase::kBufferSize - 3;
constexpr int kCertificateExpired = static_cast<int>(0x80090328u);

} // namespace

HttpBase::HttpBase()
    : mode_(HM_NONE), data_(nullptr), notify_(nullptr), stream_(nullptr), document_(nullptr),
      len_(0), header_bytes_(0), ignore_data_(false), chunk_data_(false), headers_pending_(false) {}

HttpBase::~HttpBase() {
  DisconnectDocument();
  explicit_bzero(buffer_, sizeof(buffer_)); // it may have held an authorization line
}

// The stream is borrowed; the destructor does not delete it. One that is still opening starts the
// connect phase, which SE_OPEN ends; otherwise the engine stays idle and no OnComplete() follows.
bool HttpBase::attach(StreamInterface *stream) {
  if (mode_ != HM_NONE || stream_ != nullptr || stream == nullptr)
    return false;
  stream_ = stream;
  len_ = 0;
  stream_->SignalEvent.connect(this, &HttpBase::OnStreamEvent);
  mode_ = stream_->GetState() == SS_OPENING ? HM_CONNECT : HM_NONE;
  return true;
}

StreamInterface *HttpBase::detach() {
  if (mode_ != HM_NONE)
    return nullptr;
  StreamInterface *stream = stream_;
  if (stream_)
    stream_->SignalEvent.disconnect(this);
  stream_ = nullptr;
  return stream;
}

bool HttpBase::isConnected() const { return stream_ && stream_->GetState() == SS_OPEN; }

bool HttpBase::BeginTransfer(HttpMode mode, HttpData *data) {
  if (mode_ != HM_NONE)
    return false;
  // Reported through OnClosed(), not OnComplete(), because no phase has begun.
  if (!isConnected()) {
    if (stream_)
      stream_->Close();
    if (notify_)
      notify_->OnClosed(HE_SOCKET_ERROR);
    return false;
  }
  mode_ = mode;
  data_ = data;
  // Reset per transfer, so set_ignore_data() has to be called after the transfer has begun, for
  // instance from OnHeaderComplete().
  ignore_data_ = chunk_data_ = false;
  return true;
}

// `data` is kept as a plain pointer and header_ is an iterator into it, so the record has to
// outlive the phase and its headers must not change until they are queued.
void HttpBase::send(HttpData *data) {
  if (!BeginTransfer(HM_SEND, data))
    return;
  // Drops bytes buffered by an earlier receive, which recv() would keep.
  len_ = 0;
  ConnectDocument();
  std::string encoding;
  chunk_data_ = data_->HasHeader(HH_TRANSFER_ENCODING, &encoding) && encoding == "chunked";

  len_ = data_->formatStartLine(buffer_, sizeof(buffer_));
  if (len_ + 2 >= kHeaderRoom) {
    DoComplete(HE_OVERFLOW); // a start line that leaves no room for the headers
    return;
  }
  memcpy(buffer_ + len_, "\r\n", 2);
  len_ += 2;
  header_ = data_->begin();
  headers_pending_ = true;
  if (header_ == data_->end())
    QueueHeaders();
  FlushData();
}

void HttpBase::recv(HttpData *data) {
  if (!BeginTransfer(HM_RECV, data))
    return;
  // Bytes left over from a previous message on this connection (after an interim answer) are
  // the start of this one.
  header_bytes_ = 0;
  reset();
  ReadAndProcess();
}

void HttpBase::abort(HttpError error) {
  if (mode_ == HM_NONE)
    return;
  if (stream_)
    stream_->Close();
  if (mode_ == HM_RECV)
    complete(error);
  else
    DoComplete(error);
}

void HttpBase::ReadAndProcess() {
  HttpError error = HE_NONE;
  if (DoReceiveLoop(&error))
    complete(error);
}

bool HttpBase::DoReceiveLoop(HttpError *error) {
  // Set once the parser has used what it can. Until then a blocked read does not end the loop, so
  // bytes already in the buffer are parsed without new input.
  bool needs_more = false;
  for (int pass = 0; pass < kMaxReceivePasses; ++pass) {
    if (len_ < sizeof(buffer_)) {
      size_t read = 0;
      int read_error = 0;
      StreamResult result =
          stream_->Read(buffer_ + len_, sizeof(buffer_) - len_, &read, &read_error);
      if (result == SR_SUCCESS) {
        len_ += read;
      } else if (result == SR_BLOCK) {
        if (needs_more)
          return false;
      } else {
        *error = HandleStreamClose(result == SR_EOS ? 0 : read_error);
        return true;
      }
    } else if (needs_more) {
      *error = HE_OVERFLOW; // a line longer than the buffer
      return true;
    }

    size_t processed = 0;
    ProcessResult result = Process(buffer_, len_, &processed, error);
    // Unparsed bytes, such as half a header line, move to the front so that the next read appends
    // to them.
    memmove(buffer_, buffer_ + processed, len_ - processed);
    len_ -= processed;
    switch (result) {
    case PR_CONTINUE:
      needs_more = true;
      break;
    // The document takes no more for now; its write event resumes with the rest still in the
    // buffer.
    case PR_BLOCK:
      return false;
    case PR_COMPLETE:
      return true;
    }
  }
  return false;
}

bool HttpBase::QueueHeaders() {
  while (header_ != data_->end()) {
    // Written in place: no copy of an authorization value is left behind.
    const std::string &name = header_->first;
    const std::string &value = header_->second;
    const size_t line_size = name.size() + 2 + value.size() + 2;
    // When the line does not fit, header_ stays on it; FlushData() writes the buffer out and calls
    // again.
    if (len_ + line_size < kHeaderRoom) {
      char *line = buffer_ + len_;
      memcpy(line, name.data(), name.size());
      memcpy(line + name.size(), ": ", 2);
      memcpy(line + name.size() + 2, value.data(), value.size());
      memcpy(line + line_size - 2, "\r\n", 2);
      len_ += line_size;
    } else if (len_ != 0) {
      return true;
    } // else: a header that can never fit is dropped
    ++header_;
  }
  memcpy(buffer_ + len_, "\r\n", 2);
  len_ += 2;
  headers_pending_ = false;
  return false;
}

// Each pass tops up the buffer, then writes it once. The document is not read until the headers
// are queued.
void HttpBase::FlushData() {
  while (true) {
    bool send_required = len_ >= sizeof(buffer_);
    if (!send_required && headers_pending_)
      send_required = QueueHeaders();

    if (!send_required && !headers_pending_ && data_->document) {
      const size_t reserve = chunk_data_ ? kChunkReserve : 0;
      // Chunk data is read 10 bytes further on, because the length that goes in front is known
      // after the read.
      const size_t offset = chunk_data_ ? len_ + kChunkPrefix : len_;
      if (len_ + reserve >= sizeof(buffer_)) {
        send_required = true;
      } else {
        size_t read = 0;
        int error = 0;
        StreamResult result = data_->document->Read(
            buffer_ + offset, sizeof(buffer_) - len_ - reserve, &read, &error);
        if (result == SR_SUCCESS) {
          if (chunk_data_) {
            char prefix[kChunkPrefix + 1];
            // Padding to 8 digits keeps the prefix at exactly 10 bytes; the array's extra byte
            // takes the terminator, which is not copied.
            snprintf(prefix, sizeof(prefix), "%.*x\r\n", 8, static_cast<unsigned>(read));
            memcpy(buffer_ + len_, prefix, kChunkPrefix);
            memcpy(buffer_ + offset + read, "\r\n", 2);
          }
          len_ += reserve + read;
        } else if (result == SR_BLOCK) {
          send_required = true;
        } else if (result == SR_EOS) {
          if (chunk_data_) {
            // The zero-length chunk ends the body. With chunk_data_ cleared, the next
            // end-of-stream read takes the branch below and completes the send once the buffer is
            // empty.
            memcpy(buffer_ + len_, "0\r\n\r\n", 5);
            len_ += 5;
            chunk_data_ = false;
          } else if (len_ == 0) {
            DoComplete(HE_NONE);
            return;
          }
          send_required = true;
        } else {
          DoComplete(HE_STREAM);
          return;
        }
      }
    }

    if (len_ == 0) {
      if (!data_->document)
        DoComplete(HE_NONE);
      return; // otherwise the document's read event resumes
    }

    size_t written = 0;
    int error = 0;
    StreamResult result = stream_->Write(buffer_, len_, &written, &error);
    if (result == SR_SUCCESS) {
      memmove(buffer_, buffer_ + written, len_ - written);
      len_ -= written;
    } else if (result == SR_BLOCK) {
      return; // the stream's write event resumes
    } else {
      // Mapped before DoComplete(), which resets the mode_ that the mapping looks at.
      HttpError mapped = HandleStreamClose(result == SR_EOS ? 0 : error);
      DoComplete(mapped);
      return;
    }
  }
}

HttpError HttpBase::HandleStreamClose(int error) {
  if (stream_)
    stream_->Close();
  // Zero is an orderly close. It ends a receive successfully if the parser accepts the end of
  // input here, as for a body delimited by the close.
  if (error == 0)
    return (mode_ == HM_RECV && is_valid_end_of_input()) ? HE_NONE : HE_DISCONNECTED;
  if (error == kSocketErrorAccess)
    return HE_AUTH;
  if (error == kCertificateExpired)
    return HE_CERTIFICATE_EXPIRED;
  return mode_ == HM_CONNECT ? HE_CONNECT_FAILED : HE_SOCKET_ERROR;
}

// State is cleared first and the notification comes last: OnComplete() may start a transfer, which
// needs HM_NONE, or delete this object, so no member may be touched after it.
void HttpBase::DoComplete(HttpError error) {
  const HttpMode mode = mode_;
  mode_ = HM_NONE;
  DisconnectDocument();
  data_ = nullptr;
  if (notify_)
    notify_->OnComplete(mode, error);
}

void HttpBase::ConnectDocument() {
  DisconnectDocument();
  if (data_ && data_->document) {
    document_ = data_->document.get();
    document_->SignalEvent.connect(this, &HttpBase::OnDocumentEvent);
  }
}

void HttpBase::DisconnectDocument() {
  if (document_)
    document_->SignalEvent.disconnect(this);
  document_ = nullptr;
}

HttpParser::ProcessResult HttpBase::ProcessStartLine(const char *line, size_t length,
                                                     HttpError *error) {
  *error = data_->parseStartLine(line, length);
  return *error == HE_NONE ? PR_CONTINUE : PR_COMPLETE;
}

HttpParser::ProcessResult HttpBase::ProcessHeaderLine(const char *name, size_t name_length,
                                                      const char *value, size_t value_length,
                                                      HttpError *error) {
  // Counts names and values without separators: a total of 262144 bytes passes, one more is an
  // overflow.
  header_bytes_ += name_length + value_length;
  if (header_bytes_ > kMaxHeaderBytes) {
    *error = HE_OVERFLOW;
    return PR_COMPLETE;
  }
  data_->AddHeader(std::string(name, name_length), std::string(value, value_length));
  return PR_CONTINUE;
}

HttpParser::ProcessResult HttpBase::ProcessHeadersDone(bool chunked, size_t &data_size,
                                                       HttpError *error) {
  if (notify_) {
    *error = notify_->OnHeaderComplete(chunked, data_size);
    if (*error != HE_NONE)
      return PR_COMPLETE;
  }
  // Connected after the notification, so a document set in OnHeaderComplete() is picked up.
  ConnectDocument();
  return PR_CONTINUE;
}

HttpParser::ProcessResult HttpBase::ProcessBody(const char *data, size_t length, size_t &read,
                                                HttpError *error) {
  if (ignore_data_ || !data_->document) {
    // Claiming all bytes as read lets the parser go on through a body that is not stored.
    read = length;
    return PR_CONTINUE;
  }
  int write_error = 0;
  StreamResult result = data_->document->Write(data, length, &read, &write_error);
  if (result == SR_SUCCESS)
    return PR_CONTINUE;
  if (result == SR_BLOCK)
    return PR_BLOCK;
  *error = HE_STREAM;
  return PR_COMPLETE;
}

void HttpBase::OnParseComplete(HttpError error) { DoComplete(error); }

void HttpBase::OnStreamEvent(StreamInterface *stream, int events, int error) {
  if (stream != stream_)
    return;
  auto alive = lifetime_.Watch();
  if ((events & SE_OPEN) && mode_ == HM_CONNECT) {
    DoComplete(HE_NONE);
    return;
  }
  if ((events & SE_WRITE) && mode_ == HM_SEND) {
    FlushData();
    if (!*alive)
      return;
  }
  // Runs before the close is handled, so data that arrived together with it is still parsed.
  if ((events & SE_READ) && mode_ == HM_RECV) {
    ReadAndProcess();
    if (!*alive)
      return;
  }
  if (!(events & SE_CLOSE))
    return;
  const HttpError mapped = HandleStreamClose(error);
  if (mode_ == HM_RECV)
    complete(mapped);
  else if (mode_ != HM_NONE)
    DoComplete(mapped);
  else if (notify_)
    notify_->OnClosed(mapped);
}

void HttpBase::OnDocumentEvent(StreamInterface *stream, int events, int) {
  if (stream != document_)
    return;
  auto alive = lifetime_.Watch();
  if ((events & SE_WRITE) && mode_ == HM_RECV) {
    ReadAndProcess();
    if (!*alive)
      return;
  }
  if ((events & SE_READ) && mode_ == HM_SEND) {
    FlushData();
    if (!*alive)
      return;
  }
  // mode_ is tested again because the calls above may have ended the phase.
  if ((events & SE_CLOSE) && mode_ != HM_NONE) {
    if (mode_ == HM_RECV)
      complete(HE_STREAM);
    else
      DoComplete(HE_STREAM);
  }
}

} // namespace talk_base
