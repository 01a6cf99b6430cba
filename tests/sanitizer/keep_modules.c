/* Preloaded into the test programs of the sanitizer build: dlclose leaves
 * every shared object loaded, so that what a plug-in (libVLC's, the GL
 * driver's) still holds when the process ends is reported with the plug-in's
 * name, which lsan.supp can match, instead of an unknown module. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
