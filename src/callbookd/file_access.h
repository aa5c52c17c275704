#pragma once
// A callbook built anew takes the place of the old one with the old one's
// owner and mode, so that a replace made by another user (root, by mistake)
// leaves the service able to read and write it as before.

#include <string>

namespace vandrel::callbook {

/// Gives `path` the owner, group and mode of `model` where the process may
/// (the owner only as root); a failure changes nothing and is not raised.
void copy_owner_and_mode(const std::string& model, const std::string& path);

}  // namespace vandrel::callbook
