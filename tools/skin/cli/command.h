// The command-line front: one function per command, each in its own file,
// registering itself with SKIN_COMMAND. A command gets its arguments
// (without the program and command names) and returns the exit code:
// 0 success, 1 a finding or bad input, 2 a malformed file or wrong usage.
// InputError and FormatError thrown by a command are reported by main.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skin::cli {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args&);

struct Command {
  const char* name;
  const char* usage;    // "MODULE NAME [--from REFERRER]"
  const char* summary;  // one line
  const char* help;     // the rest of --help, may be ""
  CommandFn run;
};

struct CommandRegistrar {
  explicit CommandRegistrar(const Command& c);
};

// True when `args` asks for help; prints the command's help to stdout.
bool wantsHelp(const Command& c, const Args& args);
// Prints "skin NAME: message" and the usage line to stderr; returns 2.
int usageError(const Command& c, const std::string& message);

using Flag = std::pair<std::string_view, bool*>;
// Reads "MODULE [--flag]...": one module path and any of the named switches.
// Returns 0, or usageError's 2 after reporting what is wrong.
int moduleArgs(const Command& c, const Args& args, std::string& module,
               std::initializer_list<Flag> flags = {});

}  // namespace skin::cli

#define SKIN_COMMAND(ident, usage, summary, help)                                        \
  static int skin_cmd_##ident(const ::skin::cli::Args& args);                            \
  static const ::skin::cli::Command skin_cmd_def_##ident{#ident, usage, summary, help,   \
                                                         &skin_cmd_##ident};             \
  static const ::skin::cli::CommandRegistrar skin_cmd_reg_##ident(skin_cmd_def_##ident); \
  static int skin_cmd_##ident(const ::skin::cli::Args& args)
