#include "platform/multiplex_client.h"

namespace vandrel::platform {

MultiplexClient::MultiplexClient(std::chrono::milliseconds timeout)
    : connection_(host_connection(timeout)) {}

MultiplexClient::~MultiplexClient() = default;

MultiplexAnswer MultiplexClient::call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di) {
  return connection_->call(socket_dir, ax, ds_si, std::move(es_di));
}

std::vector<MultiplexAnswer> MultiplexClient::call_all(std::string_view socket_dir,
                                                       const std::vector<MultiplexCall>& calls) {
  return connection_->call_all(socket_dir, calls);
}

MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout) {
  MultiplexClient client(timeout);
  return client.call(socket_dir, ax, ds_si, std::move(es_di));
}

}  // namespace vandrel::platform
