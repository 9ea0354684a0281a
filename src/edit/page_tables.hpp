// The field tables of the first two edit pages, for the pages themselves and
// for tests that check their cursor tables.
#pragma once
#include <span>

#include "edit/page_fields.hpp"

std::span<const page_fields::Field> page1_fields();
std::span<const page_fields::Field> page2_fields();
