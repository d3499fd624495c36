# Signal processing both plug-ins run: the spectrum frame, the K-weighting design and its
# single-precision filters, the loudness block structure and the true-peak up-sampler.
set(HALVERNIX_DSP_SOURCES
    ${CMAKE_SOURCE_DIR}/dsp/SpectrumFrame.cpp
    ${CMAKE_SOURCE_DIR}/dsp/KWeighting.cpp
    ${CMAKE_SOURCE_DIR}/dsp/TruePeakOversampler.cpp)
