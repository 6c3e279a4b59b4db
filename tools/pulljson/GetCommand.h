// `pulljson get`: the values at several paths, found in one forward pass.
#pragma once

namespace tool {

// Runs the command on the arguments after its name; returns the exit status.
int getCommand(int argc, char** argv);

}  // namespace tool
