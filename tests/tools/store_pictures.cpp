// Stores pictures drawn anew over the stored ones, each only where its pixels
// differ from the stored picture's (or there is none): a picture whose pixels
// stay keeps its bytes, however another encoder wrote them.
//
//   avstack-store-pictures FRESH STORED [FRESH STORED]...
//
// Prints a line for each picture it stores; exits 0, or 2 on bad arguments
// or a picture it cannot read or write.
#include <filesystem>
#include <iostream>

#include "bench/drawing/picture_difference.h"
#include "bench/drawing/png_writer.h"

int main(int argc, char **argv)
{
    using namespace bench::drawing;
    if (argc < 3 || argc % 2 != 1) {
        std::cerr << "usage: avstack-store-pictures FRESH STORED [FRESH STORED]...\n";
        return 2;
    }
    try {
        for (int i = 1; i < argc; i += 2) {
            std::filesystem::path fresh = argv[i], stored = argv[i + 1];
            if (std::filesystem::exists(stored)) {
                Surface a = ReadPngFile(stored), b = ReadPngFile(fresh);
                ImageComparison comparison = CompareImages(*a, *b, 0);
                if (comparison.same_size && comparison.differing == 0)
                    continue;
            }
            std::filesystem::copy_file(fresh, stored, std::filesystem::copy_options::overwrite_existing);
            std::cout << "stored " << stored.string() << "\n";
        }
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "avstack-store-pictures: " << error.what() << "\n";
        return 2;
    }
}
