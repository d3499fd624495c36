/*
 * Measures the main input of a plug-in without altering it: blocks are only read, and results go
 * into atomics and buffers for the editor. prepareToPlay must run first, because it sizes the
 * scratch buffers and sets the chunk length that processBlock steps by. Each chunk is scanned for
 * bad samples, then passes the silence detector and the spectrum, stereo, level, loudness and
 * true-peak measurements. A hub link, opened on construction and released on destruction, carries
 * this analyser's heartbeat to the relays.
 */
#include "engine/PluginProcessor.h"

#include "platform/Platform.h"

#include <cmath>

namespace
{
constexpr int numSideChains = 8;
constexpr float silenceThreshold = 3.1622778e-5f; // -90 dBFS
constexpr float badSampleLimit = 1.0e6f;
constexpr std::uint64_t signalHoldMs = 500;
} // namespace

DravenelAudioProcessor::BusesProperties DravenelAudioProcessor::makeBusesProperties()
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    // The side-chain inputs start disabled, so a host that never enables them sees a plain stereo
    // effect.
    for (int i = 1; i <= numSideChains; ++i)
        buses = buses.withInput ("SC " + juce::String (i), juce::AudioChannelSet::stereo(), false);

    return buses;
}

DravenelAudioProcessor::DravenelAudioProcessor (EditorFactory makeEditor)
    : AudioProcessor (makeBusesProperties()), editorFactory (makeEditor)
{
    // Members are built at rest by their initialisers: the FFT, the normalised Hann table, the
    // results, the default settings and a closed hub link.
    for (int i = 0; i < relayhub::numGroups; ++i)
        relayNames[(size_t) i] = "Relay " + juce::String (i + 1);

    instanceId = makeInstanceId (this);
    spectrumframe::readWindowTable (window, windowTable.data());

    // Working without the hub is fine: the message thread retries the opening.
    hubLink.open();
}

// Ownership is given up while the hub view is still mapped; after the close there would be no
// block to release it in.
DravenelAudioProcessor::~DravenelAudioProcessor()
{
    if (auto* block = hubLink.getView(); RelayHubLink::isValid (block))
        RelayHubLink::releaseOwner (*block, instanceId);

    hubLink.close();
}

//==============================================================================
const juce::String DravenelAudioProcessor::getName() const
{
    return "Halvernix";
}
double DravenelAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool DravenelAudioProcessor::acceptsMidi() const
{
    return false;
}
bool DravenelAudioProcessor::producesMidi() const
{
    return false;
}
bool DravenelAudioProcessor::isMidiEffect() const
{
    return false;
}
bool DravenelAudioProcessor::hasEditor() const
{
    return true;
}
int DravenelAudioProcessor::getNumPrograms()
{
    return 1;
}
int DravenelAudioProcessor::getCurrentProgram()
{
    return 0;
}
void DravenelAudioProcessor::setCurrentProgram (int) { }
const juce::String DravenelAudioProcessor::getProgramName (int)
{
    return {};
}
void DravenelAudioProcessor::changeProgramName (int, const juce::String&) { }
void DravenelAudioProcessor::releaseResources() { }

juce::AudioProcessorEditor* DravenelAudioProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

// The main input needs at least one channel and the output must have the same layout. Every
// further input may be off, mono or stereo, independently of the others.
bool DravenelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    if (mainIn.size() < 1 || layouts.getMainOutputChannelSet() != mainIn)
        return false;

    for (int bus = 1; bus < layouts.inputBuses.size(); ++bus)
    {
        const auto& set = layouts.inputBuses.getReference (bus);
        if (!(set.isDisabled() || set == juce::AudioChannelSet::stereo()
                || set == juce::AudioChannelSet::mono()))
            return false;
    }
    return true;
}

//==============================================================================
void DravenelAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);

    spectrumRing.clear();
    publishedSpectrum.fill (0.0f);
    smoothedSpectrum.fill (0.0f);

    stereoWidth.store (0.0f, std::memory_order_relaxed);
    stereoBalance.store (0.0f, std::memory_order_relaxed);
    // Correlation rests at 1, unlike the other stereo figures, which rest at 0.
    stereoCorrelation.store (1.0f, std::memory_order_relaxed);
    peakLeft.store (0.0f, std::memory_order_relaxed);
    peakRight.store (0.0f, std::memory_order_relaxed);
    rmsLeft.store (0.0f, std::memory_order_relaxed);
    rmsRight.store (0.0f, std::memory_order_relaxed);
    stereoSums = {};
    rmsMeanSquareLeft = 0.0;
    rmsMeanSquareRight = 0.0;

    // Starting from a long silence keeps the signal flag down until a chunk above the threshold
    // arrives; starting from 0 would report a signal during the first quiet chunks.
    silentSamples = longSilence;
    signalActive.store (false, std::memory_order_relaxed);

    // The floor keeps the chunk step and the buffers at a workable size even when the host
    // announces a tiny or zero block.
    maxBlockSize = std::max (minChunkSize, samplesPerBlock);
    monoBuffer.clearQuick();
    monoBuffer.insertMultiple (0, 0.0f, maxBlockSize);

    designKWeighting (newSampleRate);
    resetLoudnessBlocks (newSampleRate);

    // The old oversampler goes only once its replacement exists.
    auto replacement = std::make_unique<TruePeakOversampler> (maxBlockSize);
    std::swap (oversampler, replacement);
    replacement.reset();
    if (truePeakBuffer.getNumChannels() != 2 || truePeakBuffer.getNumSamples() != maxBlockSize)
        truePeakBuffer.setSize (2, maxBlockSize);

    // A reset requested earlier is dropped because the history is cleared right here; left set, it
    // would clear it again on the first block.
    loudnessResetRequested.store (false);
    resetLoudnessHistory();
}

void DravenelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Comes before the frozen check, so the hub keeps seeing this analyser while its display is
    // held.
    tickHubHeartbeat();

    // The exchange consumes the request, so one request gives one reset, and it takes effect even
    // while frozen.
    if (loudnessResetRequested.exchange (false))
        resetLoudnessHistory();

    if (frozen.load (std::memory_order_relaxed))
        return;

    const auto* mainInput = getBus (true, 0);
    const int inputChannels = mainInput != nullptr ? mainInput->getNumberOfChannels() : 0;
    // Side-chain channels follow the main ones in the buffer; capping at the main bus's channel
    // count keeps them out of the measurements.
    const int numChannels = std::min (buffer.getNumChannels(), inputChannels);
    const int numSamples = buffer.getNumSamples();
    if (numChannels < 1 || numSamples < 1)
        return;

    const float* const* channels = buffer.getArrayOfReadPointers();

    // A host may send more than it announced. With maxBlockSize 512, a block of 1200 samples runs
    // as chunks of 512, 512 and 176, so the buffers sized in prepareToPlay suffice.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        const Chunk chunk (channels, (size_t) numChannels, (size_t) start, (size_t) length);

        // One pass finds the peak and any sample that must not reach the measurements: a NaN, an
        // infinity or anything beyond +-1e6 (exactly 1e6 is still accepted).
        float peak = 0.0f;
        bool bad = false;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* x = channels[ch] + start;
            for (int i = 0; i < length; ++i)
            {
                const float magnitude = std::abs (x[i]);
                // Written as a negated comparison because every comparison with a NaN is false, so
                // a NaN counts as bad too.
                bad |= !(magnitude <= badSampleLimit);
                peak = std::max (peak, magnitude);
            }
        }
        // One bad sample in either channel drops the whole chunk, silence count included; the
        // remaining chunks of the block are still measured.
        if (bad)
            continue;

        updateSilenceDetector (peak, length);

        measureSpectrum (chunk);
        measureStereo (chunk);
        measureLevels (chunk);
        measureLoudness (chunk);
        measureTruePeak (chunk);
    }
}

void DravenelAudioProcessor::updateSilenceDetector (float chunkPeak, int numSamples) noexcept
{
    // A peak exactly at the threshold still counts as silence.
    if (chunkPeak > silenceThreshold)
    {
        silentSamples = 0;
        lastSignalTickMs.store (platform::tickCountMs(), std::memory_order_relaxed);
    }
    else
    {
        silentSamples += numSamples;
    }

    // 300 ms in samples, 14400 at 48 kHz. Quiet chunks add their full length, so shorter gaps
    // leave the signal flag up.
    const auto threshold = (std::int64_t) (sampleRate.load (std::memory_order_relaxed) * 300.0 / 1000.0);
    signalActive.store (silentSamples < threshold, std::memory_order_relaxed);
}

// The sample count advances only while blocks arrive, so a host that stops calling would leave the
// flag up; the age of the last loud chunk catches that after 500 ms. While frozen that age grows
// without meaning, so the flag alone decides.
bool DravenelAudioProcessor::isSignalLive() const noexcept
{
    if (!signalActive.load (std::memory_order_relaxed))
        return false;
    if (frozen.load (std::memory_order_relaxed))
        return true;

    // The difference is taken as signed: a stamp stored just after the clock was read gives a
    // small negative age, which still counts as live.
    const auto age
        = (std::int64_t) (platform::tickCountMs() - lastSignalTickMs.load (std::memory_order_relaxed));
    return age < (std::int64_t) signalHoldMs;
}
