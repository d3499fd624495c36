#include "dsp/SpectrumFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace spectrumframe
{
namespace
{
//==============================================================================
// FFTW, loaded at run time like the framework loads it, so the plug-ins run (on the fallback)
// where it is missing.
struct FftwPlanData;
using FftwPlanRef = FftwPlanData*;

class Fftw
{
public:
    FftwPlanRef (*planRealToComplex) (int, float*, float*, unsigned) = nullptr;
    void (*execute) (FftwPlanRef) = nullptr;
    void (*destroyPlan) (FftwPlanRef) = nullptr;
    void* (*allocate) (std::size_t) = nullptr;
    void (*release) (void*) = nullptr;

    /** FFTW's planner is not reentrant: every plan and destroy of ours runs under this lock. */
    std::mutex plannerLock;

    /** The loaded library, or null where it cannot be loaded; loaded once per process. */
    static Fftw* get()
    {
        static Fftw* const instance = load();
        return instance;
    }

private:
    static Fftw* load()
    {
        // The runtime package's name first; the development symlink is what the framework opens.
        auto* fftw = new Fftw();
        for (const char* name : { "libfftw3f.so.3", "libfftw3f.so" })
            if (fftw->library.open (name) && fftw->resolve())
                break;

        if (fftw->execute == nullptr)
        {
            delete fftw;
            return nullptr;
        }

        // Other code in this process (the framework's FFT) plans FFTW under locks of its own; the
        // threads library makes FFTW serialise every planner call itself, whoever makes it.
        if (fftw->threads.open ("libfftw3f_threads.so.3"))
            if (auto* makeSafe = (void (*)()) fftw->threads.getFunction ("fftwf_make_planner_thread_safe"))
                makeSafe();

        return fftw; // lives as long as the process: plans may be destroyed during shutdown
    }

    bool resolve()
    {
        planRealToComplex = (decltype (planRealToComplex)) library.getFunction ("fftwf_plan_dft_r2c_1d");
        destroyPlan = (decltype (destroyPlan)) library.getFunction ("fftwf_destroy_plan");
        allocate = (decltype (allocate)) library.getFunction ("fftwf_malloc");
        release = (decltype (release)) library.getFunction ("fftwf_free");
        execute = (decltype (execute)) library.getFunction ("fftwf_execute");

        if (planRealToComplex != nullptr && destroyPlan != nullptr && allocate != nullptr
            && release != nullptr && execute != nullptr)
            return true;

        execute = nullptr;
        library.close();
        return false;
    }

    juce::DynamicLibrary library, threads;
};

constexpr unsigned fftwEstimate
    = 1u << 6; // plans without trying algorithms: the same plan, the same bits, every run

// The double-precision square root of the widened squares is exactly the single-precision
// hypotenuse for every finite input, and it vectorises where hypotf cannot (given loops of a
// fixed length). On x86 an AVX2 copy is picked at load time where the processor has it (the same
// operations on wider registers: the same bits).
#if defined(__x86_64__) && defined(__GNUC__)
#define HALVERNIX_AVX2_CLONE __attribute__ ((target_clones ("avx2", "default")))
#else
#define HALVERNIX_AVX2_CLONE
#endif

HALVERNIX_AVX2_CLONE
void magnitudesOf (const float* __restrict interleaved, float* __restrict magnitudes) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        const double re = interleaved[2 * k];
        const double im = interleaved[2 * k + 1];
        magnitudes[k] = (float) std::sqrt (re * re + im * im);
    }
}

// The same, where the magnitudes overwrite the transform they are made of: in chunks, each read
// before it is written.
HALVERNIX_AVX2_CLONE
void magnitudesInPlace (float* work) noexcept
{
    constexpr int chunk = 16;
    for (int k0 = 0; k0 < bins; k0 += chunk)
    {
        float magnitudes[chunk];
        for (int j = 0; j < chunk; ++j)
        {
            const double re = work[2 * (k0 + j)];
            const double im = work[2 * (k0 + j) + 1];
            magnitudes[j] = (float) std::sqrt (re * re + im * im);
        }
        std::copy (magnitudes, magnitudes + chunk, work + k0);
    }
}
#undef HALVERNIX_AVX2_CLONE
} // namespace

//==============================================================================
struct FrameTransform::FftwPlan
{
    Fftw& fftw;
    float* input = nullptr;  // fftSize windowed samples
    float* output = nullptr; // bins + 1 complex values, interleaved
    FftwPlanRef plan = nullptr;

    explicit FftwPlan (Fftw& library) : fftw (library)
    {
        // FFTW's own allocator gives the alignment its vector code was planned for.
        input = static_cast<float*> (fftw.allocate (sizeof (float) * (size_t) fftSize));
        output = static_cast<float*> (fftw.allocate (sizeof (float) * 2 * (size_t) (bins + 1)));
        if (input == nullptr || output == nullptr)
            return;

        const std::scoped_lock lock (fftw.plannerLock);
        plan = fftw.planRealToComplex (fftSize, input, output, fftwEstimate);
    }

    ~FftwPlan()
    {
        if (plan != nullptr)
        {
            const std::scoped_lock lock (fftw.plannerLock);
            fftw.destroyPlan (plan);
        }
        fftw.release (input);
        fftw.release (output);
    }
};

void readWindowTable (const juce::dsp::WindowingFunction<float>& window, float* table) noexcept
{
    std::fill (table, table + fftSize, 1.0f);
    window.multiplyWithWindowingTable (table, (size_t) fftSize);
}

FrameTransform::FrameTransform (juce::dsp::FFT& fallback) : fft (fallback)
{
    if (auto* fftw = Fftw::get())
    {
        auto planned = std::make_unique<FftwPlan> (*fftw);
        if (planned->plan != nullptr)
            fftwPlan = std::move (planned);
    }

    if (fftwPlan == nullptr)
        complexInput.allocate ((size_t) fftSize, true);
}

FrameTransform::~FrameTransform() = default;

void FrameTransform::computeMagnitudes (
    const float* ring, int oldest, const float* windowTable, float* work) noexcept
{
    // The ring is windowed in its two pieces rather than rotated first.
    const int firstPiece = fftSize - oldest;

    if (fftwPlan != nullptr)
    {
        float* frame = fftwPlan->input;
        juce::FloatVectorOperations::multiply (frame, ring + oldest, windowTable, firstPiece);
        juce::FloatVectorOperations::multiply (frame + firstPiece, ring, windowTable + firstPiece, oldest);
        fftwPlan->fftw.execute (fftwPlan->plan);
        magnitudesOf (fftwPlan->output, work);
        return;
    }

    // Sample times window, interleaved with zero imaginary parts: four at a time where the
    // compiler has vector types, one at a time elsewhere (the same products either way).
    const auto windowInto = [] (juce::dsp::Complex<float>* out, const float* samples, const float* w, int n)
    {
        int m = 0;
#if defined(__GNUC__)
        using Lanes = float __attribute__ ((vector_size (16)));
        auto* outFloats = reinterpret_cast<float*> (out);
        for (; m + 4 <= n; m += 4)
        {
            Lanes x, y;
            std::memcpy (&x, samples + m, sizeof (x));
            std::memcpy (&y, w + m, sizeof (y));
            const Lanes p = x * y;
            const Lanes low { p[0], 0.0f, p[1], 0.0f };
            const Lanes high { p[2], 0.0f, p[3], 0.0f };
            std::memcpy (outFloats + 2 * m, &low, sizeof (low));
            std::memcpy (outFloats + 2 * m + 4, &high, sizeof (high));
        }
#endif
        for (; m < n; ++m)
            out[m] = { samples[m] * w[m], 0.0f };
    };
    windowInto (complexInput.get(), ring + oldest, windowTable, firstPiece);
    windowInto (complexInput.get() + firstPiece, ring, windowTable + firstPiece, oldest);

    fft.perform (complexInput.get(), reinterpret_cast<juce::dsp::Complex<float>*> (work), false);
    magnitudesInPlace (work);
}
} // namespace spectrumframe
