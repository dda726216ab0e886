#include "audio/VexiluneProcessor.h"

#include "editor/DescriptionEditor.h"
#include "editor/VexiluneEditor.h"
#include "util/WellFormedUtf8.h"
#include "web/VexiluneWebHost.h"

#include <cmath>
#include <limits>

VexiluneProcessor::VexiluneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "params", createParameterLayout())
{
    for (auto& byte : spectrumBytes)
        byte.store (0, std::memory_order_relaxed);
}

VexiluneProcessor::~VexiluneProcessor() = default;

const juce::String VexiluneProcessor::getName() const { return "Vexilune"; }

void VexiluneProcessor::prepareToPlay (double, int)
{
    fifoIndex = 0;
    fifo.fill (0.0f);
    smoothedLevels.fill (0.0f);
    waveform.reset();
}

void VexiluneProcessor::releaseResources() {}

void VexiluneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            if (const auto tempo = position->getBpm())
                bpm.store (*tempo, std::memory_order_relaxed);

            playing.store (position->getIsPlaying(), std::memory_order_relaxed);
        }
    }

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    const auto channelsUsed = juce::jmin (buffer.getNumChannels(), 2);
    const auto divisor = (float) juce::jmax (channelsUsed, 1);
    const float* channels[2] {};
    for (int channel = 0; channel < channelsUsed; ++channel)
        channels[channel] = buffer.getReadPointer (channel);

    for (int i = 0; i < numSamples; ++i)
    {
        auto sum = 0.0f;
        for (int channel = 0; channel < channelsUsed; ++channel)
            sum += channels[channel][i];

        pushAnalysisSample (sum / divisor);
    }

    waveform.push (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples);
}

void VexiluneProcessor::pushAnalysisSample (float sample) noexcept
{
    fifo[(size_t) fifoIndex++] = sample;

    if (fifoIndex == spectrum::fftSize)
    {
        fifoIndex = 0;
        computeSpectrum();
    }
}

void VexiluneProcessor::computeSpectrum() noexcept
{
    std::copy (fifo.begin(), fifo.end(), fftData.begin());
    std::fill (fftData.begin() + spectrum::fftSize, fftData.end(), 0.0f);

    window.multiplyWithWindowingTable (fftData.data(), (size_t) spectrum::fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), false);

    for (size_t bin = 0; bin < (size_t) spectrum::numBins; ++bin)
    {
        const auto level = spectrum::levelFromMagnitude (fftData[bin]);
        smoothedLevels[bin] = spectrum::smoothLevel (smoothedLevels[bin], level);
        spectrumBytes[bin].store (spectrum::levelToByte (smoothedLevels[bin]), std::memory_order_relaxed);
    }
}

bool VexiluneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

double VexiluneProcessor::getTailLengthSeconds() const { return 0.0; }
bool VexiluneProcessor::acceptsMidi() const { return false; }
bool VexiluneProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VexiluneProcessor::createEditor()
{
    if (isDescribingLv2Bundle())
        return new DescriptionEditor (*this);

    return new VexiluneEditor (*this);
}
bool VexiluneProcessor::hasEditor() const { return true; }

int VexiluneProcessor::getNumPrograms() { return 1; }
int VexiluneProcessor::getCurrentProgram() { return 0; }
void VexiluneProcessor::setCurrentProgram (int) {}
const juce::String VexiluneProcessor::getProgramName (int) { return {}; }
void VexiluneProcessor::changeProgramName (int, const juce::String&) {}

namespace
{
// The element of the saved state that holds the page's session as its text; a state without one
// is saved exactly as before the page had a session.
constexpr auto sessionTag = "PAGESESSION";
}

void VexiluneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = parameters.copyState().createXml())
    {
        if (const auto session = pageSession.read(); session.isNotEmpty())
            xml->createNewChildElement (sessionTag)->addTextElement (session);

        copyXmlToBinary (*xml, destData);
    }
}

namespace
{
// The first four bytes of the framework's length-prefixed XML blob (copyXmlToBinary): "VC2!".
constexpr juce::uint32 stateBlobMagic = 0x21324356;

// A tag may repeat an attribute. The parameters read the first, but the saved state would keep
// the last, so a restored session would differ from the one saved; only the first is kept.
void keepFirstOfRepeatedProperties (juce::ValueTree& tree)
{
    juce::NamedValueSet first;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i); ! first.contains (name))
            first.set (name, tree.getProperty (name));

    if (first.size() == tree.getNumProperties())
        return;

    tree.removeAllProperties (nullptr);
    for (const auto& property : first)
        tree.setProperty (property.name, property.value, nullptr);
}
}

void VexiluneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The framework's XML reader steps over the bytes a UTF-8 lead byte announces without
    // looking at them, and so past the end of the text; such a document is refused first.
    if (sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == stateBlobMagic)
    {
        const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const auto textLength = juce::jmin (sizeInBytes - 8, storedLength);
        if (textLength > 0 && ! isWellFormedUtf8 (juce::addBytesToPointer (data, 8), (size_t) textLength))
            return;
    }

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // The session goes to the page; one that is damaged or too large is left out, the parameters
    // load all the same.
    juce::String session;
    if (auto* element = xml->getChildByName (sessionTag))
    {
        session = element->getAllSubText();
        xml->removeChildElement (element, true);
    }
    pageSession.restore (session);

    auto state = juce::ValueTree::fromXml (*xml);
    for (auto child : state)
    {
        keepFirstOfRepeatedProperties (child);

        // A stored value that is no number a float holds ("nan", "1e999", "1e300") would reach
        // its parameter as NaN or infinity; without it the parameter takes its default.
        if (const auto value = (double) child.getProperty ("value", 0.0);
            ! (std::abs (value) <= (double) std::numeric_limits<float>::max()))
            child.removeProperty ("value", nullptr);
    }

    parameters.replaceState (state);
}

VexiluneWebHost* VexiluneProcessor::getOrCreateWebHost()
{
    if (webHost == nullptr)
        webHost = std::make_unique<VexiluneWebHost> (*this);

    return webHost.get();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexiluneProcessor();
}
