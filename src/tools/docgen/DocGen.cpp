// qmr-docgen: the program's pages at build time.
//   qmr-docgen LIBRARY-SOURCE.lua OUTPUT.html         the reference page of a support library
//   qmr-docgen guide PAGE.html EXAMPLES-DIR OUTPUT.html  a guide page with its examples filled in
#include <iostream>
#include <string_view>

#include "GuidePage.h"
#include "LibraryReference.h"

int main(int argc, char** argv) {
    if (argc == 5 && std::string_view(argv[1]) == "guide")
        return qmr::writeGuidePage(argv[2], argv[3], argv[4], std::cerr) ? 0 : 1;
    if (argc != 3) {
        std::cerr << "usage: qmr-docgen LIBRARY-SOURCE.lua OUTPUT.html\n"
                     "       qmr-docgen guide PAGE.html EXAMPLES-DIR OUTPUT.html\n";
        return 2;
    }
    return qmr::writeLibraryReference(argv[1], argv[2], std::cerr) ? 0 : 1;
}
