/* Linked into the VST3 manifest helper of a sanitizer build. The helper loads a plug-in module
   and unloads it at exit; FFTW keeps its planner's memory for the life of the process, which the
   leak check would report and so fail the build. Address and undefined-behaviour checks stay on. */
const char* __asan_default_options (void);

const char* __asan_default_options (void)
{
    return "detect_leaks=0";
}
