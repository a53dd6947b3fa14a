/*
 * Gives each result code of the layer a fixed English sentence, adding the platform's own limit
 * where the path length is concerned.
 */
#include "platform/dde/results.hpp"

#include <sys/un.h>

namespace zeq::dde {

std::string resultText(int result) {
  // The sentences repeat bounds held elsewhere, such as 32, 255 and 65536, as plain text, so
  // changing one of those constants means changing its sentence here.
  switch (result) {
    case kDone: return "done";
    case kRefused: return "refused by the peer";
    case kBusy: return "the peer is busy";
    case kTimedOut: return "no answer within the time-out";
    case kDisconnected: return "the conversation ended while waiting";
    case kNotConnected: return "no open conversation";
    case kNoServer: return "no server listens on the service";
    case kPeerNotOurs: return "the peer runs as another user";
    case kBadServiceName: return "a service name is 1 to 32 letters, digits, \"_\", \"-\" or \".\"";
    case kFolderRefused: return "the socket folder cannot be made or is not a private folder of this user";
    case kPathTooLong:
      // One byte is taken off for the terminating NUL: a 108-byte sun_path, as on Linux, gives
      // 107.
      return "the socket's path is longer than a Unix socket address holds (" +
             std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes)";
    case kFieldTooLong: return "a field over its bound: a topic or item over 255 bytes, a frame over 65536 bytes";
    case kSocketFailed: return "a socket call failed";
    case kServiceInUse: return "another server holds the service";
    case kNameTaken: return "something that is not a socket of this user holds the service's name";
    case kProtocolError: return "the peer broke the protocol";
    case kNoTransaction: return "no transaction waits for that answer";
    case kNotAdvised: return "no advise loop of that item";
    // A number without a sentence still shows: -99 gives "result -99".
    default: return "result " + std::to_string(result);
  }
}

}  // namespace zeq::dde
