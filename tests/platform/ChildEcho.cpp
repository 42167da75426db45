// A child for the pipe tests: answers each line of its standard input on standard output, and
// says on standard error that it started. "exit N" ends it with status N, "hang" makes it wait
// until it is killed; the end of its input ends it with status 0 after "end of input".
// Started as the program a station runs, it is a program that crashes: "--list" names two
// controllers, a unit at 1-2 finds nobody there (43040, no serial used), and any other unit
// writes one progress event and aborts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::string(argv[1]) == "--list") {
            std::cout << "1-1\t0C31\n1-2\t0C32\n" << std::flush;
            return 0;
        }
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::string(argv[i]) == "--at" && std::string(argv[i + 1]) == "1-2") {
                std::cout << R"({"event":"result","id":43040,"text":"No controller is at the )"
                             R"(location!","passed":false,"outcome":"failed","serial":null,)"
                             R"("location":"1-2","duration_ms":1,"record_id":null})"
                          << std::endl;
                return 32;
            }
        }
        std::cout << R"({"event":"progress","percent":5})" << std::endl;
        std::abort();
    }
    std::cerr << "child started" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.starts_with("exit ")) {
            return std::stoi(line.substr(5));
        }
        if (line == "hang") {
            std::cout << "hanging" << std::endl;
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
        std::cout << "got " << line << std::endl;
    }
    std::cout << "end of input" << std::flush;  // the last line has no line end
    return 0;
}
