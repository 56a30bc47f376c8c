// The socket error numbers of every socket interface of the runtime: the Windows socket numbers,
// which callers and peers compare against. errno is mapped onto them here and nowhere else.
#ifndef BASE_SOCKET_ERROR_H_
#define BASE_SOCKET_ERROR_H_

namespace talk_base {

constexpr int kSocketErrorInterrupted = 10004;
constexpr int kSocketErrorAccess = 10013;
constexpr int kSocketErrorFault = 10014;
constexpr int kSocketErrorInvalid = 10022;
constexpr int kSocketErrorTooManyFiles = 10024;
constexpr int kSocketErrorWouldBlock = 10035;
constexpr int kSocketErrorInProgress = 10036;
constexpr int kSocketErrorAlready = 10037;
constexpr int kSocketErrorNotSocket = 10038;
constexpr int kSocketErrorDestinationRequired = 10039;
constexpr int kSocketErrorMessageSize = 10040;
constexpr int kSocketErrorProtocolType = 10041;
constexpr int kSocketErrorNoProtocolOption = 10042;
constexpr int kSocketErrorProtocolNotSupported = 10043;
constexpr int kSocketErrorSocketTypeNotSupported = 10044;
constexpr int kSocketErrorOperationNotSupported = 10045;
constexpr int kSocketErrorAddressFamilyNotSupported = 10047;
constexpr int kSocketErrorAddressInUse = 10048;
constexpr int kSocketErrorAddressNotAvailable = 10049;
constexpr int kSocketErrorNetworkDown = 10050;
constexpr int kSocketErrorNetworkUnreachable = 10051;
constexpr int kSocketErrorNetworkReset = 10052;
constexpr int kSocketErrorConnectionAborted = 10053;
constexpr int kSocketErrorConnectionReset = 10054;
constexpr int kSocketErrorNoBuffers = 10055;
constexpr int kSocketErrorAlreadyConnected = 10056;
constexpr int kSocketErrorNotConnected = 10057;
constexpr int kSocketErrorShutdown = 10058;
constexpr int kSocketErrorTimedOut = 10060;
constexpr int kSocketErrorConnectionRefused = 10061;
constexpr int kSocketErrorHostDown = 10064;
constexpr int kSocketErrorHostUnreachable = 10065;
constexpr int kSocketErrorHostNotFound = 11001;
constexpr int kSocketErrorTryAgain = 11002;
constexpr int kSocketErrorNoRecovery = 11003;
constexpr int kSocketErrorNoData = 11004;
// "Try again": the third error on which a caller waits for the next event.
constexpr int kSocketErrorTryAgainShort = 11;
// Invalid argument, as the path-MTU estimate reports it.
constexpr int kSocketErrorInvalidArgument = 22;

// The socket error number for an errno value; 0 stays 0 and unknown values pass through.
int SocketErrorFromErrno(int errno_value);

// The socket error number for a getaddrinfo result (EAI_*); `errno_value` serves EAI_SYSTEM.
int SocketErrorFromAddrInfo(int eai_value, int errno_value);

// Would block, in progress or try again: the operation becomes possible with a later event.
bool IsBlockingError(int error);

} // namespace talk_base

#endif // BASE_SOCKET_ERROR_H_
