// Picks the host and runs the program. Until the terminal host exists the headless
// host serves every run; its transcript tells the operator every box on stderr.
#include "shell/program.h"

int main(int argc, char** argv) { return cvx::run_program(argc, argv); }
