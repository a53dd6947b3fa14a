#pragma once
// The results of the DDE layer's operations: 0 done, a negative code otherwise.

#include <string>

namespace zeq::dde {

inline constexpr int kDone = 0;
inline constexpr int kRefused = -1;   // the peer answered refused (a topic it does not serve, a transaction)
inline constexpr int kBusy = -2;      // the peer answered busy
inline constexpr int kTimedOut = -3;  // no answer within the time-out
inline constexpr int kDisconnected =
    -4;  // the conversation ended while waiting (end of file, TERMINATE, a protocol error)
inline constexpr int kNotConnected = -5;    // no open conversation of that id
inline constexpr int kNoServer = -6;        // nothing listens on the service's socket
inline constexpr int kPeerNotOurs = -7;     // the peer runs as another user
inline constexpr int kBadServiceName = -8;  // not 1-32 of letters, digits, "_", "-", "." (nor "." or "..")
inline constexpr int kFolderRefused = -9;   // the socket folder cannot be made, or is not a private folder of ours
inline constexpr int kPathTooLong = -10;    // the socket's path does not fit a Unix socket address
inline constexpr int kFieldTooLong = -11;   // a field over its bound: a topic or item over 255 bytes, a frame
                                            // over 65,536 bytes, advise flags beyond 1 and 2 (nothing sent)
inline constexpr int kSocketFailed = -12;   // socket, connect, bind, listen or send failed
inline constexpr int kServiceInUse = -13;   // listen: a live server holds the service's socket
inline constexpr int kNameTaken = -14;      // listen: something not a socket of ours holds the socket's name
inline constexpr int kProtocolError = -15;  // connect: the handshake was answered with something else
inline constexpr int kNoTransaction = -16;  // server: no transaction of that id waits for that answer
inline constexpr int kNotAdvised = -17;     // server: no advise loop of that item; client: no held data of it

// A sentence for a result ("the socket path ... is too long"), for messages and traces.
std::string resultText(int result);

}  // namespace zeq::dde
