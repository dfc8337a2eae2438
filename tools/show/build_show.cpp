// build_show: writes the sample show into a folder.
//
//   build_show OUTPUT
#include <cstdio>
#include <exception>

#include "tools/show/show_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: build_show OUTPUT\n");
        return 2;
    }
    try {
        BraskShow::ShowOptions options;
        options.output = argv[1];
        BraskShow::BuildShow(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "build_show: %s\n", e.what());
        return 1;
    }
    return 0;
}
