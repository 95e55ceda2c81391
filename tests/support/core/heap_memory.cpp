// Heap residency helpers for the tests of giving memory back.
#include "tests/support/core/heap_memory.h"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace testsupport {

long heapResidentKib() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    while (std::getline(smaps, line)) {
        // Each mapping has its own Rss: line, so the flag waits for the [heap] header; from "Rss:
        // 132 kB" stol skips the blanks and returns 132.
        if (line.find("[heap]") != std::string::npos) inHeap = true;
        else if (inHeap && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

char* leaveFreedPagesInsideTheHeap(int megabytes) {
    const int count = megabytes * 1024;
    std::vector<char*> blocks(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) {
        blocks[size_t(i)] = static_cast<char*>(std::malloc(1000));
        // Writing to the block makes its pages resident; malloc alone may leave them untouched.
        if (blocks[size_t(i)]) std::memset(blocks[size_t(i)], i & 0xff, 1000);
    }
    // For 1 megabyte, blocks 0 to 1022 go and 1023 stays.
    for (int i = 0; i < count - 1; ++i) std::free(blocks[size_t(i)]);
    return blocks[size_t(count - 1)];
}

}  // namespace testsupport
