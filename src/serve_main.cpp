/*
 * Hands the program's arguments to serveCommandLine and returns its result as the exit status.
 */
#include "app/serve_command_line.h"

int main(int argc, char** argv) {
    return telvix::app::serveCommandLine(argc, argv);
}
