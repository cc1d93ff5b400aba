// SPDX-License-Identifier: GPL-2.0-or-later
// Keys of one's own in the PC's keyboard: a bound key types the game's own steering key,
// with the modifiers as that key would; the own key moved away types nothing in a match
// and itself elsewhere.
#include "pc/key_bindings.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/input_hint.h"
#include "pc/key_buffer.h"
#include "pc/pc_keys.h"

namespace {

using namespace pc::detail;

// Sends the list through a fresh key_buffer and drains it byte by byte, so the tests compare what
// a reader of the keyboard would get. An extended key comes out as two bytes, 0 and then its scan
// code; an empty list gives an empty vector.
std::vector<int> bytes_of(const key_list& keys) {
  key_buffer b;
  key_push_all(b, keys);
  std::vector<int> out;
  while (key_waiting(b)) out.push_back(key_pop_byte(b));
  return out;
}

// Relies on the letters' usages lying in alphabetical order without gaps: 'w' is usage::a + 22.
// Only lower-case letters may be passed.
constexpr int letter(char c) { return usage::a + (c - 'a'); }

class KeyBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only three steering keys are given a place here; the others stay at the table's defaults,
    // which is why the up arrow still types 0, 72 in the cases below.
    pc::key_binding_table t;
    t.place[static_cast<int>(pc::steering_key::green_up)] = letter('w');
    t.place[static_cast<int>(pc::steering_key::green_down)] = letter('s');
    t.place[static_cast<int>(pc::steering_key::blue_left)] = letter('j');
    pc::bind_keys(t);
  }
  void TearDown() override {
    // The bindings and the hint live outside the fixture object, so without this they would carry
    // over into whichever test runs next.
    pc::bind_keys({});
    pc::hint_input(pc::input_for::elsewhere);
  }
};

TEST_F(KeyBindings, ABoundKeyTypesTheGamesOwnKeyAndTheOwnKeyMovesAway) {
  struct bound_case {
    const char* what;
    pc::input_for where;
    int place;
    // 0 for keys that carry no character, such as the arrows and Escape.
    char32_t label;
    unsigned mods;
    std::vector<int> bytes;
  };
  const bound_case cases[] = {
      {"W steers green up", pc::input_for::match, letter('w'), U'w', 0, {'q'}},
      {"Shift+W too, as Shift+Q", pc::input_for::match, letter('w'), U'w', mod_shift, {'Q'}},
      {"Ctrl+W is Ctrl+Q's code", pc::input_for::match, letter('w'), U'w', mod_ctrl, {17}},
      {"AZERTY: the key labelled W (place of a US Z)", pc::input_for::match, letter('z'), U'w', 0, {'q'}},
      {"J steers blue left", pc::input_for::match, letter('j'), U'j', 0, {0, 75}},
      {"Q moved away: nothing in a match", pc::input_for::match, letter('q'), U'q', 0, {}},
      {"A moved away: nothing in a match", pc::input_for::match, letter('a'), U'a', 0, {}},
      {"the left arrow moved away", pc::input_for::match, usage::left, 0, 0, {}},
      {"A at the question is still a", pc::input_for::question, letter('a'), U'a', 0, {'a'}},
      {"W in the menu is green's up", pc::input_for::menu, letter('w'), U'w', 0, {'q'}},
      {"keys not bound keep their own", pc::input_for::match, letter('x'), U'x', 0, {'x'}},
      {"the up arrow is not bound", pc::input_for::match, usage::up, 0, 0, {0, 72}},
      {"Escape", pc::input_for::match, usage::escape, 0, 0, {27}},
  };
  for (const auto& c : cases) {
    // Must come before labelled_key, whose result depends on the hint: the same A key types
    // nothing in a match and 'a' at the question.
    pc::hint_input(c.where);
    EXPECT_EQ(bytes_of(labelled_key(c.place, c.label, c.mods)), c.bytes) << c.what;
  }
}

TEST_F(KeyBindings, NoBindingsNoChange) {
  // Replaces the table that SetUp bound, so Q, W and the left arrow type their own bytes again.
  pc::bind_keys({});
  pc::hint_input(pc::input_for::match);
  EXPECT_EQ(bytes_of(labelled_key(letter('q'), U'q', 0)), std::vector<int>{'q'});
  EXPECT_EQ(bytes_of(labelled_key(letter('w'), U'w', 0)), std::vector<int>{'w'});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(bytes_of(labelled_key(usage::left, 0, 0)), (std::vector<int>{0, 75}));
}

}  // namespace
