/*
 * Builds the list of subcommands, declares each one on a CLI11 parser and runs the single
 * subcommand the command line named. Help and version requests leave through CLI11's own exit
 * codes. Parse errors and UsageError become kExitUsage, and any other std::exception becomes
 * kExitError, with its message on err.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/cli/CliContext.h"
#include "base/Version.h"

namespace shado::cli {

// Only info and copy are always listed; the rest exist only when SHADO_CLI_FORM_COMMANDS is
// defined. The list order is the order of the subcommands in --help and the order run() tests
// them.
std::vector<std::unique_ptr<Command>> allCommands() {
  std::vector<std::unique_ptr<Command>> list;
  list.push_back(makeInfoCommand());
  list.push_back(makeCopyCommand());
#ifdef SHADO_CLI_FORM_COMMANDS
  list.push_back(makeHourlyCommand());
  list.push_back(makeSunCommand());
  list.push_back(makeSkyCommand());
  // The wall drawing.
  list.push_back(makeWallCommand());
  list.push_back(makePointsCommand());
  list.push_back(makeEqualTimeCommand());
  list.push_back(makeBoundaryCommand());
  // Scripts through the drawing host.
  list.push_back(makeDrawCommand());
  list.push_back(makeLinesCommand());
  // The sky maps.
  list.push_back(makeSkyMapCommand());
  // The regulation check.
  list.push_back(makeKiseiCommand());
  // The sky-factor check of the slope limits.
  list.push_back(makeSkyCheckCommand());
  // The application sheet (PDF).
  list.push_back(makeSheetCommand());
#endif
  return list;
}

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app("Shado: shadow diagrams and sky factors for building drawings (DXF)", "shado-cli");
  app.set_version_flag("--version", std::string("shado-cli ") + base::ProgramVersionText());
  // With 1, CLI11 requires exactly one subcommand, so at most one entry of subs can report
  // parsed().
  app.require_subcommand(1);
  app.fallthrough(false);
  Context ctx(out, err);
  auto commands = allCommands();
  std::vector<std::pair<CLI::App*, Command*>> subs;
  // subs holds raw Command pointers into commands, so commands must stay alive until the run below
  // returns.
  for (auto& c : commands) subs.emplace_back(c->declare(app, ctx), c.get());

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    // CLI11 prints the parse error, but its own code is replaced by kExitUsage.
    app.exit(e, out, err);
    return kExitUsage;
  }

  try {
    for (auto& [sub, cmd] : subs)
      if (sub->parsed()) return cmd->run(ctx);
    // Reached only if no declared subcommand reports being parsed.
    err << "shado-cli: no command given (see --help)\n";
    return kExitUsage;
  } catch (const UsageError& e) {
    err << "shado-cli: " << e.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    err << "shado-cli: error: " << e.what() << "\n";
    return kExitError;
  }
}

}  // namespace shado::cli
