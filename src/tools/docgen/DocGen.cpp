// qmr-docgen SOURCE OUTPUT: the reference page of a support library's source, at build time.
#include <iostream>

#include "LibraryReference.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qmr-docgen LIBRARY-SOURCE.lua OUTPUT.html\n";
        return 2;
    }
    return qmr::writeLibraryReference(argv[1], argv[2], std::cerr) ? 0 : 1;
}
