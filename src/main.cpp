#include "app/app.h"

int main(int argc, char** argv) {
    return telvix::app::Run(argc, argv);
}
