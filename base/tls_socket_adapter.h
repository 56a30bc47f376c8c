// TLS (mbedtls) over a stream socket: the handshake runs when the connection is up, the peer's
// certificate is verified against a trust store and the expected host name, and reads and
// writes then carry application data. Lives on the thread of the wrapped socket.
#ifndef BASE_TLS_SOCKET_ADAPTER_H_
#define BASE_TLS_SOCKET_ADAPTER_H_

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <string>

#include "base/async_socket_adapter.h"
#include "base/lifetime_token.h"
#include "base/message_handler.h"

namespace talk_base {

class TlsSocketAdapter : public AsyncSocketAdapter, public MessageHandler {
public:
  // The close error of a peer whose certificate chain or name does not verify.
  static constexpr int kErrorUntrustedCertificate = static_cast<int>(0x80090325u);
  // The close error of an expired certificate (the HTTP layer reports it as such).
  static constexpr int kErrorCertificateExpired = static_cast<int>(0x80090328u);

  // `trust_store` is a PEM file or a folder of them.
  TlsSocketAdapter(AsyncSocket *socket, const std::string &host_name, bool ignore_bad_certificate,
                   const std::string &trust_store);
  ~TlsSocketAdapter() override;

  int Connect(const SocketAddress &address) override;
  int Send(const void *data, size_t length) override;
  int Recv(void *buffer, size_t length) override;
  int Close() override;
  ConnState GetState() const override;

  void OnMessage(Message *message) override;

protected:
  void OnConnectEvent(AsyncSocket *socket) override;
  void OnReadEvent(AsyncSocket *socket) override;
  void OnWriteEvent(AsyncSocket *socket) override;

private:
  enum class TlsState { kIdle, kHandshaking, kOpen, kFailed };

  bool Setup();
  void ContinueHandshake();
  void Fail(int error);
  static int SendCallback(void *context, const unsigned char *data, size_t length);
  static int RecvCallback(void *context, unsigned char *buffer, size_t length);

  std::string host_name_;
  bool ignore_bad_certificate_;
  std::string trust_store_;
  TlsState state_;
  bool configured_;
  mbedtls_entropy_context entropy_;
  mbedtls_ctr_drbg_context random_;
  mbedtls_x509_crt trusted_;
  mbedtls_ssl_config config_;
  mbedtls_ssl_context ssl_;
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_TLS_SOCKET_ADAPTER_H_
