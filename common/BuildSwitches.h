#pragma once

#ifndef HALVERNIX_AUTO_MIXER
#define HALVERNIX_AUTO_MIXER 0
#endif

/** The Auto-Mixer build switch. Off by default: the AUTO-MIXER page is never shown, `autoMix` can
    never turn on, and no gain ever reaches a Relay. The code behind it is compiled either way.
    Configure with -DHALVERNIX_AUTO_MIXER=ON to build it switched on. */
inline constexpr bool autoMixerEnabled = HALVERNIX_AUTO_MIXER != 0;
