#pragma once
// The multiplex calls made and waited for at once, over a host's post/take
// pair (`MultiplexHost`): one call alone, and the gated calls of a lookup.
// Both take the answers of the calls they post, so they are made while no
// call posted before them waits to be taken.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::platform {

/// One call, waited for: AX and the ES:DI buffer as the program left them,
/// unchanged when no program answered.
MultiplexAnswer multiplex_call(MultiplexHost& host, uint16_t ax, std::string_view ds_si,
                               std::string es_di);

/// Makes the call `check` and, when `go_on` accepts its answer, the calls
/// of `then`; the answers in the same order, only that of `check` when
/// `go_on` refuses it. All go to the program of `check`'s multiplex number.
/// On a host that sends calls ahead they go out together, for one round
/// trip in place of several, and the later answers are set aside when
/// `go_on` refuses the first; elsewhere the later calls are made only when
/// `go_on` accepts it.
std::vector<MultiplexAnswer> multiplex_gated(MultiplexHost& host, const MultiplexCall& check,
                                             const std::vector<MultiplexCall>& then,
                                             bool (*go_on)(const MultiplexAnswer&));

}  // namespace vandrel::platform
