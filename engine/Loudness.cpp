/*
 * Turns audio into momentary, short-term and integrated loudness and a loudness range. Each sample
 * runs through two K-weighting filters, and its squared output gathers in a block. A full block
 * joins the recent ones, from which the two sliding values come; these feed two histograms, from
 * which the long-term figures are recomputed. The histograms keep memory fixed however long the
 * programme runs. Filters and block length must be set for the sample rate before measuring, and
 * results leave through atomics that the editor polls.
 */
#include "engine/PluginProcessor.h"

#include "dsp/KWeighting.h"

#include <cmath>
#include <limits>

namespace
{
// Marks the absence of a measurement. It lies well below the -70 LUFS gate, so it can never enter
// a histogram.
constexpr float noLoudness = -120.0f;
constexpr float absoluteGateLufs = -70.0f;
// Keeps the logarithm away from zero. A sum this small spread over 19200 samples would be about
// -163.5 LUFS.
constexpr double silentEnergy = 1.0e-12;
using loudnessblocks::momentaryBlocks;
using loudnessblocks::shortTermBlocks;
constexpr float integratedRelativeGateLu = -10.0f;
constexpr float rangeRelativeGateLu = -20.0f;

juce::dsp::IIR::Coefficients<double>::Ptr makeCoefficients (const BiquadCoefficients& c)
{
    // JUCE takes the denominator's leading coefficient as the fourth argument; it is 1 because the
    // section is already normalised. The returned Ptr takes over the new object by reference
    // count.
    return new juce::dsp::IIR::Coefficients<double> (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2);
}

/** 10·log10 (energy / count) − 0.691: the logarithm in double, the scaling in single precision. */
float meanSquareToLufs (double energy, double count) noexcept
{
    // The caller must ensure that energy and count are both above zero, or the result is not
    // finite. A mean square of 0.1 gives -10.691 LUFS.
    return (float) std::log10 (energy / count) * 10.0f - 0.691f;
}
} // namespace

float DravenelAudioProcessor::histogramBinCentre (int bin) noexcept
{
    // Bins are 0.1 LU wide from -70 upwards: bin 0 has its centre at -69.95 and bin 469 at -23.05.
    return ((float) bin + 0.5f) * 0.1f - 70.0f;
}

double DravenelAudioProcessor::lufsToEnergy (float lufs) noexcept
{
    // The inverse of meanSquareToLufs: -23 LUFS gives a mean square of about 0.00588.
    return std::pow (10.0, ((double) lufs + 0.691) / 10.0);
}

std::array<double, DravenelAudioProcessor::histogramBins>
DravenelAudioProcessor::makeBinCentreEnergies() noexcept
{
    // Worked out in advance so that computeLoudnessRange, which visits every bin after a block,
    // needs no power function per bin.
    std::array<double, histogramBins> energies {};
    for (int i = 0; i < histogramBins; ++i)
        energies[(size_t) i] = lufsToEnergy (histogramBinCentre (i));
    return energies;
}

void DravenelAudioProcessor::designKWeighting (double rate)
{
    const auto design = designKWeightingCoefficients (rate);

    kStage1Left.coefficients = makeCoefficients (design.shelf);
    kStage1Right.coefficients = makeCoefficients (design.shelf);
    kStage2Left.coefficients = makeCoefficients (design.highPass);
    kStage2Right.coefficients = makeCoefficients (design.highPass);

    // Comes after the new coefficients because JUCE sizes a filter's memory by their order. It
    // also clears what was left from audio at the old rate.
    for (auto* filter : { &kStage1Left, &kStage1Right, &kStage2Left, &kStage2Right })
        filter->reset();
}

// Drops the unfinished block along with the stored ones, as their length belonged to the old rate.
// The histograms are not touched, so the long-term values survive this call.
void DravenelAudioProcessor::resetLoudnessBlocks (double rate) noexcept
{
    loudnessBlockSize = loudnessblocks::blockLength (rate);

    loudnessBlocks.clear();
    currentBlockEnergy = 0.0;
    currentBlockSamples = 0;

    momentaryLufs.store (noLoudness, std::memory_order_relaxed);
    shortTermLufs.store (noLoudness, std::memory_order_relaxed);
}

void DravenelAudioProcessor::resetLoudnessHistory() noexcept
{
    momentaryHistogram.fill (0);
    momentaryHistogramEnergy.fill (0.0);
    shortTermHistogram.fill (0);

    integratedLufs.store (noLoudness, std::memory_order_relaxed);
    // The range is a difference in LU, so its empty value is 0 and not the -120 used for levels.
    loudnessRangeLu.store (0.0f, std::memory_order_relaxed);
    truePeakDbtp.store (noLoudness, std::memory_order_relaxed);
}

void DravenelAudioProcessor::requestLoudnessReset() noexcept
{
    // Cleared here at once so the display follows on its next tick; the audio thread clears the
    // histograms (and these values again) at the top of its next block.
    integratedLufs.store (noLoudness, std::memory_order_relaxed);
    loudnessRangeLu.store (0.0f, std::memory_order_relaxed);
    truePeakDbtp.store (noLoudness, std::memory_order_relaxed);
    // Raised last: if it came first, the audio thread could reset and publish a new value, which
    // the stores above would then wipe out.
    loudnessResetRequested.store (true);
}

// Blocks do not depend on the size of the incoming chunks, because the running sums carry over
// between calls. With blocks of 4800 samples and chunks of 512, nine chunks bring 4608 samples and
// the block closes 192 samples into the tenth. The filters carry state too, so every sample must
// pass exactly once and in order.
void DravenelAudioProcessor::measureLoudness (const Chunk& chunk) noexcept
{
    const int numChannels = (int) chunk.getNumChannels();
    const int numSamples = (int) chunk.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const float* left = chunk.getChannelPointer (0);
    const float* right = numChannels >= 2 ? chunk.getChannelPointer (1) : nullptr;

    for (int j = 0; j < numSamples; ++j)
    {
        const double yL = kStage2Left.processSample (kStage1Left.processSample ((double) left[j]));
        double energy = yL * yL;

        // Channel weights are 1; a mono input counts its one channel once.
        if (right != nullptr)
        {
            const double yR = kStage2Right.processSample (kStage1Right.processSample ((double) right[j]));
            energy += yR * yR;
        }

        ++currentBlockSamples;
        currentBlockEnergy += energy;

        if (currentBlockSamples < loudnessBlockSize)
            continue;

        finishLoudnessBlock();
    }
}

void DravenelAudioProcessor::finishLoudnessBlock() noexcept
{
    loudnessBlocks.push (currentBlockEnergy, currentBlockSamples);
    currentBlockEnergy = 0.0;
    currentBlockSamples = 0;

    // Until enough blocks are held there is no value at all, rather than one from a shorter
    // window. After that, the window moves on by one block each time.
    const float momentary
        = loudnessBlocks.holds (momentaryBlocks) ? loudnessOfLastBlocks (momentaryBlocks) : noLoudness;
    const float shortTerm
        = loudnessBlocks.holds (shortTermBlocks) ? loudnessOfLastBlocks (shortTermBlocks) : noLoudness;

    momentaryLufs.store (momentary, std::memory_order_relaxed);
    shortTermLufs.store (shortTerm, std::memory_order_relaxed);

    if (momentary > noLoudness)
    {
        // The histogram is updated before the long-term value is computed, so the newest block
        // counts in it.
        addToLoudnessHistogram (momentary, momentaryHistogram.data(), momentaryHistogramEnergy.data());
        integratedLufs.store (computeIntegratedLoudness(), std::memory_order_relaxed);
    }

    if (shortTerm > noLoudness)
    {
        // No energies are kept here, since the range works from bin centres.
        addToLoudnessHistogram (shortTerm, shortTermHistogram.data(), nullptr);
        loudnessRangeLu.store (computeLoudnessRange(), std::memory_order_relaxed);
    }
}

float DravenelAudioProcessor::loudnessOfLastBlocks (int count) const noexcept
{
    const auto sum = loudnessBlocks.sumOfLatest (count);

    // The sum over the blocks, not their mean, decides digital silence.
    if (sum.samples <= 0 || sum.energy <= silentEnergy)
        return noLoudness;

    return meanSquareToLufs (sum.energy, (double) sum.samples);
}

void DravenelAudioProcessor::addToLoudnessHistogram (
    float lufs, std::uint32_t* counts, double* energies) noexcept
{
    if (lufs < absoluteGateLufs)
        return;

    // For -23.04 LUFS, 46.96 / 0.1 is 469.6, which truncates to bin 469. Values above the top of
    // the scale are counted in the last bin.
    const int bin = juce::jlimit (0, histogramBins - 1, (int) ((lufs + 70.0f) / 0.1f));

    // A full bin stops counting rather than wrapping.
    if (counts[bin] == std::numeric_limits<std::uint32_t>::max())
        return;

    ++counts[bin];
    // Energy is added only together with a count, so the two always describe the same values and
    // their quotient remains a true mean.
    if (energies != nullptr)
        energies[bin] += lufsToEnergy (lufs);
}

float DravenelAudioProcessor::computeIntegratedLoudness() const noexcept
{
    std::uint64_t count = 0;
    double energy = 0.0;
    for (int i = 0; i < histogramBins; ++i)
    {
        if (momentaryHistogram[(size_t) i] != 0)
        {
            count += momentaryHistogram[(size_t) i];
            energy += momentaryHistogramEnergy[(size_t) i];
        }
    }
    if (count == 0)
        return noLoudness;

    // BS.1770 relative gate, compared with the bin centres; the mean uses the exact energies of
    // the values in the gated bins.
    const float gate = meanSquareToLufs (energy, (double) count) + integratedRelativeGateLu;

    // With 100 values at -20 LUFS and 100 at -40, the mean is about -23 and the gate about -33.
    // The second pass drops the quiet half and the result is -20.
    std::uint64_t gatedCount = 0;
    double gatedEnergy = 0.0;
    for (int i = 0; i < histogramBins; ++i)
    {
        if (momentaryHistogram[(size_t) i] != 0 && histogramBinCentre (i) >= gate)
        {
            gatedCount += momentaryHistogram[(size_t) i];
            gatedEnergy += momentaryHistogramEnergy[(size_t) i];
        }
    }
    if (gatedCount == 0)
        return noLoudness;

    return meanSquareToLufs (gatedEnergy, (double) gatedCount);
}

float DravenelAudioProcessor::computeLoudnessRange() const noexcept
{
    // EBU Tech 3342: relative gate -20 LU, then the 10th to 95th percentile of the gated
    // short-term values; each bin's centre stands for the values counted in it.
    std::uint64_t count = 0;
    double energy = 0.0;
    for (int i = 0; i < histogramBins; ++i)
    {
        if (const auto c = shortTermHistogram[(size_t) i]; c != 0)
        {
            count += c;
            energy += (double) c * binCentreEnergies[(size_t) i];
        }
    }
    if (count == 0)
        return 0.0f;

    // The wider gate keeps more quiet passages: for equal numbers of values at -20 and -40 LUFS it
    // lies near -43, so both remain.
    const float gate = meanSquareToLufs (energy, (double) count) + rangeRelativeGateLu;

    std::uint64_t gatedCount = 0;
    for (int i = 0; i < histogramBins; ++i)
        if (histogramBinCentre (i) >= gate)
            gatedCount += shortTermHistogram[(size_t) i];
    // A single value has no spread.
    if (gatedCount < 2)
        return 0.0f;

    // Both ranks truncate: 25 gated values give 2 and 23. As the low test is "more than" and the
    // high one "at least", the ends are the third and the twenty-third value in rising order.
    const auto lo = (std::uint64_t) ((double) gatedCount * 0.1);
    const auto hi = (std::uint64_t) ((double) gatedCount * 0.95);

    std::uint64_t running = 0;
    bool lowFound = false;
    float low = 0.0f;
    for (int i = 0; i < histogramBins; ++i)
    {
        const float centre = histogramBinCentre (i);
        if (centre < gate)
            continue;

        running += shortTermHistogram[(size_t) i];
        // The low end is settled before the high test, so a single bin can supply both and give a
        // range of 0.
        if (!lowFound && running > lo)
        {
            low = centre;
            lowFound = true;
        }
        if (running >= hi)
            return std::max (0.0f, centre - low);
    }
    // `hi` cannot exceed the gated count that `running` ends on, so the loop has already returned
    // by this point.
    return 0.0f;
}
