// The domain of the addresses and message IDs an archive format writes: a short hash
// of the message-base directory's resolved host path under ".invalid", the same for
// every run on the same base and different between bases.
#pragma once
#include <string>

#include "shell/message_base.h"

namespace cvx {

std::string message_base_domain(const MessageBaseFiles& files);

}  // namespace cvx
