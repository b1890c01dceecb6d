// Warnings: one "cvx: warning: ..." line each, naming a mistake that the run goes on
// with as it would anyway. --quiet asks for none; errors are told whatever it says.
#pragma once
#include <string>

namespace cvx {

void warn(const std::string& text);

}  // namespace cvx
