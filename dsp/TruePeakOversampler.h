#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** 4x up-sampler of two channels for the true-peak meter. It runs exactly the half-band
    equiripple FIR stages that `juce::dsp::Oversampling<float>` designs for two cascaded 2x stages
    at maximum quality (transition widths 0.05 and 0.10, stop bands -90 and -80 dB), with each
    output summed in the framework's order, so its output equals the framework's up-sampling path
    to the bit. Instead of shifting a delay line for every sample it convolves a linear history
    buffer, four outputs at a time. Only up-sampling exists; the filters keep their state from
    call to call. */
class TruePeakOversampler
{
public:
    static constexpr int numChannels = 2;
    static constexpr int factor = 4;

    /** Designs the filters and sizes every buffer for blocks of up to `maxInputSamples`.
        [message thread: allocates] */
    explicit TruePeakOversampler (int maxInputSamples);

    /** Clears the filter state. */
    void reset() noexcept;

    /** Up-samples n (at most the prepared count) samples of `channel` (0 or 1); returns the
        largest absolute output value and, when `output` is not null, writes the 4n outputs there.
        Each channel keeps its own state. [audio thread] */
    float process (int channel, const float* input, int n, float* output = nullptr) noexcept;

    int getMaxInputSamples() const noexcept { return maxInput; }

private:
    /** One 2x half-band stage: the even taps (the odd ones are zero but for the centre). */
    struct Stage
    {
        std::vector<float> taps; // fir[0], fir[2], ... below the centre
        float centreTap = 0.0f;  // fir[(N - 1) / 2]
        int historyLength = 0;   // M: input samples a full output needs
        int centreOffset = 0;    // index in the window of the sample the centre tap meets

        void design (float transitionWidth, float stopBandDb);
        /** in: M - 1 held samples then n new ones (all already doubled); out: 2n samples. */
        void run (const float* history, int n, float* out) const noexcept;
    };

    struct ChannelState
    {
        std::vector<float> history1, history2, stage1Out, stage2Out;
    };

    Stage stage1, stage2;
    ChannelState channels[numChannels];
    int maxInput;
};
