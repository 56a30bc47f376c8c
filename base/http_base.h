// The HTTP transfer engine: over one attached connection stream it connects, sends one message
// (start line, headers, body from the message's document, optionally chunked) or receives one
// (parsed into a message record, body written into its document), driven by stream events
// through one fixed buffer. Phase ends go to an IHttpNotify. One thread: that of the stream.
#ifndef BASE_HTTP_BASE_H_
#define BASE_HTTP_BASE_H_

#include <cstddef>

#include "base/http_data.h"
#include "base/http_parser.h"
#include "base/lifetime_token.h"
#include "base/sigslot.h"
#include "base/stream_interface.h"

namespace talk_base {

enum HttpMode { HM_NONE = 0, HM_CONNECT = 1, HM_RECV = 2, HM_SEND = 3 };

class IHttpNotify {
public:
  virtual ~IHttpNotify() = default;
  // May change `data_size`; an error ends the receive phase with it.
  virtual HttpError OnHeaderComplete(bool chunked, size_t &data_size) = 0;
  virtual void OnComplete(HttpMode mode, HttpError error) = 0;
  // The connection closed while no phase ran.
  virtual void OnClosed(HttpError error) = 0;
};

class HttpBase : public HttpParser, public sigslot::has_slots {
public:
  static constexpr size_t kBufferSize = 32768;
  // Received header lines beyond this many bytes end the message with overflow.
  static constexpr size_t kMaxHeaderBytes = 256 * 1024;

  HttpBase();
  ~HttpBase() override;

  void notify(IHttpNotify *notify) { notify_ = notify; }
  // Takes the stream's events; false unless idle, unattached and `stream` is not null.
  bool attach(StreamInterface *stream);
  StreamInterface *stream() { return stream_; }
  // Hands the stream back (null unless idle).
  StreamInterface *detach();
  bool isConnected() const;

  void send(HttpData *data);
  void recv(HttpData *data);
  // Closes the stream and ends the running phase with `error`.
  void abort(HttpError error);

  HttpMode mode() const { return mode_; }
  void set_ignore_data(bool ignore) { ignore_data_ = ignore; }
  bool ignore_data() const { return ignore_data_; }

protected:
  ProcessResult ProcessStartLine(const char *line, size_t length, HttpError *error) override;
  ProcessResult ProcessHeaderLine(const char *name, size_t name_length, const char *value,
                                  size_t value_length, HttpError *error) override;
  ProcessResult ProcessHeadersDone(bool chunked, size_t &data_size, HttpError *error) override;
  ProcessResult ProcessBody(const char *data, size_t length, size_t &read,
                            HttpError *error) override;
  void OnParseComplete(HttpError error) override;

private:
  // Starts a send or a receive of `data` when idle and connected; a closed connection is
  // reported as a socket error and starts nothing.
  bool BeginTransfer(HttpMode mode, HttpData *data);
  // Runs read-and-parse passes; true when the message ended (with `*error`).
  bool DoReceiveLoop(HttpError *error);
  void ReadAndProcess();
  void FlushData();
  // Appends headers to the buffer; true when the buffer must be sent before more fit.
  bool QueueHeaders();
  HttpError HandleStreamClose(int error);
  void DoComplete(HttpError error);
  void ConnectDocument();
  void DisconnectDocument();

  void OnStreamEvent(StreamInterface *stream, int events, int error);
  void OnDocumentEvent(StreamInterface *stream, int events, int error);

  HttpMode mode_;
  HttpData *data_;
  IHttpNotify *notify_;
  StreamInterface *stream_;
  StreamInterface *document_; // the document whose events we take
  char buffer_[kBufferSize];
  size_t len_;
  size_t header_bytes_;
  bool ignore_data_;
  bool chunk_data_;
  HttpData::const_iterator header_;
  bool headers_pending_;
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_HTTP_BASE_H_
