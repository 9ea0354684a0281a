// A test, benchmark or fuzz program built for one family (QD6_FAMILY_A or
// QD6_FAMILY_D): its working model is of that family from the start, as a
// programmer's is once its main has run.
#include "family/this_family.hpp"
#include "image/model.hpp"

namespace {

const bool family_chosen = (set_program_family(family::THIS_FAMILY), true);

}  // namespace
