#include "relay/RelayProcessor.h"

#include "common/BoundedTreeReader.h"
#include "common/SavedValues.h"
#include "common/Utf8Text.h"
#include "dsp/SpectrumFrame.h"
#include "relay/RelayEditor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr float badSampleLimit = 1.0e6f;
constexpr int maxPublishedNameBytes = relayhub::nameBytes - 1;

// True when any sample of the first two channels is a NaN, an infinity or beyond +-1e6. Compared
// as the bits of |x|, which order like the values and put NaN and infinity above every finite
// value, the test runs on whole vectors of samples; chunks of fixed length let it vectorise.
bool hasBadSamples (const juce::AudioBuffer<float>& buffer) noexcept
{
    constexpr auto limitBits = (std::int32_t) std::bit_cast<std::uint32_t> (badSampleLimit);
    const auto beyondLimit = [] (float x) noexcept
    { return (std::int32_t) (std::bit_cast<std::uint32_t> (x) & 0x7FFFFFFFu) > limitBits; };

    constexpr int chunk = 16;
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        std::int32_t bad = 0;
        int i = 0;
        for (; i + chunk <= numSamples; i += chunk)
            for (int j = 0; j < chunk; ++j)
                bad |= beyondLimit (x[i + j]);
        for (; i < numSamples; ++i)
            bad |= beyondLimit (x[i]);
        if (bad != 0)
            return true;
    }
    return false;
}
} // namespace

DravenelRelayProcessor::BusesProperties DravenelRelayProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

DravenelRelayProcessor::DravenelRelayProcessor() : AudioProcessor (makeBusesProperties())
{
    // The FFT, the normalised Hann table, the zeroed spectrum state and the defaults come from
    // the member initialisers.
    instanceId = makeInstanceId (this);
    spectrumframe::readWindowTable (window, windowTable.data());

    // Without the hub the Relay still passes audio and measures; prepareToPlay retries.
    hubLink.open();
}

DravenelRelayProcessor::~DravenelRelayProcessor()
{
    // The analyser stops listing the track at once rather than 2000 ms later. Every group, not only
    // the current one: an entry claimed while the relay number changed must not outlive us either.
    for (int relayNumber = 1; relayNumber <= relayhub::numGroups; ++relayNumber)
        releaseEntry (relayNumber);
    hubLink.close();
}

//==============================================================================
const juce::String DravenelRelayProcessor::getName() const
{
    return "Halvernix Relay";
}
double DravenelRelayProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool DravenelRelayProcessor::acceptsMidi() const
{
    return false;
}
bool DravenelRelayProcessor::producesMidi() const
{
    return false;
}
bool DravenelRelayProcessor::isMidiEffect() const
{
    return false;
}
bool DravenelRelayProcessor::hasEditor() const
{
    return true;
}
int DravenelRelayProcessor::getNumPrograms()
{
    return 1;
}
int DravenelRelayProcessor::getCurrentProgram()
{
    return 0;
}
void DravenelRelayProcessor::setCurrentProgram (int) { }
const juce::String DravenelRelayProcessor::getProgramName (int)
{
    return {};
}
void DravenelRelayProcessor::changeProgramName (int, const juce::String&) { }
void DravenelRelayProcessor::releaseResources() { }

juce::AudioProcessorEditor* DravenelRelayProcessor::createEditor()
{
    return new DravenelRelayEditor (*this);
}

bool DravenelRelayProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    return mainIn.size() >= 1 && mainIn == layouts.getMainOutputChannelSet();
}

//==============================================================================
void DravenelRelayProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    if (hubLink.getView() == nullptr)
        hubLink.open();

    resetSpectrum();
    designKWeighting (newSampleRate);
    resetLoudnessBlocks (newSampleRate);

    gainRamp = GainRamp {};
    gainRamp.rampSamples = std::max (1, (int) std::lround (newSampleRate * rampSeconds));
}

void DravenelRelayProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const float gainDb = relayhub::gainInForce (readHubGainDb());

    const float linear = gainDb == 0.0f ? 1.0f : std::pow (10.0f, gainDb * 0.05f);
    gainRamp.setTarget (linear);
    gainRamp.applyTo (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());

    // One bad block must not poison the filters, the spectrum or what the analyser sees.
    if (hasBadSamples (buffer))
        return;

    pushSpectrumSamples (buffer);
    measureLoudness (buffer);
}

//==============================================================================
void DravenelRelayProcessor::setTrackName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType lock (trackNameLock);
    trackName = name;

    const auto length = wholeCharacterUtf8Prefix (name, (std::size_t) maxPublishedNameBytes);
    trackNameUtf8.fill ('\0');
    std::memcpy (trackNameUtf8.data(), name.toRawUTF8(), length);
}

juce::String DravenelRelayProcessor::getTrackName() const
{
    const juce::SpinLock::ScopedLockType lock (trackNameLock);
    return trackName;
}

void DravenelRelayProcessor::setSlot (int relayNumber)
{
    const int n = std::clamp (relayNumber, 1, relayhub::numGroups);
    const int old = slot.exchange (n);
    if (old != n)
        releaseEntry (old);
}

//==============================================================================
void DravenelRelayProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("RelayState");
    state.setProperty ("slot", slot.load(), nullptr);
    state.setProperty ("trackName", getTrackName(), nullptr);

    juce::MemoryOutputStream out (destData, false);
    state.writeToStream (out);
}

void DravenelRelayProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Saved bytes may be corrupt: the bounded reader cannot be made to run away by them.
    const auto state = readBoundedValueTree (data, (size_t) sizeInBytes);
    if (!state.isValid())
        return;

    if (const auto* saved = state.getPropertyPointer ("slot"))
        if (const auto number = toClampedInt (*saved, 1, relayhub::numGroups))
            setSlot (*number);
    if (state.hasProperty ("trackName"))
        setTrackName (state.getProperty ("trackName").toString().substring (0, maxTrackNameLength));
}
