// The gang station's two sounds, so the operator need not watch the screen: a short rising
// pair of tones on PASS, a longer low double buzz on FAIL. Made here as WAV files in memory (PCM,
// 16-bit mono), so that no sound file ships and every host plays the same thing.
#pragma once

#include <cstdint>
#include <vector>

namespace trelvik {

enum class GangSound { Pass, Fail };

struct Tone {
    int hertz = 0;  // 0: silence
    int milliseconds = 0;
};

inline constexpr int kSoundSampleRate = 22050;

// The tones of a sound, in order.
std::vector<Tone> TonesOf(GangSound sound);
// A complete WAV file of these tones: RIFF header, "fmt " and "data" chunks.
std::vector<uint8_t> WaveFile(const std::vector<Tone>& tones);

}  // namespace trelvik
