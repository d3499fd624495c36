#pragma once

#include "dsp/KWeighting.h"
#include "dsp/LoudnessBlockRing.h"
#include "dsp/LoudnessBlocks.h"
#include "dsp/SpectrumFrame.h"
#include "dsp/SpectrumRing.h"
#include "hub/RelayHub.h"
#include "relay/GainRamp.h"
#include "relay/RelayEntryProtocol.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>

/** The Halvernix Relay: sits on one mixer track, applies the Auto-Mixer gain an analyser wrote
    for it into the relay hub (with a 40 ms linear ramp), measures the track after that gain
    (smoothed 2048-bin spectrum, 3 s short-term loudness) and publishes both with the track's name
    into its entry of the chosen relay group every 1024 samples.

    Threads: `processBlock` and everything below it run on the host's audio thread and never
    allocate, lock or wait. The editor calls `setTrackName`, `getTrackName`, `setSlot` and
    `getLinkStatus` and reads the atomic results on the message thread; state saving runs on the
    host's thread. The atomic results are single words read without ordering between them.
*/
class DravenelRelayProcessor : public juce::AudioProcessor
{
public:
    static constexpr int fftOrder = spectrumframe::fftOrder;
    static constexpr int fftSize = spectrumframe::fftSize; // 4096
    static constexpr int spectrumBins = spectrumframe::bins;
    static constexpr int spectrumHop = spectrumframe::hop;
    static constexpr int loudnessRingBlocks = loudnessblocks::ringBlocks;
    static constexpr float maxGainDb = relayhub::maxGainDb;
    static constexpr double rampSeconds = 0.04;

    DravenelRelayProcessor();
    ~DravenelRelayProcessor() override;

    static BusesProperties makeBusesProperties();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override; // [audio thread]
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;       // [host thread]
    void setStateInformation (const void* data, int sizeInBytes) override; // [host thread]
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The most characters the window's name field takes; a name loaded with a project is cut
        to it. Laying out a text costs the square of its length, so a corrupt project's
        megabyte name would stall the window. */
    static constexpr int maxTrackNameLength = 256;

    /** Sets the track name (any length). The published copy keeps at most 63 UTF-8 bytes of
        whole characters. Waits for the name lock. [message thread, host thread] */
    void setTrackName (const juce::String& name);

    /** A copy of the track name as the user typed it. [message thread] */
    juce::String getTrackName() const;

    /** Selects relay number `relayNumber` (limited to 1..8); a change gives back the entry held in
        the old group at once. [message thread, host thread] */
    void setSlot (int relayNumber);

    /** The link as the window shows it. [message thread] */
    RelayLinkStatus getLinkStatus() const noexcept;

    /** Publishes `spectrum` (2048 magnitudes), the loudness, the sample rate and the name into
        this Relay's entry of the current group, claiming an entry first when it holds none.
        Records the attempt in `lastPublishMs` and `groupFull`. [audio thread] */
    void publishToHub (const float* spectrum) noexcept;

    /** Gives back this Relay's entry in the group of relay number `relayNumber` (1..8).
        May yield while another holds the entry's lock. [message thread, host thread, destructor] */
    void releaseEntry (int relayNumber) noexcept;

    /** The gain in dB the owning analyser wrote for this track, as stored; 0 when no analyser
        drives this track's gain, and always 0 with the Auto-Mixer switched off. [audio thread] */
    float readHubGainDb() noexcept;

    //==============================================================================
    // Measurements, for blocks that passed the guard. [audio thread]
    void pushSpectrumSamples (const juce::AudioBuffer<float>& buffer) noexcept;
    void measureLoudness (const juce::AudioBuffer<float>& buffer) noexcept;
    /** Stores a finished 100 ms loudness block and, once 30 are stored, the short-term loudness. */
    void finishLoudnessBlock (float energyOfBlock, int samplesInBlock) noexcept;

    /** Called by `prepareToPlay`. */
    void resetSpectrum() noexcept;
    void designKWeighting (double rate);
    void resetLoudnessBlocks (double rate) noexcept;

    /** The smoothing factor the analyser handed over through the hub, or 0.7 without one. */
    float hubSmoothing() const noexcept;

    //==============================================================================
    // Track name: written by setTrackName, read under the lock (the audio thread tries it once).
    juce::String trackName { "Track" };
    std::array<char, relayhub::nameBytes> trackNameUtf8 { 'T', 'r', 'a', 'c', 'k' };
    mutable juce::SpinLock trackNameLock;

    // Spectrum (audio thread).
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann,
        true };
    // Each array is a whole number of 4 KiB long and nothing lies between them, so that passes
    // from one into another never stall a load on a recent store 4 KiB away.
    std::array<float, fftSize> windowTable {}; // the window's values, read out once
    std::array<float, spectrumBins> smoothedSpectrum {};
    std::array<float, 2 * fftSize> fftBuffer {};
    spectrumframe::SpectrumRing spectrumRing; // its samples first, then its two counters
    spectrumframe::FrameTransform spectrumTransform { fft };
    double sampleRate = 44100.0;

    // Short-term loudness (audio thread); the results are read by the editor. Stage 1 is the
    // high shelf, stage 2 the high-pass; Left filters channel 0, Right channel 1.
    KWeightingBiquad kStage1Left, kStage1Right, kStage2Left, kStage2Right;
    LoudnessBlockRing<float> loudnessBlocks;
    float currentBlockEnergy = 0.0f;
    int currentBlockSamples = 0;
    int loudnessBlockSize = 1;
    std::atomic<float> shortTermLufs { -120.0f };
    std::atomic<bool> shortTermReady { false };

    // Gain and hub.
    GainRamp gainRamp;
    RelayHubLink hubLink;
    std::uint32_t instanceId = 0;
    std::atomic<int> slot { 1 };
    std::atomic<std::uint64_t> lastPublishMs { 0 };
    std::atomic<bool> groupFull { false };

private:
    // One published frame fills the spectrum of one hub entry.
    static_assert (spectrumBins == relayhub::spectrumBins);
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravenelRelayProcessor)
};
