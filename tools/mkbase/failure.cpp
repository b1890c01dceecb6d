/*
 * Ends the program on a fault, naming the description and line last set through fail_at_line when
 * that line is above 0.
 */
#include "failure.h"

#include <cstdio>
#include <cstdlib>

namespace mkbase {
namespace {

const char* description_name = "";
int line_number = 0;

}  // namespace

void fail(const char* what, const std::string& detail) {
  if (line_number > 0)
    std::fprintf(stderr, "mkbase: %s:%d: %s%s\n", description_name, line_number, what, detail.c_str());
  else std::fprintf(stderr, "mkbase: %s%s\n", what, detail.c_str());
  std::exit(1);
}

void fail_at_line(const char* description, int line) {
  // The pointer is kept, not a copy.
  description_name = description;
  line_number = line;
}

}  // namespace mkbase
