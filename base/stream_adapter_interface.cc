#include "base/stream_adapter_interface.h"

namespace talk_base {

StreamAdapterInterface::StreamAdapterInterface(StreamInterface *stream, bool owned)
    : stream_(stream), owned_(owned) {
  if (stream_ != nullptr)
    stream_->SignalEvent.connect(this, &StreamAdapterInterface::OnEvent);
}

StreamAdapterInterface::~StreamAdapterInterface() {
  if (owned_)
    delete stream_;
}

StreamState StreamAdapterInterface::GetState() const {
  return stream_ != nullptr ? stream_->GetState() : SS_CLOSED;
}

StreamResult StreamAdapterInterface::Read(void *buffer, size_t length, size_t *read, int *error) {
  return stream_ != nullptr ? stream_->Read(buffer, length, read, error) : SR_EOS;
}

StreamResult StreamAdapterInterface::Write(const void *data, size_t length, size_t *written,
                                           int *error) {
  return stream_ != nullptr ? stream_->Write(data, length, written, error) : SR_EOS;
}

void StreamAdapterInterface::Close() {
  if (stream_ != nullptr)
    stream_->Close();
}

bool StreamAdapterInterface::Seek(size_t position) {
  return stream_ != nullptr && stream_->Seek(position);
}

bool StreamAdapterInterface::Tell(size_t *position) const {
  return stream_ != nullptr && stream_->Tell(position);
}

bool StreamAdapterInterface::GetSize(size_t *size) const {
  return stream_ != nullptr && stream_->GetSize(size);
}

bool StreamAdapterInterface::GetReadable(size_t *size) const {
  return stream_ != nullptr && stream_->GetReadable(size);
}

bool StreamAdapterInterface::ReservedQuery() const {
  return stream_ != nullptr && stream_->ReservedQuery();
}

bool StreamAdapterInterface::Reserve(size_t size) {
  return stream_ != nullptr && stream_->Reserve(size);
}

StreamInterface *StreamAdapterInterface::Detach() {
  StreamInterface *stream = stream_;
  if (stream != nullptr)
    stream->SignalEvent.disconnect(this);
  stream_ = nullptr;
  return stream;
}

void StreamAdapterInterface::OnEvent(StreamInterface *, int events, int error) {
  SignalEvent(this, events, error);
}

} // namespace talk_base
