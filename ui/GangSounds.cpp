/*
 * Turns a sound into tones and the tones into the bytes of a playable WAV file. TonesOf gives the
 * sequence; WaveFile computes the samples first, since the header states the data size ahead of
 * the data, then writes header and samples through the Append helpers. Nothing is kept between
 * calls.
 */
#include "ui/GangSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelvik {

namespace {

void Append32(std::vector<uint8_t>& out, uint32_t value) {
    // Low byte first, as WAV wants on any host: 22050 (0x5622) becomes 22 56 00 00.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
void Append16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void AppendTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

// Loud enough over a bench's noise, short of clipping; the ends fade over 5 ms so that a tone
// starts and stops without a click.
constexpr double kAmplitude = 0.6 * 32767;
constexpr int kFadeSamples = kSoundSampleRate / 200;

}  // namespace

std::vector<Tone> TonesOf(GangSound sound) {
    switch (sound) {
        case GangSound::Pass:
            return {{880, 90}, {1320, 140}};
        case GangSound::Fail:
            return {{220, 260}, {0, 90}, {220, 260}};
    }
    return {};
}

std::vector<uint8_t> WaveFile(const std::vector<Tone>& tones) {
    std::vector<int16_t> samples;
    for (const Tone& tone : tones) {
        // Rounded down to whole samples: 90 ms gives 22050 * 90 / 1000 = 1984.
        const int count = kSoundSampleRate * tone.milliseconds / 1000;
        for (int i = 0; i < count; ++i) {
            double value = 0;
            if (tone.hertz > 0) {
                // Rises over the first 110 samples and falls to 0 over the last 110, so
                // neighbouring tones join at silence although each restarts its phase.
                const double fade =
                    std::min({1.0, double(i) / kFadeSamples, double(count - 1 - i) / kFadeSamples});
                value = kAmplitude * fade *
                        std::sin(2 * std::numbers::pi * tone.hertz * i / kSoundSampleRate);
            }
            samples.push_back(static_cast<int16_t>(std::lround(value)));
        }
    }
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> file;
    AppendTag(file, "RIFF");
    // The size leaves out the tag and itself: 44 header bytes less 8, plus the samples.
    Append32(file, 36 + dataBytes);
    AppendTag(file, "WAVE");
    AppendTag(file, "fmt ");
    Append32(file, 16);
    Append16(file, 1);  // PCM
    Append16(file, 1);  // mono
    Append32(file, kSoundSampleRate);
    Append32(file, kSoundSampleRate * 2);  // bytes a second
    Append16(file, 2);                     // bytes a sample
    Append16(file, 16);                    // bits a sample
    AppendTag(file, "data");
    Append32(file, dataBytes);
    for (int16_t sample : samples) {
        Append16(file, static_cast<uint16_t>(sample));
    }
    return file;
}

}  // namespace trelvik
