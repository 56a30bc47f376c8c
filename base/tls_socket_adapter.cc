/*
 * Puts a TLS client between a stream socket and its user. When the socket connects, Setup prepares
 * mbedtls and ContinueHandshake runs, resumed by read and write events until it succeeds or fails.
 * Only then does the user get a connect event, or a close event through Fail. mbedtls moves its
 * encrypted bytes through SendCallback and RecvCallback, while Send and Recv carry plain data.
 * `state_` decides what each event and call may do.
 */
#include "base/tls_socket_adapter.h"

#include <mbedtls/net_sockets.h>
#include <sys/stat.h>

#include "base/socket_error.h"
#include "base/thread.h"

namespace talk_base {
namespace {

constexpr uint32_t kReadAgainMessageId = 1;
constexpr char kPersonalization[] = "telvo tls";

// Both callbacks use this to tell mbedtls "try again later" from a broken connection.
bool IsBlocking(int error) {
  return error == kSocketErrorWouldBlock || error == kSocketErrorInProgress || error == 11;
}

} // namespace

TlsSocketAdapter::TlsSocketAdapter(AsyncSocket *socket, const std::string &host_name,
                                   bool ignore_bad_certificate, const std::string &trust_store)
    : AsyncSocketAdapter(socket), host_name_(host_name),
      ignore_bad_certificate_(ignore_bad_certificate), trust_store_(trust_store),
      state_(TlsState::kIdle), configured_(false) {
  // Initialising every context here lets the destructor free them all even when Setup never ran or
  // stopped halfway.
  mbedtls_entropy_init(&entropy_);
  mbedtls_ctr_drbg_init(&random_);
  mbedtls_x509_crt_init(&trusted_);
  mbedtls_ssl_config_init(&config_);
  mbedtls_ssl_init(&ssl_);
}

TlsSocketAdapter::~TlsSocketAdapter() {
  // Users are freed before what they point to: the session refers to the configuration, which
  // refers to the trusted certificates and the random generator, which draws on the entropy
  // source.
  mbedtls_ssl_free(&ssl_);
  mbedtls_ssl_config_free(&config_);
  mbedtls_x509_crt_free(&trusted_);
  mbedtls_ctr_drbg_free(&random_);
  mbedtls_entropy_free(&entropy_);
}

bool TlsSocketAdapter::Setup() {
  // `configured_` is set only after every step below has succeeded. A later connection then just
  // resets the session, which keeps the configuration, host name and callbacks, and does not read
  // the trust store again.
  if (configured_)
    return mbedtls_ssl_session_reset(&ssl_) == 0;
  // The length leaves out the terminating zero: 9 of the array's 10 bytes are used.
  if (mbedtls_ctr_drbg_seed(&random_, mbedtls_entropy_func, &entropy_,
                            reinterpret_cast<const unsigned char *>(kPersonalization),
                            sizeof(kPersonalization) - 1) != 0)
    return false;
  struct stat info;
  // Stays negative when the path does not exist. The parsers return a positive count when some
  // certificates could not be read, so a folder with three unreadable files gives 3 and is
  // accepted.
  int parsed = -1;
  if (stat(trust_store_.c_str(), &info) == 0)
    parsed = S_ISDIR(info.st_mode) ? mbedtls_x509_crt_parse_path(&trusted_, trust_store_.c_str())
                                   : mbedtls_x509_crt_parse_file(&trusted_, trust_store_.c_str());
  if (parsed < 0 && !ignore_bad_certificate_)
    return false; // without a usable trust store nothing can be verified
  if (mbedtls_ssl_config_defaults(&config_, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                  MBEDTLS_SSL_PRESET_DEFAULT) != 0)
    return false;
  mbedtls_ssl_conf_min_version(&config_, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
  // Verification always runs; ignoring a bad certificate only skips acting on its result.
  mbedtls_ssl_conf_authmode(&config_, MBEDTLS_SSL_VERIFY_OPTIONAL);
  mbedtls_ssl_conf_ca_chain(&config_, &trusted_, nullptr);
  mbedtls_ssl_conf_rng(&config_, mbedtls_ctr_drbg_random, &random_);
  if (mbedtls_ssl_setup(&ssl_, &config_) != 0 ||
      mbedtls_ssl_set_hostname(&ssl_, host_name_.c_str()) != 0)
    return false;
  mbedtls_ssl_set_bio(&ssl_, this, &TlsSocketAdapter::SendCallback, &TlsSocketAdapter::RecvCallback,
                      nullptr);
  configured_ = true;
  return true;
}

int TlsSocketAdapter::Connect(const SocketAddress &address) {
  // Clears an earlier kOpen or kFailed, so the adapter can connect again.
  state_ = TlsState::kIdle;
  return AsyncSocketAdapter::Connect(address);
}

Socket::ConnState TlsSocketAdapter::GetState() const {
  switch (state_) {
  case TlsState::kOpen:
    return CS_CONNECTED;
  case TlsState::kFailed:
    return CS_CLOSED;
  default:
    // Before and during the handshake an open socket counts as connecting, even when its own
    // connection is already up.
    return socket_->GetState() == CS_CLOSED ? CS_CLOSED : CS_CONNECTING;
  }
}

// The socket's connect event is not passed on here: the user hears of the connection from
// ContinueHandshake, once data can be sent.
void TlsSocketAdapter::OnConnectEvent(AsyncSocket *) {
  if (!Setup()) {
    Fail(kErrorUntrustedCertificate);
    return;
  }
  state_ = TlsState::kHandshaking;
  ContinueHandshake();
}

void TlsSocketAdapter::ContinueHandshake() {
  const int result = mbedtls_ssl_handshake(&ssl_);
  // Not an error: the socket has no data or no room just now, and the next read or write event
  // calls this method again.
  if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
    return;
  if (result != 0) {
    Fail(result == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED ? kErrorUntrustedCertificate
                                                       : kSocketErrorConnectionReset);
    return;
  }
  const uint32_t flags = mbedtls_ssl_get_verify_result(&ssl_);
  if (flags != 0 && !ignore_bad_certificate_) {
    // Several flags can be set at once; a certificate that is both expired and untrusted is
    // reported as expired.
    Fail((flags & MBEDTLS_X509_BADCERT_EXPIRED) ? kErrorCertificateExpired
                                                : kErrorUntrustedCertificate);
    return;
  }
  // The state changes before the signal, so a handler can call Send at once.
  state_ = TlsState::kOpen;
  SignalConnectEvent(this);
}

// The state is set first, so a close handler already sees CS_CLOSED and gets "not connected" from
// Send. The error is stored after the socket's Close, so that closing cannot replace it.
void TlsSocketAdapter::Fail(int error) {
  state_ = TlsState::kFailed;
  socket_->Close();
  SetError(error);
  SignalCloseEvent(this, error);
}

// During the handshake a readable socket means handshake bytes, which the user must not see. In
// kIdle and kFailed the event is dropped.
void TlsSocketAdapter::OnReadEvent(AsyncSocket *socket) {
  if (state_ == TlsState::kHandshaking)
    ContinueHandshake();
  else if (state_ == TlsState::kOpen)
    AsyncSocketAdapter::OnReadEvent(socket);
}

// The handshake may be waiting for room to send, so a write event resumes it as well.
void TlsSocketAdapter::OnWriteEvent(AsyncSocket *socket) {
  if (state_ == TlsState::kHandshaking)
    ContinueHandshake();
  else if (state_ == TlsState::kOpen)
    AsyncSocketAdapter::OnWriteEvent(socket);
}

int TlsSocketAdapter::Send(const void *data, size_t length) {
  if (state_ != TlsState::kOpen) {
    SetError(state_ == TlsState::kFailed ? kSocketErrorNotConnected : kSocketErrorWouldBlock);
    return -1;
  }
  // May take fewer bytes than offered. After a would-block result the caller has to offer the same
  // data again, because mbedtls may still hold the record it has already encrypted.
  const int result = mbedtls_ssl_write(&ssl_, static_cast<const unsigned char *>(data), length);
  if (result >= 0)
    return result;
  SetError(result == MBEDTLS_ERR_SSL_WANT_WRITE || result == MBEDTLS_ERR_SSL_WANT_READ
               ? kSocketErrorWouldBlock
               : kSocketErrorConnectionReset);
  return -1;
}

// Returns 0 at the end of the stream, whether or not the peer sent its closing alert first. Before
// the handshake is done the error is would-block, so the caller waits; after a failure it is "not
// connected".
int TlsSocketAdapter::Recv(void *buffer, size_t length) {
  if (state_ != TlsState::kOpen) {
    SetError(state_ == TlsState::kFailed ? kSocketErrorNotConnected : kSocketErrorWouldBlock);
    return -1;
  }
  const int result = mbedtls_ssl_read(&ssl_, static_cast<unsigned char *>(buffer), length);
  if (result > 0) {
    // Decrypted bytes left inside the library raise no socket event: announce them ourselves.
    Thread *thread = Thread::Current();
    // mbedtls decrypts whole records: reading 400 bytes of a 1000-byte record leaves 600 here
    // while the socket may be empty. The posted message makes OnMessage raise another read event
    // for them.
    if (mbedtls_ssl_get_bytes_avail(&ssl_) > 0 && thread)
      thread->Post(this, kReadAgainMessageId);
    return result;
  }
  if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
    return 0;
  SetError(result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE
               ? kSocketErrorWouldBlock
               : kSocketErrorConnectionReset);
  return -1;
}

void TlsSocketAdapter::OnMessage(Message *message) {
  // The message may arrive after the connection was closed or failed; the state check drops it
  // then.
  if (message->message_id == kReadAgainMessageId && state_ == TlsState::kOpen)
    SignalReadEvent(this);
}

int TlsSocketAdapter::Close() {
  // The closing alert travels through the socket, so it must go out before the socket is closed.
  // Its result is ignored and does not hold up the close.
  if (state_ == TlsState::kOpen)
    mbedtls_ssl_close_notify(&ssl_);
  state_ = TlsState::kIdle;
  return AsyncSocketAdapter::Close();
}

int TlsSocketAdapter::SendCallback(void *context, const unsigned char *data, size_t length) {
  auto *self = static_cast<TlsSocketAdapter *>(context);
  // `socket_` is called directly, since the adapter's own Send would encrypt again. A partial
  // count is fine: mbedtls offers the rest later.
  const int sent = self->socket_->Send(data, length);
  if (sent >= 0)
    return sent;
  return IsBlocking(self->socket_->GetError()) ? MBEDTLS_ERR_SSL_WANT_WRITE
                                               : MBEDTLS_ERR_NET_SEND_FAILED;
}

int TlsSocketAdapter::RecvCallback(void *context, unsigned char *buffer, size_t length) {
  auto *self = static_cast<TlsSocketAdapter *>(context);
  const int received = self->socket_->Recv(buffer, length);
  // A 0 is passed on too; mbedtls takes it as the end of the stream.
  if (received >= 0)
    return received;
  return IsBlocking(self->socket_->GetError()) ? MBEDTLS_ERR_SSL_WANT_READ
                                               : MBEDTLS_ERR_NET_RECV_FAILED;
}

} // namespace talk_base
