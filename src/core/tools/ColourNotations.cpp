// A colour written out in the seven notations of the colour picker.
#include "tools/ColourNotations.h"

#include <cstdio>

#include "shared/Colour.h"

namespace qmr {

ColourNotations colourNotations(PickedColour colour) {
    // The top byte is cleared first so that no notation carries it. 0x12FF0000 gives the decimal
    // 16711680.
    colour &= 0xFFFFFF;
    const ColourComponents c = componentsOf(colour);
    char hexBgr[7], hexRgb[7];
    // Each buffer holds six hex digits and the terminator. Every component is at most 255, so it
    // takes exactly two digits.
    std::snprintf(hexBgr, sizeof hexBgr, "%02X%02X%02X", c.blue, c.green, c.red);
    std::snprintf(hexRgb, sizeof hexRgb, "%02X%02X%02X", c.red, c.green, c.blue);
    ColourNotations n;
    n.rgb = std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    n.decimal = std::to_string(colour);
    n.hex = std::string("0x") + hexBgr;
    n.web = std::string("#") + hexRgb;
    n.delphi = std::string("$00") + hexBgr;
    n.argb = "255," + n.rgb;
    // This is the same colour with alpha 255, as a signed decimal number.
    n.argbValue = std::to_string(argb(255, c.red, c.green, c.blue));
    return n;
}

}  // namespace qmr
