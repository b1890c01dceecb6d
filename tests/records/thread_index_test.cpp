// The ancestors a message names through its previous reply links: the parents that
// are live and readable, no message itself, the lowest number of a loop as its root,
// and at most ten with the root first.
#include "records/thread_index.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "records/records.h"
#include "support/temp_files.h"
#include "support/test_base.h"

namespace cvx {
namespace {

using test::TempDir;

class ThreadIndexTest : public test::FreshBaseTest {
 protected:
  TempDir dir;
  test::TestBase base;

  // Each message's ancestors, the messages asked for in the order given, from an
  // index read afresh.
  std::map<int, std::vector<int>> ancestors_of(const std::vector<int>& numbers) {
    std::unique_ptr<ThreadIndex> index = read_thread_index();
    std::map<int, std::vector<int>> found;
    for (int number : numbers) {
      MsgHeader header;
      EXPECT_EQ(read_header(static_cast<int16_t>(number), &header), 0) << number;
      int16_t ancestors[most_ancestors];
      int count = find_ancestors(index.get(), number, header, ancestors);
      found[number].assign(ancestors, ancestors + count);
    }
    return found;
  }
};

TEST_F(ThreadIndexTest, LoopsAreRootedAtTheirLowestNumberAndStopsEndTheLinks) {
  // number: prev
  const std::map<int, int> links = {
      {7, 7},                                               // answers itself
      {3, 4},      {4, 3},                                  // a loop of two
      {16, 17},    {17, 15}, {15, 16}, {19, 17},            // a loop of three, and a reply into it
      {1, 0},      {2, 1},   {5, 2},                        // a plain thread
      {8, 9},                                               // 9 is in no index entry
      {10, 30000},                                          // nor is 30000
      {21, 22},    {22, 40},                                // 40's header lies past the file's end
      {23, 1},     {24, 23}, {25, 24}, {26, 25}, {27, 26},  // up to eleven ancestors
      {28, 27},    {29, 28}, {30, 29}, {31, 30}, {32, 31}, {33, 32},
  };
  const std::map<int, std::vector<int>> expected = {
      {7, {}},
      {3, {}},
      {4, {3}},
      {15, {}},
      {16, {15, 17}},
      {17, {15}},
      {19, {15, 17}},
      {1, {}},
      {2, {1}},
      {5, {1, 2}},
      {8, {}},
      {10, {}},
      {21, {22}},
      {22, {}},
      {23, {1}},
      {31, {1, 23, 24, 25, 26, 27, 28, 29, 30}},
      {32, {1, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
      {33, {1, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
  };
  for (const auto& [number, prev] : links) {
    test::TestMessage m;
    m.number = number;
    m.prev = static_cast<unsigned>(prev);
    base.add_message(m);
  }
  base.add_index(40, 1);
  base.open(dir);

  std::vector<int> up, down;
  for (const auto& [number, prev] : links) up.push_back(number);
  down.assign(up.rbegin(), up.rend());
  // The same whichever message a walk meets first.
  for (const std::vector<int>& order : {up, down}) {
    std::map<int, std::vector<int>> found = ancestors_of(order);
    for (const auto& [number, ancestors] : expected) EXPECT_EQ(found[number], ancestors) << "message " << number;
  }
}

// Message 11 has ten ancestors and message 12 one more: the root stays first while
// the nearest ancestors fill the rest.
TEST_F(ThreadIndexTest, AChainOfTwelveNamesTheRootAndTheNineNearest) {
  for (int number = 1; number <= 12; ++number) {
    test::TestMessage m;
    m.number = number;
    m.prev = static_cast<unsigned>(number - 1);
    base.add_message(m);
  }
  base.open(dir);
  std::map<int, std::vector<int>> found = ancestors_of({12, 11, 1});
  EXPECT_EQ(found[12], (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(found[11], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(found[1], std::vector<int>{});
}

// A parent's ID is made with its own board, the first index entry's when a number
// has two.
TEST_F(ThreadIndexTest, EachNumberKeepsTheBoardOfItsFirstLiveEntry) {
  test::TestMessage m;
  m.number = 2;
  m.board = 9;
  base.add_message(m);
  m.number = 5;
  m.board = 3;
  base.add_message(m);
  base.add_index(5, 4);
  base.add_index(-1, 6);
  base.open(dir);
  std::unique_ptr<ThreadIndex> index = read_thread_index();
  EXPECT_EQ(thread_board(*index, 2), 9);
  EXPECT_EQ(thread_board(*index, 5), 3);
  EXPECT_TRUE(thread_live(*index, 5));
  EXPECT_FALSE(thread_live(*index, 1));
  EXPECT_FALSE(thread_live(*index, 6));
}

}  // namespace
}  // namespace cvx
