#pragma once

#include "tests/support/TestImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

// Observes the repaints a view asks for through the framework's own hook: a component that holds
// a cached image hands every repaint to it first (Component::repaint reaches
// CachedComponentImage::invalidate). The probe counts them and keeps them from going further.
namespace repaintprobe
{
class RepaintProbe : public juce::CachedComponentImage
{
public:
    /** Attaches a probe to `view` (made visible, as a view the window shows); the view owns it. */
    static RepaintProbe& attach (juce::Component& view)
    {
        view.setVisible (true);
        auto* probe = new RepaintProbe (view);
        view.setCachedComponentImage (probe);
        probe->requests = 0;
        return *probe;
    }

    /** Whether a repaint was asked for since the last call. */
    bool takeRequest()
    {
        const bool asked = requests > 0;
        requests = 0;
        return asked;
    }

    int requests = 0;

    /** Paints the view as it would paint without the probe, so a parent's paint still shows it. */
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        ++requests;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return false;
    }
    void releaseResources() override { }

private:
    explicit RepaintProbe (juce::Component& view) : component (view) { }
    juce::Component& component;
};

/** One feed of a view as the window's tick gives it, then a paint: whether the feed asked for a
    repaint and whether the picture differs from the one before it. */
struct FeedOutcome
{
    bool requested = false;
    bool changed = false;
};

/** Paints after each feed and compares with the picture of the last call. */
class FeedChecker
{
public:
    FeedChecker (juce::Component& view, std::function<juce::Image()> paintView)
        : probe (RepaintProbe::attach (view)), paint (std::move (paintView)), last (paint())
    {
    }

    FeedOutcome feed (const std::function<void()>& step)
    {
        probe.takeRequest();
        step();
        FeedOutcome outcome;
        outcome.requested = probe.takeRequest();
        auto now = paint();
        outcome.changed = !testimages::identical (last, now);
        last = now;
        return outcome;
    }

    /** Feeds `step` until `quiet` feeds in a row ask for no repaint (at most `limit` feeds in
        all), checking on every feed that a changed picture was asked for. Returns the feeds that
        came before the quiet run, or -1 when the view never came to rest. The default run is
        longer than the meters' readout refresh of 10 feeds. */
    int feedUntilAtRest (const std::function<void()>& step, int limit, int quiet = 12)
    {
        int run = 0;
        for (int feeds = 0; feeds < limit; ++feeds)
        {
            const auto outcome = feed (step);
            EXPECT_FALSE (outcome.changed && !outcome.requested)
                << "feed " << feeds << " changed the picture unasked";
            run = outcome.requested ? 0 : run + 1;
            if (run == quiet)
                return feeds + 1 - quiet;
        }
        return -1;
    }

    const juce::Image& picture() const noexcept { return last; }

    RepaintProbe& probe;

private:
    std::function<juce::Image()> paint;
    juce::Image last;
};
} // namespace repaintprobe
