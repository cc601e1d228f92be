/*
 * Hands the arguments, Run and execServe to runCommandLine, whose result becomes the exit status.
 */
#include "app/app.h"
#include "app/command_line.h"
#include "app/serve_program.h"

int main(int argc, char** argv) {
    return telvix::app::runCommandLine(argc, argv, telvix::app::Run, telvix::app::execServe);
}
