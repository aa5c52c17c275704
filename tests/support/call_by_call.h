#pragma once
// The multiplex call of a stand-in host whose program answers each posted
// call when it is taken, one after the other, as a host that cannot send
// calls ahead makes them. The stand-in says how its program answers a call
// (`answer`); `posts_ahead` is what its posts tell the caller.

#include <deque>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace vandrel::testing {

template <class Host>
class CallByCall : public Host {
 public:
  bool multiplex_post(std::vector<platform::MultiplexCall> calls) override {
    for (platform::MultiplexCall& call : calls) posted_.push_back(std::move(call));
    return posts_ahead;
  }
  std::vector<platform::MultiplexAnswer> multiplex_take(size_t count) override {
    std::vector<platform::MultiplexAnswer> answers;
    for (; count > 0 && !posted_.empty(); --count) {
      platform::MultiplexCall call = std::move(posted_.front());
      posted_.pop_front();
      answers.push_back(answer(std::move(call)));
    }
    return answers;
  }
  bool multiplex_silent() override { return false; }  // its calls cannot stall
  /// Calls posted and not yet taken.
  size_t waiting() const { return posted_.size(); }

  bool posts_ahead = false;

 protected:
  virtual platform::MultiplexAnswer answer(platform::MultiplexCall call) = 0;

 private:
  std::deque<platform::MultiplexCall> posted_;
};

}  // namespace vandrel::testing
