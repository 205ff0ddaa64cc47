#ifndef WAYFIX_INTERIM_H
#define WAYFIX_INTERIM_H

// Stand-in until the beacon identifier extraction lands: it knows only id
// mode 2 with no zeroing.

#include <string>


namespace tarvo {


inline std::string InterimBeaconMac(const std::string& text, int mode)
{
    return mode == 2 ? text.substr(0, 12) : std::string();
}

} // namespace tarvo

#endif
