#include "platform/linux/multiplex_client.h"

namespace vandrel::platform {

// Until the socket client is written no program answers.
MultiplexAnswer multiplex_client_call(std::string_view, uint16_t ax, std::string_view,
                                      std::string es_di) {
  return MultiplexAnswer{ax, std::move(es_di)};
}

}  // namespace vandrel::platform
