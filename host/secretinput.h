#pragma once

#include <QString>

#include <cstdio>

namespace tavro {

// Secrets typed by a person or handed over by a script, never taken from the command line: at a
// terminal they are asked without echo, otherwise the first line of standard input is read.
class SecretInput {
public:
    static bool fromTerminal();
    // Shows prompt on the terminal and reads one line without echo; standard input's first line
    // (no prompt) when that is no terminal.
    static QString ask(const QString &prompt);
    // One line of in without its line end; echo false turns the terminal's echo off meanwhile.
    static QString readLine(std::FILE *in, bool echo);
};

} // namespace tavro
