#pragma once

#include <stop_token>

#include "privileged/client.h"
#include "profile/profile.h"

namespace telvix::privileged {

// Whether this process has a controlling terminal, which is where sudo keeps its credentials.
bool hasControllingTerminal();

// profile::Collect, except that in sudo mode without a terminal (started from the desktop, where
// sudo -n can never find credentials) the privileged rows run through the helper after one
// authentication for all of them; the rows run as the user run as usual. A refused or failed
// authentication becomes those rows' text. Blocks for the whole collection; any thread but
// the GUI's.
profile::Report collectProfile(profile::Options options, std::stop_token stop = {},
                               Helper helper = {}, bool inTerminal = hasControllingTerminal());

}  // namespace telvix::privileged
