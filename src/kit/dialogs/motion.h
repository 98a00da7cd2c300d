// The program's own switch for animations. The platforms do not all report the user's
// "reduce motion" choice, so overlays ask this instead; with animations off they appear
// and leave at once.
#pragma once

namespace kit {

class Motion {
public:
    static bool animationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // 0 when animations are off.
    static int duration(int milliseconds) { return animationsEnabled() ? milliseconds : 0; }
};

} // namespace kit
