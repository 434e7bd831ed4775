/*
 * Passes the command line to bookbuild_main, whose return value becomes the exit status.
 */
#include "tools/bookbuild/bookbuild.h"

int main(int argc, char** argv) { return vornaxel::bookbuild_main(argc, argv); }
