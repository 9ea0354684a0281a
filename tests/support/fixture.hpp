// The screens' tests: every test starts from a new program as the programmer's
// own start-up leaves it (the rest is ModelTest's, support/model_fixture.hpp).
#pragma once
#include "support/model_fixture.hpp"

namespace testing_support {

class ProgramTest : public ModelTest {
protected:
    void start_program() override;
};

}  // namespace testing_support
