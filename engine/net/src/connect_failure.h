#pragma once

#include <curl/curl.h>

namespace engine::net {

/// True for the failures of reaching a server that may pass by themselves: the network, the name,
/// the connection or its secure handshake. Not for a request that curl could not be given.
bool IsConnectFailure(CURLcode result);

}  // namespace engine::net
