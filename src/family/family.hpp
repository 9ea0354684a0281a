// Selects the settings of the model family this build is for.
// Code branches on them with `if constexpr`, never with #ifdef.
#pragma once

#if defined(QD6_FAMILY_A) && defined(QD6_FAMILY_D)
#error "choose one model family"
#elif defined(QD6_FAMILY_A)
#include "family/family_a.hpp"
#elif defined(QD6_FAMILY_D)
#include "family/family_d.hpp"
#else
#error "define QD6_FAMILY_A or QD6_FAMILY_D"
#endif
