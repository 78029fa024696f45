#pragma once

class QCommandLineParser;

// The scaling policy of the program's windows. Must run before the application object exists.
void setHighDpiPolicy();

// What a program's options are described with: its description and options besides --help and
// --version.
using DescribeOptions = void (*)(QCommandLineParser& parser);

// The options every windowed program of the package takes, --help and --version, under its
// `description`. Sets the version --version prints: the package's version.
void describeStandardOptions(QCommandLineParser& parser, const char* description);

// The program proper's options: --help and --version, nothing else.
void describeCommandLine(QCommandLineParser& parser);

// When the command line asks only to print something (help or version), prints it from a core
// application and ends the process: that needs no display, so it never builds a window. Returns
// otherwise.
void answerInformationRequest(int argc, char* argv[], DescribeOptions describe);
