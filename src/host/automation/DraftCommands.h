// The drafting commands of the host's command line: drawing (PLINE, RECTANG, CIRCLE, ARC, TEXT),
// changing (ERASE, MOVE, COPY, ROTATE, MIRROR, OFFSET, CHPROP, HEIGHT), layers (LAYER), the view
// (ZOOM, PAN) and the drawing aids (OSNAP, ORTHO). Each command that changes the drawing is one
// undo step.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/automation/CommandLine.h"

namespace shado::host {

class HostSession;

// The command of an upper-case name or alias; null when it is none of these.
std::unique_ptr<CommandLine::Command> MakeDraftCommand(HostSession& session, const std::string& name);

// The commands and their aliases, for help texts: {name, "alias, alias"}.
std::vector<std::pair<std::string, std::string>> DraftCommandNames();

}  // namespace shado::host
