/*
 * Starts each test through the application's own start_new_program instead of ModelTest's plain
 * reset.
 */
#include "support/fixture.hpp"

#include "app/main_menu.hpp"

namespace testing_support {

void ProgramTest::start_program() { start_new_program(); }

}  // namespace testing_support
