// Compares two folders of PNG pictures: the same file names in both, and
// each pair within a tolerance per channel on all but a share of its pixels.
// The Windows bench's pictures are held so against the Linux bench's.
//
//   avstack-compare-pictures TOLERANCE OUTLIER_SHARE EXPECTED_DIR ACTUAL_DIR
//
// Prints a line for each picture; exits 0 when all pass, 1 otherwise, 2 on
// bad arguments. A failing pair's difference image is written beside the
// actual picture as NAME.difference.png.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "bench/drawing/picture_difference.h"
#include "bench/drawing/png_writer.h"

namespace {

std::set<std::string> Pictures(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && name.find(".difference.") == std::string::npos)
            names.insert(name);
    }
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace bench::drawing;
    if (argc != 5) {
        std::cerr << "usage: avstack-compare-pictures TOLERANCE OUTLIER_SHARE EXPECTED_DIR ACTUAL_DIR\n";
        return 2;
    }
    int tolerance = std::atoi(argv[1]);
    double share = std::atof(argv[2]);
    std::filesystem::path expected_dir = argv[3], actual_dir = argv[4];
    try {
        std::set<std::string> expected = Pictures(expected_dir), actual = Pictures(actual_dir);
        bool passed = !expected.empty();
        for (const std::string &name : expected)
            if (!actual.contains(name)) {
                std::cout << name << ": missing from " << actual_dir.string() << "\n";
                passed = false;
            }
        for (const std::string &name : actual)
            if (!expected.contains(name)) {
                std::cout << name << ": not among the expected pictures in " << expected_dir.string() << "\n";
                passed = false;
            }
        for (const std::string &name : expected) {
            if (!actual.contains(name))
                continue;
            Surface a = ReadPngFile(expected_dir / name), b = ReadPngFile(actual_dir / name);
            ImageComparison comparison = CompareImages(*a, *b, tolerance);
            std::size_t allowed = static_cast<std::size_t>(share * double(a->pixels.size()));
            bool fine = comparison.same_size && comparison.differing <= allowed;
            std::cout << name << ": " << comparison.differing << " of " << a->pixels.size()
                      << " pixels beyond " << tolerance << " (at most " << allowed << "), largest difference "
                      << comparison.largest << (comparison.same_size ? "" : ", sizes differ")
                      << (fine ? "" : ": FAILED") << "\n";
            if (!fine) {
                std::filesystem::path difference = actual_dir / (name.substr(0, name.size() - 4) + ".difference.png");
                WritePng(*comparison.difference, difference);
                std::cout << "  difference image: " << difference.string() << "\n";
                passed = false;
            }
        }
        std::cout << (passed ? "all pictures match\n" : "pictures differ\n");
        return passed ? 0 : 1;
    } catch (const std::exception &error) {
        std::cerr << "avstack-compare-pictures: " << error.what() << "\n";
        return 2;
    }
}
