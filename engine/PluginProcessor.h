#pragma once

#include "common/BuildSwitches.h"
#include "common/RelayTrackSnapshot.h"
#include "dsp/LoudnessBlockRing.h"
#include "dsp/LoudnessBlocks.h"
#include "dsp/SpectrumFrame.h"
#include "dsp/SpectrumRing.h"
#include "dsp/TruePeakOversampler.h"
#include "engine/AnalyserSettings.h"
#include "hub/RelayHub.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The Halvernix analyser: measures spectrum, stereo field, levels, loudness and true peak of its
    main input on the audio thread, passes the audio through unchanged, and serves the relay hub.

    Threads: `processBlock` and everything below it run on the host's audio thread and never
    allocate, lock or wait. The editor reads the results and reads and writes the settings on the
    message thread; every field that crosses threads is a single atomic word, read and written
    relaxed (a reader may see a mix of old and new values across fields). The arrays the editor
    copies are guarded by spin locks that the audio thread tries once. State saving runs on the
    host's thread under `stateLock`.
*/
class DravenelAudioProcessor : public juce::AudioProcessor
{
public:
    /** A view onto the first analysed channels of one analysis chunk of the host buffer. */
    using Chunk = juce::dsp::AudioBlock<const float>;

    static constexpr int fftOrder = spectrumframe::fftOrder;
    static constexpr int fftSize = spectrumframe::fftSize; // 4096
    static constexpr int spectrumBins = spectrumframe::bins;
    static constexpr int spectrumHop = spectrumframe::hop;
    static constexpr int goniometerSize = 1024;
    static constexpr int minChunkSize = 256;
    static constexpr int loudnessRingBlocks = loudnessblocks::ringBlocks;
    static constexpr int histogramBins = 751;
    /** `silentSamples` value that stands for "silent since long ago". */
    static constexpr std::int64_t longSilence = std::int64_t (1) << 40;

    /** Builds the window of a processor. The window is a layer above the engine, so whoever
        creates the processor for a host (the plug-in's entry point) hands in how to build it. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (DravenelAudioProcessor&);

    /** `makeEditor` builds the window `createEditor` returns; without one there is none (a
        processor built for its measurements alone). */
    explicit DravenelAudioProcessor (EditorFactory makeEditor = nullptr);
    ~DravenelAudioProcessor() override;

    static BusesProperties makeBusesProperties();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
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
    /** True while the input carries signal: set, and either frozen or a chunk above -90 dBFS was
        seen less than 500 ms ago. [message thread] */
    bool isSignalLive() const noexcept;

    /** Copies up to `maxBins` values of the published spectrum. [message thread] */
    void copySpectrum (float* destination, int maxBins) const noexcept;

    /** Copies the goniometer rings, oldest pair first; returns the number of pairs copied.
        [message thread] */
    int copyGoniometerPoints (float* leftDestination, float* rightDestination, int maxCount) const noexcept;

    /** Asks the audio thread to reset the long-term loudness results and the true peak.
        [message thread] */
    void requestLoudnessReset() noexcept;

    //==============================================================================
    // Relay hub client.

    /** Stamps the analyser heartbeat (and the owner heartbeat while this instance owns the
        Auto-Mixer). Never opens the block. [audio thread] */
    void tickHubHeartbeat() noexcept;

    /** Opens the hub lazily, stamps the heartbeat, hands the smoothing to the Relays and keeps or
        gives up the Auto-Mixer ownership as `autoMix` says; with the Auto-Mixer switched off it
        only ever gives it up. [message thread] */
    void syncHub();

    /** Switches the Auto-Mixer off and syncs, which releases the ownership. [message thread] */
    void disableAutoMix();

    /** Writes one Auto-Mixer gain (limited to -12..+12 dB) into the live entry of the Relay
        `relayInstanceId` in `group`, after claiming the ownership. Does nothing with the
        Auto-Mixer switched off. [message thread] */
    void setRelayGain (int group, int relayInstanceId, float gainDb);

    /** Zeroes the 8 gains of `group`. Does nothing with the Auto-Mixer switched off. [message thread] */
    void clearRelayGains (int group);

    /** The live entries of `group` (0..7), or of every group for a larger value. [message thread] */
    std::vector<RelayTrackSnapshot> snapshotRelayTracks (unsigned int group);
    /** The editor's entry point: `snapshotRelayTracks (group)`. [message thread] */
    std::vector<RelayTrackSnapshot> getRelayTracks (unsigned int group);

    /** Relay group display names, index 0..7; other indices are ignored / give "". Thread-safe. */
    void setRelayName (int index, const juce::String& name);
    juce::String getRelayName (int index) const;

    //==============================================================================
    // Measurement steps, called for each good chunk in this order. [audio thread]
    void measureSpectrum (const Chunk& chunk) noexcept;
    void measureStereo (const Chunk& chunk) noexcept;
    void measureLevels (const Chunk& chunk) noexcept;
    void measureLoudness (const Chunk& chunk) noexcept;
    void measureTruePeak (const Chunk& chunk) noexcept;

    /** Feeds the silence detector with one good chunk's peak (all analysed channels) and length. */
    void updateSilenceDetector (float chunkPeak, int numSamples) noexcept;

    /** Pushes mono samples into the spectrum ring; every 1024th sample computes a frame,
        smooths it and publishes it if `spectrumLock` is free. */
    void pushSpectrumSamples (const float* samples, int numSamples) noexcept;

    /** Designs the four K-weighting filters for `rate` (Hz) and clears their state.
        [prepareToPlay only: allocates the coefficients] */
    void designKWeighting (double rate);
    /** Block length (100 ms, at least 1 sample) and an empty block ring; momentary and
        short-term back to -120. */
    void resetLoudnessBlocks (double rate) noexcept;
    /** Clears the histograms, integrated loudness, loudness range and true peak. */
    void resetLoudnessHistory() noexcept;

    /** Loudness (LUFS) of the `count` most recent finished 100 ms blocks, -120 when they hold
        nothing or only digital silence. */
    float loudnessOfLastBlocks (int count) const noexcept;
    /** Gated integrated loudness (LUFS) from the momentary histogram, -120 when empty. */
    float computeIntegratedLoudness() const noexcept;
    /** Loudness range (LU) from the short-term histogram, 0 with fewer than two gated values. */
    float computeLoudnessRange() const noexcept;
    /** Counts `lufs` (ignored below -70) in its 0.1 LU bin of `counts`, and its energy in
        `energies` when that is not null. A full bin stops counting. */
    static void addToLoudnessHistogram (float lufs, std::uint32_t* counts, double* energies) noexcept;
    /** Centre (LUFS) of histogram bin 0..750. */
    static float histogramBinCentre (int bin) noexcept;
    /** The mean square whose loudness is `lufs`: 10^((lufs + 0.691) / 10). */
    static double lufsToEnergy (float lufs) noexcept;

    //==============================================================================
    // 1. Spectrum analysis.
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann,
        true };
    spectrumframe::SpectrumRing spectrumRing;
    std::array<float, spectrumBins> publishedSpectrum {};
    mutable juce::SpinLock spectrumLock;
    std::array<float, spectrumBins> smoothedSpectrum {};

    // 2. Curve name, and the lock of the names and of state saving.
    juce::String mainName { "Main" };
    juce::CriticalSection stateLock;

    // 3. Stereo field.
    std::atomic<float> stereoWidth { 0.0f };
    std::atomic<float> stereoBalance { 0.0f };
    std::atomic<float> stereoCorrelation { 1.0f };
    struct StereoSums
    {
        double midAbsSum = 0, sideAbsSum = 0, leftAbsSum = 0, rightAbsSum = 0;
        double productSum = 0, leftSquareSum = 0, rightSquareSum = 0, weightSum = 0;
    };
    StereoSums stereoSums;
    double rmsMeanSquareLeft = 0.0;
    double rmsMeanSquareRight = 0.0;

    // 4. Silence detector.
    std::int64_t silentSamples = longSilence;
    std::atomic<bool> signalActive { false };
    std::atomic<std::uint64_t> lastSignalTickMs { 0 };

    // 5. Goniometer.
    std::array<float, goniometerSize> goniometerLeft {};
    std::array<float, goniometerSize> goniometerRight {};
    int goniometerWritePos = 0;
    mutable juce::SpinLock goniometerLock;

    // 6. Level meters (linear, 1 = full scale).
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };
    std::atomic<float> rmsLeft { 0.0f };
    std::atomic<float> rmsRight { 0.0f };

    // 7. Loudness results (LUFS, LU, dBTP; -120 = no value).
    std::atomic<float> momentaryLufs { -120.0f };
    std::atomic<float> shortTermLufs { -120.0f };
    std::atomic<float> integratedLufs { -120.0f };
    std::atomic<float> loudnessRangeLu { 0.0f };
    std::atomic<float> truePeakDbtp { -120.0f };

    // 8. Chunking.
    juce::Array<float> monoBuffer;
    int maxBlockSize = minChunkSize;
    std::array<float, 2 * fftSize> fftBuffer {};
    std::array<float, fftSize> windowTable {}; // the window's values, read out once
    spectrumframe::FrameTransform spectrumTransform { fft };

    // 9. Loudness state.
    juce::dsp::IIR::Filter<double> kStage1Left, kStage1Right, kStage2Left, kStage2Right;
    LoudnessBlockRing<double> loudnessBlocks;
    double currentBlockEnergy = 0.0;
    int currentBlockSamples = 0;
    int loudnessBlockSize = 1;
    std::array<std::uint32_t, histogramBins> momentaryHistogram {};
    std::array<double, histogramBins> momentaryHistogramEnergy {};
    std::array<std::uint32_t, histogramBins> shortTermHistogram {};
    std::atomic<bool> loudnessResetRequested { false };
    /** lufsToEnergy of every bin centre, so the range costs no power function per bin. */
    const std::array<double, histogramBins> binCentreEnergies = makeBinCentreEnergies();

    // 10. True peak.
    /** 4x up-sampler with the framework's half-band FIR stages (see TruePeakOversampler). */
    std::unique_ptr<TruePeakOversampler> oversampler;
    juce::AudioBuffer<float> truePeakBuffer;

    // 11. Settings. The editor writes them on the message thread while the host may save or
    // restore state on its own thread, so each is an atomic word (relaxed).
    // Keys, defaults and ranges: AnalyserSettings.h.
    std::atomic<bool> frozen { false };
    std::atomic<float> smoothing { (float) analysersettings::smoothing.defaultValue };
    std::atomic<float> spectrumTilt { analysersettings::spectrumTilt.defaultValue };
    std::atomic<float> spectrumCalib { analysersettings::spectrumCalib.defaultValue };
    std::atomic<float> clashThresh { analysersettings::clashThresh.defaultValue };
    std::atomic<bool> singleHud { analysersettings::singleHud.defaultValue };
    std::atomic<int> theme { analysersettings::theme.defaultValue };
    std::atomic<int> labelStyle { analysersettings::labelStyle.defaultValue };
    std::atomic<bool> cbAssist { analysersettings::cbAssist.defaultValue };
    std::atomic<bool> mainCurve { analysersettings::mainCurve.defaultValue };
    std::atomic<double> sampleRate { 44100.0 };

    // 12. Hub.
    RelayHubLink hubLink;
    std::array<juce::String, relayhub::numGroups> relayNames; // guarded by stateLock
    std::atomic<int> selectedRelay { analysersettings::selectedRelay.defaultValue };
    std::atomic<int> selectedGenre { analysersettings::selectedGenre.defaultValue };
    std::atomic<bool> autoMix { analysersettings::autoMix.defaultValue };
    std::atomic<bool> autoMixAck { analysersettings::autoMixAck.defaultValue };
    std::uint32_t instanceId = 0;
    std::atomic<bool> hubOwner { false };

private:
    EditorFactory editorFactory = nullptr;

    // The editor draws the Relays' spectra on the analyser's own bins.
    static_assert (spectrumBins == relayhub::spectrumBins);

    void finishLoudnessBlock() noexcept;
    static std::array<double, histogramBins> makeBinCentreEnergies() noexcept;

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravenelAudioProcessor)
};
