// Handlers of the commands that act on the position and the search.
#pragma once

namespace vornaxel {

void set_position(const char* text);

// Tester commands: leaf counts, a board diagram, the static evaluation.
void perft_command(const char* text);
void display_command();

}  // namespace vornaxel
