/*
 * Returns the shared host, allocation, transcript and output settings to one starting state, so
 * that no test inherits another's changes.
 */
#include "support/fresh_pc.h"

#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/output_text.h"
#include "platform/pc.h"

namespace cvx::test {

void FreshPcTest::start_fresh() {
  set_host(nullptr);
  fail_allocation_number(0);
  headless_reset();
  headless_set_transcript_stream(nullptr);
  headless_set_transcript_every_box(false);
  set_output_text(OutputText::cp437);
}

}  // namespace cvx::test
