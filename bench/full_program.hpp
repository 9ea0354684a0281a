// A full program in the working model and the image: every selcall menu, and
// channels in every group until the memory line reports the image full. Its
// initial data are a new program's, which the simulated radio's match.
#pragma once

void build_full_program();
