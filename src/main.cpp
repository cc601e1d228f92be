#include "app/app.h"
#include "app/command_line.h"

int main(int argc, char** argv) {
    return telvix::app::runCommandLine(argc, argv, telvix::app::Run);
}
