/* Linked into the VST3 manifest helper of a sanitizer build. The helper loads a plug-in module
   and unloads it at exit; memory that libraries keep for the life of the process (FFTW's planner
   did) would be reported by the leak check and so fail the build. Address and undefined-behaviour
   checks stay on. */
const char* __asan_default_options (void);

const char* __asan_default_options (void)
{
    return "detect_leaks=0";
}
