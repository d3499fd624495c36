#pragma once

#include "editor/EditorPage.h"
#include "editor/ThemePalette.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/LookAndFeelV2.h"
#include "lookandfeel/SketchGeometry.h"
#include "views/DynamicsMeter.h"
#include "views/MixerView.h"
#include "views/MultiTrackOverlay.h"
#include "views/SpectrumAnalyzer.h"
#include "views/StereoFieldView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

/** The analyser's window: four pages (SINGLE CHANNEL, MULTI-TRACK, AUTO-MIXER, SETTINGS) chosen
    with tabs in the header, fed every 33 ms from the processor.

    Everything the user sets that must outlive the window is a settings field of the processor,
    written directly by the controls' callbacks and re-read by every new window; the page, the
    Auto-Mixer locks and measurement, the hidden overlay tracks and the screenshot folder live
    only as long as the window. Members are declared in the order they must be built: the
    look-and-feel before every component, the tooltip window after all of them.

    Everything here runs on the message thread. Members are public so the tests can reach the real
    components the user clicks. */
class DravenelAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int defaultWidth = 1040;
    static constexpr int defaultHeight = 680;
    static constexpr int minWidth = 760;
    static constexpr int minHeight = 460;
    static constexpr int maxWidth = 1600;
    static constexpr int maxHeight = 1200;
    static constexpr int tickIntervalMs = 33;
    /** Ticks the Snap button reads "Saved" after a successful screenshot. */
    static constexpr int snapSavedTicks = 60;

    explicit DravenelAudioProcessorEditor (DravenelAudioProcessor& owner);
    ~DravenelAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** One tick: hub sync, Auto-Mixer measurement step, Freeze and Snap upkeep, then the work of
        the page that is showing, and only that page. */
    void timerCallback() override;
    /** Called on each refresh of the display the window is on: runs the tick when it is due. */
    void displayRefreshed();
    /** The tick's steps, whichever of the timer and the display's refresh runs it. */
    void tick();

    //==============================================================================
    // Controls.

    /** Gives the 18 controls that have one their tooltip text. */
    void installTooltips();

    //==============================================================================
    // Tick and feeds.

    /** Brings `freezeButton` in line with the processor's `frozen` flag. */
    void syncFreezeButton();
    /** Feeds the overlay the main curve and the viewed group's live Relays; it repaints only
        for what changed. Unless forced, a frozen display that already holds tracks keeps them. */
    void feedMultiTrack (bool force);
    /** Rebuilds the Viewing combo's items only when one of the eight group labels changed. */
    void refreshViewingCombo();
    /** The Viewing combo's label of relay group `group` (0..7): "Relay N", or "N: name". */
    juce::String relayGroupLabel (int group) const;

    //==============================================================================
    // Pages and layout.

    /** True for the pages whose tab is shown: 0, 1 and 3, and 2 with the Auto-Mixer switched on. */
    static bool isTabShown (int page) noexcept;
    static juce::Font tabFont();
    /** Width of a page's tab, 0 for a hidden one. */
    static int tabWidth (int page);
    /** Shows `requested`, or page 0 when its tab is not shown; re-reads the page's controls. */
    void setPage (int requested);
    /** The Chips / Callout pair and the overlay's label style, without notification. */
    void syncLabelStyleButtons (int style);

    //==============================================================================
    // Dialogs (bodies in EditorDialogs.cpp).

    /** Opens an alert window inside the editor, ending a dialog that is still open with 0. */
    juce::AlertWindow* openAlert (const juce::String& title, const juce::String& message);
    /** Centres `window` on the editor, never above its top edge. */
    void centreAlert (juce::AlertWindow& window);
    /** A message box with one OK button. */
    void showMessage (const juce::String& title, const juce::String& message);
    /** The rename dialog of the viewed relay group. */
    void showRenameDialog();
    /** The rename dialog's result: with 1, stores the field "name" of `window` (trimmed; empty
        means the default name) as the name of `group`. */
    void applyRelayRename (int result, juce::AlertWindow& window, int group);
    /** The Auto-Mixer's one-time beta confirmation; runs `onOk` at once once accepted. */
    void confirmAutoMixer (std::function<void()> onOk, std::function<void()> onCancel);

    //==============================================================================
    // Screenshots (bodies in EditorScreenshots.cpp).

    /** The Snap button's action: pictures the window, then asks where to save it. */
    void takeScreenshot();
    static std::unique_ptr<juce::FileChooser> makeScreenshotChooser (const juce::File& initialFile);
    /** The save dialog's result: writes `image` as PNG to the chosen file. */
    static void writeScreenshot (const juce::FileChooser& chooser, const juce::Image& image,
        juce::Component::SafePointer<DravenelAudioProcessorEditor> editor);

    // Screenshot helpers, apart so the tests can reach each rule without a save dialog.
    /** The scale a screenshot is taken at on `display`: its scale factor limited to 1..4, 1 for
        no display. */
    static float screenshotScale (const juce::Displays::Display* display) noexcept;
    /** The proposed file: "Halvernix-YYYYMMDD-HHMMSS.png" in `folder`, from the local `time`. */
    static juce::File screenshotFileIn (const juce::File& folder, juce::Time time);
    /** Writes `image` as PNG over `file` (nothing for the empty file), then, when `editor` still
        exists, remembers the folder and shows the outcome. */
    static void saveScreenshot (const juce::File& file, const juce::Image& image,
        juce::Component::SafePointer<DravenelAudioProcessorEditor> editor);

    //==============================================================================
    // Auto-Mixer control (bodies in EditorAutoMixer.cpp).

    void setManualMode (bool manual);
    void toggleTrackLock (int instanceId);
    void autoToggleClicked();
    void switchAutoMixOn();
    void revertAutoToggle();
    void applyClicked();
    void startMeasurement();
    void tickMeasurement();
    void resetClicked();
    void feedMixerTable();

    /** Length of the Auto-Mixer's measurement started by Apply. */
    static constexpr double measurementMs = 5000.0;

    /** Loudness readings of one Relay during a measurement. */
    struct LevelSum
    {
        double sum = 0.0;
        int count = 0;
    };

    //==============================================================================
    int snapCountdown = 0;
    DravenelAudioProcessor& audioProcessor;
    vexo::LookAndFeelV2 lookAndFeel;

    SpectrumAnalyzer spectrumAnalyzer;
    StereoFieldView stereoFieldView;
    DynamicsMeter dynamicsMeter;
    MultiTrackOverlay multiTrackOverlay;
    MixerView mixerView;

    juce::TextButton freezeButton { "Freeze" };
    juce::TextButton snapButton { "Snap" };
    juce::Slider smoothingSlider;
    juce::Label smoothingLabel;

    SketchTitle sketchTitle;
    juce::Image glowImage;

    std::array<juce::Rectangle<int>, numEditorPages> tabBounds {};
    int currentPage = (int) EditorPage::singleChannel;
    int hoveredTab = -1;
    int tabStripX = 200;
    bool showSubtitle = false;
    juce::Point<float> sunCentre;

    juce::Label viewingLabel;
    juce::ComboBox viewingCombo;
    juce::TextButton renameButton { "Rename" };
    juce::TextButton showAllButton { "Show all" };
    juce::Label clashLabel;
    juce::Slider clashSlider;

    juce::TextButton autoButton { "Auto" };
    juce::TextButton manualButton { "Manual" };
    bool manualMode = false;
    juce::Label genreLabel;
    juce::ComboBox genreCombo;
    juce::TextButton autoToggle { "Auto: Off" };
    juce::TextButton applyButton { "Apply" };
    juce::TextButton resetButton { "Reset" };

    juce::Label themeLabel;
    juce::ComboBox themeCombo;
    juce::TextButton chipsButton { "Chips" };
    juce::TextButton calloutButton { "Callout" };
    juce::ToggleButton cbAssistToggle { "Colorblind word assist" };

    // Relay instance ids compare as unsigned 32-bit words, as the hub stores them.
    std::set<std::uint32_t> lockedTrackIds;
    bool measuring = false;
    double measureDeadlineMs = 0.0;
    int measureGroup = 0;
    int measureGenre = 0;
    std::map<std::uint32_t, LevelSum> measureSums;

    juce::ToggleButton mainCurveToggle { "Main curve" };

    // Written by resized, painted into by paint.
    juce::Rectangle<int> multiTrackPanel;
    std::array<juce::Rectangle<int>, 3> settingsPanels {};
    std::array<juce::Rectangle<int>, 3> settingsTextAreas {};
    juce::Rectangle<int> swatchArea;
    juce::Rectangle<int> statusArea;
    float dripLimitY = 0.0f;

    juce::Component::SafePointer<juce::AlertWindow> activeAlert;
    std::unique_ptr<juce::FileChooser> screenshotChooser;
    juce::File screenshotDir { juce::File::getSpecialLocation (juce::File::userDesktopDirectory) };

    // Fixed scratch arrays of the page-0 feed, so a tick allocates nothing.
    std::array<float, DravenelAudioProcessor::spectrumBins> spectrumScratch {};
    std::array<float, DravenelAudioProcessor::goniometerSize> goniometerLeftScratch {};
    std::array<float, DravenelAudioProcessor::goniometerSize> goniometerRightScratch {};

    // The layers that change only with the size or the page (background, glow, title, subtitle,
    // sun, rule, page frames), drawn once into an opaque image after each layout and copied
    // unscaled on every paint; `resized` drops it.
    juce::Image staticLayer;
    /** False draws every layer directly on each paint; the picture is the same either way. */
    bool useStaticLayerCache = true;

    juce::TooltipWindow tooltipWindow { this, 600 };

    // While the window is on a display that refreshes faster than the tick, the tick runs from
    // the refresh nearest its due time instead of from a wake-up of its own, and what it
    // repaints goes to the screen in that same refresh; the timer then stays only as the
    // fallback for when the refreshes stop. Stopping the timer stops both. After a second in
    // which the window painted nothing (silence), the timer takes the ticks and the refresh is
    // let go, so the framework's own refresh callbacks rest too; the first paint takes it up.
    double lastTickMs = 0.0;
    double lastRefreshMs = 0.0;
    double refreshPeriodMs = 0.0; ///< smoothed interval between the display's refreshes
    juce::VBlankAttachment refreshAttachment { this, [this] { displayRefreshed(); } };
    bool followingRefresh = true; ///< `refreshAttachment` is attached
    static constexpr int ticksBeforeRefreshRests = 30;
    int ticksWithoutPaint = 0;
    juce::uint64 framesPaintedAtTick = 0;
    void countFramesPainted();
    bool isRefreshResting() const noexcept { return ticksWithoutPaint >= ticksBeforeRefreshRests; }

    //==============================================================================
    /** The settings page's status line: maker, product and version, wrapper, sample rate. */
    juce::String statusLineText() const;

private:
    void paintHeader (juce::Graphics&);
    void paintPageFrame (juce::Graphics&);
    void paintSettingsPage (juce::Graphics&);
    void layoutHeader (int w);
    void layoutSingleChannel (int w, int h, int contentHeight);
    void layoutMultiTrack (int w, int contentHeight);
    void layoutAutoMixer (int w, int h);
    void layoutSettings (int w, int contentHeight);
    void setHudModeOfSingleChannelViews (bool hud);
    void updateHoveredTab (juce::Point<int> position);
    void repaintHeaderBand();
    void paintStaticLayers (juce::Graphics&);
    void paintTabs (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DravenelAudioProcessorEditor)
};

/** The analyser's window for `processor`: what `DravenelAudioProcessor::createEditor` builds in the
    plug-in (the entry point hands it to every processor it creates). [message thread] */
juce::AudioProcessorEditor* createAnalyserEditor (DravenelAudioProcessor& processor);
