// qd6tool's radio commands: READ RADIO and PROGRAM RADIO without the screen,
// with the programmers' frames, retries, checks and messages, on one radio or
// on several at once (one thread per port, each port on its own).
#pragma once
#include <iosfwd>

#include "tool/cli.hpp"

namespace tool {

int run_ports(const Options& o, std::ostream& out, std::ostream& err);
int run_read(const Options& o, std::ostream& out, std::ostream& err);
int run_program(const Options& o, std::ostream& out, std::ostream& err);
int run_verify(const Options& o, std::ostream& out, std::ostream& err);
int run_clone(const Options& o, std::ostream& out, std::ostream& err);
int run_restore(const Options& o, std::ostream& out, std::ostream& err);
int run_history(const Options& o, std::ostream& out, std::ostream& err);
int run_roster_check(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace tool
