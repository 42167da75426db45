// A child for the pipe tests: answers each line of its standard input on standard output, and
// says on standard error that it started. "exit N" ends it with status N, "hang" makes it wait
// until it is killed; the end of its input ends it with status 0 after "end of input".
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main() {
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
