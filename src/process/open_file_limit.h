#pragma once

namespace telvix::process {

// The process readers keep a file open per process, where a desktop or a service manager starts
// programs with a soft limit of 1,024 descriptors under a far higher hard one: raises the soft
// limit to the hard one, at most 65,536. For a program that uses no select().
void raiseOpenFileLimit();

}  // namespace telvix::process
