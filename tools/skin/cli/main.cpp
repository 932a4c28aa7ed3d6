/*
 * Dispatches the skin command line. Each command's static registrar adds it to a registry kept
 * sorted by name before main runs. run looks the first argument up there, answers help requests,
 * and calls the command with the remaining arguments. Exceptions that escape a command are printed
 * under its name, escaped line by line. InputError gives exit code 1; FormatError and any other
 * std::exception give 2.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "skin/io.h"

namespace skin::cli {

namespace {
// A function-local static is built on first use, so registrars running in other files' static
// initialisers can reach it in any order.
std::vector<Command>& registry() {
  static std::vector<Command> r;
  return r;
}

void printOverview(std::FILE* to) {
  std::fprintf(to,
               "usage: skin COMMAND [ARGS...]\n\n"
               "Builds, inspects, verifies and serves the console's skin module.\n\n"
               "commands:\n");
  for (const Command& c : registry()) std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
  std::fprintf(to, "\nskin COMMAND --help tells more.\n");
}
}  // namespace

CommandRegistrar::CommandRegistrar(const Command& c) {
  auto& r = registry();
  r.push_back(c);
  // Sorting after each insertion lists the commands alphabetically whatever order the files
  // registered in.
  std::sort(r.begin(), r.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
}

bool wantsHelp(const Command& c, const Args& args) {
  for (const auto& a : args) {
    // Arguments after "--" are not searched, so "--help" there stays an ordinary argument.
    if (a == "--") break;
    if (a == "-h" || a == "--help") {
      std::printf("usage: skin %s %s\n\n%s\n", c.name, c.usage, c.summary);
      if (*c.help) std::printf("\n%s\n", c.help);
      return true;
    }
  }
  return false;
}

int usageError(const Command& c, const std::string& message) {
  std::fprintf(stderr, "skin %s: %s\nusage: skin %s %s\n", c.name, escapeText(message).c_str(),
               c.name, c.usage);
  return 2;
}

int moduleArgs(const Command& c, const Args& args, std::string& module,
               std::initializer_list<Flag> flags) {
  for (const std::string& a : args) {
    const Flag* flag = nullptr;
    // If several flags match the argument, the last one in the list is set; a flag given twice is
    // just set again.
    for (const Flag& f : flags)
      if (a == f.first) flag = &f;
    if (flag) {
      *flag->second = true;
    } else if (!a.empty() && a[0] == '-') {
      // Any other argument starting with '-', including a lone "-", is an error.
      return usageError(c, "unknown option " + a);
    } else if (module.empty()) {
      module = a;
    } else {
      return usageError(c, "one module only");
    }
  }
  if (module.empty()) return usageError(c, "no module given");
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) {
    // With no command, the overview goes to stderr and the exit code is 2.
    printOverview(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    printOverview(stdout);
    return 0;
  }
  auto& r = registry();
  auto it = std::find_if(r.begin(), r.end(), [&](const Command& c) { return name == c.name; });
  if (it == r.end()) {
    // The name comes from the user, so it is shown through displayText with a limit of 60.
    std::fprintf(stderr, "skin: unknown command '%s'\n", displayText(name, 60).c_str());
    printOverview(stderr);
    return 2;
  }
  Args args(argv + 2, argv + argc);
  if (wantsHelp(*it, args)) return 0;
  // Messages may quote names read from a module or given by the user: they
  // are escaped before they reach the terminal, line by line, so that a
  // message of several lines (staging lists its problems one a line) keeps
  // its line breaks.
  auto report = [&](const char* what) {
    std::string line = "skin " + std::string(it->name) + ": ";
    for (std::string_view rest = what;;) {
      const auto nl = rest.find('\n');
      line += escapeText(rest.substr(0, nl));
      line += '\n';
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    // stdout is flushed first so anything the command printed comes before the error.
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
  };
  // The specific handlers come first; otherwise std::exception would catch any error type derived
  // from it.
  try {
    return it->run(args);
  } catch (const FormatError& e) {
    report(e.what());
    return 2;
  } catch (const InputError& e) {
    report(e.what());
    return 1;
  } catch (const std::exception& e) {
    report(e.what());
    return 2;
  }
}

}  // namespace skin::cli

int main(int argc, char** argv) {
  return skin::cli::run(argc, argv);
}
