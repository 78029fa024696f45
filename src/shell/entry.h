#pragma once

class QCommandLineParser;

// The scaling policy of the program's windows. Must run before the application object exists.
void setHighDpiPolicy();

// The program's options: --help and --version, nothing else. Sets the version it prints.
void describeCommandLine(QCommandLineParser& parser);
// Whether the command line asks only to print something (help or version), which needs no
// display: the caller then parses it on a core application and never builds a window.
bool asksForInformation(int argc, char* argv[]);
