/*
 * Passes the command line to RunApplication and returns its exit status.
 */
#include "app/Application.h"

int main(int argc, char** argv) { return corvane::RunApplication(argc, argv); }
