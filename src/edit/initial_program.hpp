// INITIAL PROGRAM: the factory and dealer data form.
#pragma once

void initial_program();
