/*
 * Holds a borrowed pointer to the host in use; nothing here deletes it.
 */
#include "platform/host.h"

#include "platform/headless_host.h"

namespace cvx {
namespace {
Host* installed_host = nullptr;
}

Host& host() { return installed_host ? *installed_host : headless_host(); }
void set_host(Host* new_host) { installed_host = new_host; }

}  // namespace cvx
