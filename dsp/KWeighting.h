#pragma once

/** One biquad section normalised to a leading denominator coefficient of 1:
    y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2]. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The BS.1770 K-weighting pre-filter: a high shelf (the head's acoustic effect) followed by a
    high-pass (the revised low-frequency B-curve), run in this order. */
struct KWeightingCoefficients
{
    BiquadCoefficients shelf;
    BiquadCoefficients highPass;
};

/** Designs the K-weighting pre-filter for `sampleRate` (Hz, > 0) by the bilinear transform of its
    analogue prototype, in double precision, so every rate gets the filter the 48 kHz table in
    BS.1770 describes. The analyser runs it in double precision and the Relay in single precision;
    both share this design. Pure function, any thread. */
KWeightingCoefficients designKWeightingCoefficients (double sampleRate) noexcept;

/** One K-weighting biquad in single precision, transposed direct form II (the recursion of
    juce::dsp::IIR::Filter). A plain record, so the Relay can run the four filters of both
    channels in one loop and let their recursions overlap. [audio thread] */
struct KWeightingBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // a0 = 1
    float s1 = 0.0f, s2 = 0.0f;

    /** The design `c`, rounded to single precision; the state is left as it is. */
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = (float) c.b0;
        b1 = (float) c.b1;
        b2 = (float) c.b2;
        a1 = (float) c.a1;
        a2 = (float) c.a2;
    }

    float processSample (float x) noexcept
    {
        const float y = x * b0 + s1;
        s1 = x * b1 - y * a1 + s2;
        s2 = x * b2 - y * a2;
        return y;
    }
    void reset() noexcept { s1 = s2 = 0.0f; }
};

/** Both K-weighting stages of both channels at once: per channel the same single-precision
    operations in the same order as `KWeightingBiquad::processSample` (shelf, then high-pass), so
    the bits are the same. Where the compiler has vector types (GCC, Clang) the two channels share
    the lanes of one vector (left, right, two idle lanes): half the instructions, and the
    coefficients stay in registers. Elsewhere it runs the four records one after the other.
    Built from the records on entry to a block and handed back with `storeStates`. [audio thread] */
class StereoKWeighting
{
public:
    StereoKWeighting (const KWeightingBiquad& shelfLeft, const KWeightingBiquad& shelfRight,
        const KWeightingBiquad& highPassLeft, const KWeightingBiquad& highPassRight) noexcept
        : shelf (shelfLeft, shelfRight), highPass (highPassLeft, highPassRight)
    {
    }

    /** Filters one sample of each channel and returns the sum of the squares of the outputs. */
    float energyOf (float left, float right) noexcept
    {
#if defined(__GNUC__)
        const Lanes y = highPass.process (shelf.process (Lanes { left, right, 0.0f, 0.0f }));
        const Lanes squares = y * y;
        return squares[0] + squares[1];
#else
        const float yL = highPass.left.processSample (shelf.left.processSample (left));
        const float yR = highPass.right.processSample (shelf.right.processSample (right));
        return yL * yL + yR * yR;
#endif
    }

    /** Hands the filter states back to the four records. */
    void storeStates (KWeightingBiquad& shelfLeft, KWeightingBiquad& shelfRight,
        KWeightingBiquad& highPassLeft, KWeightingBiquad& highPassRight) const noexcept
    {
        shelf.storeStates (shelfLeft, shelfRight);
        highPass.storeStates (highPassLeft, highPassRight);
    }

private:
#if defined(__GNUC__)
    using Lanes = float __attribute__ ((vector_size (16)));

    struct Stage
    {
        Lanes b0, b1, b2, a1, a2, s1, s2;

        Stage (const KWeightingBiquad& l, const KWeightingBiquad& r) noexcept
            : b0 { l.b0, r.b0, 0.0f, 0.0f }
            , b1 { l.b1, r.b1, 0.0f, 0.0f }
            , b2 { l.b2, r.b2, 0.0f, 0.0f }
            , a1 { l.a1, r.a1, 0.0f, 0.0f }
            , a2 { l.a2, r.a2, 0.0f, 0.0f }
            , s1 { l.s1, r.s1, 0.0f, 0.0f }
            , s2 { l.s2, r.s2, 0.0f, 0.0f }
        {
        }

        Lanes process (Lanes x) noexcept
        {
            const Lanes y = x * b0 + s1;
            s1 = x * b1 - y * a1 + s2;
            s2 = x * b2 - y * a2;
            return y;
        }

        void storeStates (KWeightingBiquad& l, KWeightingBiquad& r) const noexcept
        {
            l.s1 = s1[0];
            l.s2 = s2[0];
            r.s1 = s1[1];
            r.s2 = s2[1];
        }
    };
#else
    struct Stage
    {
        KWeightingBiquad left, right;

        Stage (const KWeightingBiquad& l, const KWeightingBiquad& r) noexcept : left (l), right (r) { }

        void storeStates (KWeightingBiquad& l, KWeightingBiquad& r) const noexcept
        {
            l.s1 = left.s1;
            l.s2 = left.s2;
            r.s1 = right.s1;
            r.s2 = right.s2;
        }
    };
#endif
    Stage shelf, highPass;
};
