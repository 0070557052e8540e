// korvane-fuzz-seeds FOLDER: writes the seed corpus of the fuzz targets into FOLDER.
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "fuzz/seed_corpus.h"
#include "tools/package_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvane-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    for (const korvane::fuzz::Seed& seed : korvane::fuzz::MakeSeeds()) {
        std::string error;
        if (!korvane::tools::WriteBytes(folder + "/" + seed.name, seed.bytes, &error)) {
            std::fprintf(stderr, "korvane-fuzz-seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
