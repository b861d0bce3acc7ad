/*
 * Hands the command line over and exits with the returned code.
 */
#include "cmd/root/root.hpp"

int main(int argc, char** argv) { return vl::cmd::root::Execute(argc, argv); }
