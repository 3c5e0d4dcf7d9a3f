// A stand-in for a program of the suite in the process routines' tests: the test runs copies of it under
// names of its own choosing. It answers each line read from standard input: "first" with "yes" or "no"
// after IsFirstInstance, "ignore-term" with "ok" once SIGTERM no longer ends it. It ends when its input
// closes.

#include "session/Processes.h"

#include <csignal>
#include <iostream>
#include <string>

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "first") {
            std::cout << (session::IsFirstInstance() ? "yes" : "no") << std::endl;
        } else if (line == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
            std::cout << "ok" << std::endl;
        }
    }
    return 0;
}
