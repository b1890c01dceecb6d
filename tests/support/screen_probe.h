// Looking at the headless screen from a test.
#pragma once
#include <cstdint>
#include <string>

namespace cvx::test {

uint8_t char_at(int column, int row);
uint8_t attr_at(int column, int row);
// The characters of a row from column `from`, `count` cells long.
std::string row_text(int row, int from = 1, int count = -1);
// Every byte of the displayed page, for comparing whole screens.
std::string screen_bytes();

}  // namespace cvx::test
