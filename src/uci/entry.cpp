#include "uci/console.h"
#include "uci/main.h"

int main() {
    vornaxel::console_init();
    vornaxel::engine_init();
    vornaxel::command_loop();
}
