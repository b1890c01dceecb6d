/*
 * One callback slot, where a newer drawing replaces an undone one.
 */
#include "platform/deferred_drawing.h"

namespace cvx {
namespace {

void (*pending)() = nullptr;

}  // namespace

void defer_drawing(void (*draw)()) { pending = draw; }

void draw_deferred() {
  if (!pending) return;
  void (*draw)() = pending;
  // Cleared before the call, so a drawing deferred inside draw() survives.
  pending = nullptr;
  draw();
}

}  // namespace cvx
