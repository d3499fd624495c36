/* A library named libfftw3f that exports none of FFTW's functions, for running the spectrum tests
   on the framework's built-in FFT engine. */
int halvernix_fftw_absent (void)
{
    return 0;
}
