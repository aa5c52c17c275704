#include "platform/multiplex_call.h"

#include <utility>

namespace vandrel::platform {

MultiplexAnswer multiplex_call(MultiplexHost& host, uint16_t ax, std::string_view ds_si,
                               std::string es_di) {
  host.multiplex_post({{ax, std::string(ds_si), std::move(es_di)}});
  return std::move(host.multiplex_take(1).front());
}

std::vector<MultiplexAnswer> multiplex_gated(MultiplexHost& host, const MultiplexCall& check,
                                             const std::vector<MultiplexCall>& then,
                                             bool (*go_on)(const MultiplexAnswer&)) {
  if (host.multiplex_post({})) {
    // All in one send, their answers taken together (a failure of any
    // leaves them all unchanged); those of the later calls are set aside
    // when the first one refuses them.
    std::vector<MultiplexCall> calls{check};
    calls.insert(calls.end(), then.begin(), then.end());
    size_t count = calls.size();
    host.multiplex_post(std::move(calls));
    std::vector<MultiplexAnswer> answers = host.multiplex_take(count);
    if (!go_on(answers.front())) answers.resize(1);
    return answers;
  }
  host.multiplex_post({check});
  std::vector<MultiplexAnswer> answers = host.multiplex_take(1);
  if (!go_on(answers.front())) return answers;
  host.multiplex_post(then);
  for (MultiplexAnswer& answer : host.multiplex_take(then.size())) answers.push_back(std::move(answer));
  return answers;
}

}  // namespace vandrel::platform
