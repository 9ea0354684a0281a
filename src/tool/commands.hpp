// The commands of qd6tool. Each returns the exit status and
// writes its errors on `err`, one line each.
#pragma once
#include <iosfwd>
#include <string>

#include "tool/cli.hpp"

namespace tool {

// Loads a program file (.ROM or YAML) into memory: EXIT_OK, or EXIT_USAGE
// after saying why it cannot be read (EXIT_PROBLEM for a YAML file with errors).
int load_program(const Options& o, const std::string& path, std::ostream& err);

// Applies the YAML program `text` (read from `path`) to the program in
// memory, as import (with `rules`) and the reading commands do: EXIT_OK, or
// the status after its errors on `err`, one line each.
int apply_yaml_text(const Options& o, const std::string& path, const std::string& text, bool rules, std::ostream& err,
                    bool* model_changed = nullptr);
// One stated setting (`key` as diff --json names it, `text` its value) onto
// the program in memory, checked as import checks a file's value: EXIT_OK
// (the pages' follow-ups said as FILE:LINE: note: lines), or EXIT_PROBLEM
// after each problem as FILE:LINE: KEY: VALUE: what is allowed.
int apply_setting(const std::string& file, int line, const std::string& key, const std::string& text, std::ostream& err);

int run_show(const Options& o, std::ostream& out, std::ostream& err);
int run_export(const Options& o, std::ostream& out, std::ostream& err);
int run_import(const Options& o, std::ostream& out, std::ostream& err);
int run_diff(const Options& o, std::ostream& out, std::ostream& err);
int run_check(const Options& o, std::ostream& out, std::ostream& err);
int run_export_csv(const Options& o, std::ostream& out, std::ostream& err);
int run_import_csv(const Options& o, std::ostream& out, std::ostream& err);

// Runs the command of a parsed command line.
int run_command(const Options& o, std::ostream& out, std::ostream& err);
// qd6tool: parse, choose the command's family (--family, its file, or each
// radio's own data), then run.
int tool_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// Parse, then run in the working model's family as it is (the tests'
// entry: their program has its family already).
int family_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace tool
