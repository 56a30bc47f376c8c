#include "base/socket_error.h"

#include <netdb.h>

#include <cerrno>

namespace talk_base {

int SocketErrorFromErrno(int errno_value) {
  switch (errno_value) {
  case 0:
    return 0;
  case EINTR:
    return kSocketErrorInterrupted;
  case EACCES:
  case EPERM:
    return kSocketErrorAccess;
  case EFAULT:
    return kSocketErrorFault;
  case EINVAL:
    return kSocketErrorInvalid;
  case EMFILE:
  case ENFILE:
    return kSocketErrorTooManyFiles;
  case EAGAIN:
#if EWOULDBLOCK != EAGAIN
  case EWOULDBLOCK:
#endif
    return kSocketErrorWouldBlock;
  case EINPROGRESS:
    return kSocketErrorInProgress;
  case EALREADY:
    return kSocketErrorAlready;
  case ENOTSOCK:
  case EBADF:
    return kSocketErrorNotSocket;
  case EDESTADDRREQ:
    return kSocketErrorDestinationRequired;
  case EMSGSIZE:
    return kSocketErrorMessageSize;
  case EPROTOTYPE:
    return kSocketErrorProtocolType;
  case ENOPROTOOPT:
    return kSocketErrorNoProtocolOption;
  case EPROTONOSUPPORT:
    return kSocketErrorProtocolNotSupported;
  case ESOCKTNOSUPPORT:
    return kSocketErrorSocketTypeNotSupported;
  case EOPNOTSUPP:
    return kSocketErrorOperationNotSupported;
  case EAFNOSUPPORT:
    return kSocketErrorAddressFamilyNotSupported;
  case EADDRINUSE:
    return kSocketErrorAddressInUse;
  case EADDRNOTAVAIL:
    return kSocketErrorAddressNotAvailable;
  case ENETDOWN:
    return kSocketErrorNetworkDown;
  case ENETUNREACH:
    return kSocketErrorNetworkUnreachable;
  case ENETRESET:
    return kSocketErrorNetworkReset;
  case ECONNABORTED:
    return kSocketErrorConnectionAborted;
  case ECONNRESET:
  case EPIPE:
    return kSocketErrorConnectionReset;
  case ENOBUFS:
  case ENOMEM:
    return kSocketErrorNoBuffers;
  case EISCONN:
    return kSocketErrorAlreadyConnected;
  case ENOTCONN:
    return kSocketErrorNotConnected;
  case ESHUTDOWN:
    return kSocketErrorShutdown;
  case ETIMEDOUT:
    return kSocketErrorTimedOut;
  case ECONNREFUSED:
    return kSocketErrorConnectionRefused;
  case EHOSTDOWN:
    return kSocketErrorHostDown;
  case EHOSTUNREACH:
    return kSocketErrorHostUnreachable;
  default:
    return errno_value;
  }
}

int SocketErrorFromAddrInfo(int eai_value, int errno_value) {
  switch (eai_value) {
  case 0:
    return 0;
  case EAI_NONAME:
    return kSocketErrorHostNotFound;
  case EAI_AGAIN:
    return kSocketErrorTryAgain;
  case EAI_NODATA:
  case EAI_ADDRFAMILY:
    return kSocketErrorNoData;
  case EAI_MEMORY:
    return kSocketErrorNoBuffers;
  case EAI_SYSTEM:
    return errno_value != 0 ? SocketErrorFromErrno(errno_value) : kSocketErrorNoRecovery;
  default:
    return kSocketErrorNoRecovery;
  }
}

bool IsBlockingError(int error) {
  return error == kSocketErrorWouldBlock || error == kSocketErrorInProgress ||
         error == kSocketErrorTryAgainShort;
}

} // namespace talk_base
