// The colours of the stations' state panels, one per tone, so that PASS, FAIL and a unit at work
// look the same in the single station and in every slot of the gang station.
#pragma once

#include <wx/colour.h>

#include "ui/StationModel.h"

namespace trelvik {

inline wxColour PanelToneColour(PanelTone tone) {
    switch (tone) {
        case PanelTone::Pass:
            return {0x2E, 0x9E, 0x44};
        case PanelTone::Fail:
            return {0xD0, 0x2B, 0x2B};
        case PanelTone::Busy:
            return {0xF2, 0xC2, 0x3A};
        case PanelTone::Warning:
            return {0xF5, 0x9B, 0x42};
        case PanelTone::Neutral:
            break;
    }
    return {0xE4, 0xE4, 0xE4};
}

}  // namespace trelvik
