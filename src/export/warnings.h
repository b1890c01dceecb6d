// Warnings: one "cvx: warning: ..." line each, naming a mistake that the run goes on
// with as it would anyway. --quiet asks for none; errors are told whatever it says.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace cvx {

void warn(const std::string& text);

// A warning's text from its pieces, appended in one loop: a chain of + makes a
// temporary and its clean-up at every step, which the warnings have many of.
std::string warning_text(std::initializer_list<std::string_view> pieces);

}  // namespace cvx
